// The log formats of the GLSL compilers that shader authors meet, one row each, and the reader
// that tries them on every line of a log.
#include "diagnostics/diagnostics.h"

#include <regex>

namespace {
// What a row does with a line it matches.
enum class Action {
    Keep, // a diagnostic
    Drop, // a summary that only counts the diagnostics before it
};

// One log format: the pattern of a whole line and the groups that hold its parts (0: absent).
// Every source-string index (the 0 in "0:12") is matched but not kept: the viewer hands the GL
// one string per file.
struct LogFormat {
    const char* driver;
    const char* pattern;
    int lineGroup;
    int columnGroup;
    int severityGroup;
    int messageGroup;
    int codeGroup; // the driver's number for the remark, kept after the message in brackets
    Action action;
};

const LogFormat LOG_FORMATS[] = {
    // 0:12(5): error: message; the preprocessor's remarks say "preprocessor error".
    {"Mesa", R"(^\d+:(\d+)\((\d+)\): (?:preprocessor )?(error|warning): (.*)$)", 1, 2, 3, 4, 0, Action::Keep},
    // A link log's lines have no place: error: message.
    {"Mesa link", R"(^(error|warning): (.*)$)", 0, 0, 1, 2, 0, Action::Keep},
    // 0(12) : error C0000: message
    {"NVIDIA", R"(^\d+\((\d+)\) : (error|warning) (C\d+): (.*)$)", 1, 0, 2, 4, 3, Action::Keep},
    // ERROR: error(#273) 1 compilation errors.  No code generated
    {"AMD summary", R"(^ERROR: error\(#\d+\) \d+ compilation errors?\..*$)", 0, 0, 0, 0, 0, Action::Drop},
    // ERROR: 0:12: error(#132) message
    {"AMD", R"(^(?:ERROR|WARNING): \d+:(\d+): (error|warning)\((#\d+)\) (.*)$)", 1, 0, 2, 4, 3, Action::Keep},
    // ERROR: 0:12: 'x' : message
    {"Apple and Intel", R"(^(ERROR|WARNING): \d+:(\d+): ('.*' : .*)$)", 2, 0, 1, 3, 0, Action::Keep},
    // ERROR: 1 compilation errors.  No code generated.
    {"glslang summary", R"(^ERROR: \d+ compilation errors?\..*$)", 0, 0, 0, 0, 0, Action::Drop},
    // ERROR: 0:12: message
    {"glslang", R"(^(ERROR|WARNING): \d+:(\d+): (.*)$)", 2, 0, 1, 3, 0, Action::Keep},
    // ERROR: Linking fragment stage: message
    {"glslang link", R"(^(ERROR|WARNING): (.*)$)", 0, 0, 1, 2, 0, Action::Keep},
};

// A format's pattern, compiled once.
struct CompiledFormat {
    const LogFormat* format;
    std::regex pattern;
};

const std::vector<CompiledFormat>& compiledFormats()
{
    static const std::vector<CompiledFormat> formats = [] {
        std::vector<CompiledFormat> compiled;
        for (const LogFormat& format : LOG_FORMATS)
            compiled.push_back({&format, std::regex(format.pattern)});
        return compiled;
    }();
    return formats;
}

// The number in the group, 0 when the row has no such group; a number too long for an int counts
// as none.
int groupNumber(const std::smatch& match, int group)
{
    if (group == 0)
        return 0;
    try {
        return std::stoi(match[group].str());
    } catch (const std::exception&) {
        return 0;
    }
}

// A line without the carriage return a log written on another system may end with.
std::string withoutCarriageReturn(std::string line)
{
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

// A message without the blanks some drivers leave at its end.
std::string withoutTrailingBlanks(std::string text)
{
    text.erase(text.find_last_not_of(" \t") + 1);
    return text;
}

// True when the line holds nothing but blanks.
bool blank(const std::string& line)
{
    return line.find_first_not_of(" \t") == std::string::npos;
}

// Reads one non-blank line into the diagnostics: the first row that matches decides.
void readLine(const std::string& line, const std::string& file, std::vector<Diagnostic>& diagnostics)
{
    std::smatch match;
    for (const CompiledFormat& compiled : compiledFormats()) {
        if (!std::regex_match(line, match, compiled.pattern))
            continue;
        const LogFormat& format = *compiled.format;
        if (format.action == Action::Drop)
            return;
        Diagnostic diagnostic;
        diagnostic.file = file;
        diagnostic.line = groupNumber(match, format.lineGroup);
        diagnostic.column = groupNumber(match, format.columnGroup);
        const std::string severity = match[format.severityGroup].str();
        diagnostic.severity = severity == "warning" || severity == "WARNING" ? Severity::Warning : Severity::Error;
        diagnostic.message = withoutTrailingBlanks(match[format.messageGroup].str());
        if (format.codeGroup != 0)
            diagnostic.message += " [" + match[format.codeGroup].str() + "]";
        diagnostics.push_back(diagnostic);
        return;
    }
    diagnostics.push_back({file, 0, 0, Severity::Error, line, true});
}
} // namespace

// Reads a driver's log of the given file or pair.
std::vector<Diagnostic> readLog(const std::string& log, const std::string& file)
{
    std::vector<Diagnostic> diagnostics;
    std::size_t start = 0;
    while (start < log.size()) {
        std::size_t end = log.find('\n', start);
        if (end == std::string::npos)
            end = log.size();
        const std::string line = withoutCarriageReturn(log.substr(start, end - start));
        if (!blank(line))
            readLine(line, file, diagnostics);
        start = end + 1;
    }
    return diagnostics;
}
