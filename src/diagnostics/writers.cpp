// The forms a diagnostic is written in: gcc's, which editors and problem matchers read, and
// GitHub Actions' workflow commands, which annotate the lines of a pull request.
#include "diagnostics/diagnostics.h"

#include <string_view>

namespace {
// The word each severity is written with.
const char* severityWord(Severity severity)
{
    return severity == Severity::Warning ? "warning" : "error";
}

// file:line:column: error: message, leaving out the column or the line the driver did not give.
std::string gccLine(const Diagnostic& diagnostic)
{
    std::string text = diagnostic.file;
    if (diagnostic.line > 0)
        text += ":" + std::to_string(diagnostic.line);
    if (diagnostic.line > 0 && diagnostic.column > 0)
        text += ":" + std::to_string(diagnostic.column);
    return text + ": " + severityWord(diagnostic.severity) + ": " + diagnostic.message;
}

// Text with the characters a workflow command gives a meaning to written as %XX; a property value
// also escapes the separators of the properties.
std::string escapeForWorkflow(std::string_view text, bool property)
{
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '%': escaped += "%25"; break;
        case '\r': escaped += "%0D"; break;
        case '\n': escaped += "%0A"; break;
        case ':': escaped += property ? "%3A" : ":"; break;
        case ',': escaped += property ? "%2C" : ","; break;
        default: escaped += c;
        }
    }
    return escaped;
}

// ::error file=path,line=12,col=5::message, leaving out the column or the line the driver did not give.
std::string githubLine(const Diagnostic& diagnostic)
{
    std::string text = std::string("::") + severityWord(diagnostic.severity) + " file="
        + escapeForWorkflow(diagnostic.file, true);
    if (diagnostic.line > 0)
        text += ",line=" + std::to_string(diagnostic.line);
    if (diagnostic.line > 0 && diagnostic.column > 0)
        text += ",col=" + std::to_string(diagnostic.column);
    return text + "::" + escapeForWorkflow(diagnostic.message, false);
}

// One writer per form.
struct Writer {
    DiagnosticFormat format;
    std::string (*write)(const Diagnostic&);
};

const Writer WRITERS[] = {
    {DiagnosticFormat::Gcc, gccLine},
    {DiagnosticFormat::Github, githubLine},
};
} // namespace

// The diagnostic as one line of the given form.
std::string formatDiagnostic(const Diagnostic& diagnostic, DiagnosticFormat format)
{
    if (diagnostic.passedThrough)
        return diagnostic.message;
    for (const Writer& writer : WRITERS) {
        if (writer.format == format)
            return writer.write(diagnostic);
    }
    return gccLine(diagnostic);
}
