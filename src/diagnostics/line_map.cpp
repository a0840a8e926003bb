// Diagnostics of an assembled source taken back to the files and lines the author wrote.
#include "diagnostics/diagnostics.h"

#include <optional>

namespace {
// What a message says when its line was one the program added to the author's text.
constexpr const char* IN_ADDED_LINE = " (in a line added by the program)";

// The origin of a source line numbered from 1; a line past the end is the last line, since
// compilers report an unexpected end of the text one line after it. Nothing when the line is 0,
// negative, or the source has no line.
std::optional<LineOrigin> originOf(const LineMap& map, int line)
{
    if (line <= 0 || map.lines.empty())
        return std::nullopt;
    const std::size_t index = static_cast<std::size_t>(line) - 1;
    return map.lines[index < map.lines.size() ? index : map.lines.size() - 1];
}

// Whether the origin names one of the map's files.
bool inFile(const LineMap& map, const LineOrigin& origin)
{
    return origin.file >= 0 && static_cast<std::size_t>(origin.file) < map.files.size();
}
} // namespace

// The diagnostics with the file and line of the author's text.
std::vector<Diagnostic> mapDiagnostics(std::vector<Diagnostic> diagnostics, const LineMap& map)
{
    for (Diagnostic& diagnostic : diagnostics) {
        if (diagnostic.passedThrough)
            continue;
        const std::optional<LineOrigin> origin = originOf(map, diagnostic.line);
        if (!origin)
            continue;
        if (inFile(map, *origin)) {
            diagnostic.file = map.files[static_cast<std::size_t>(origin->file)];
            diagnostic.line = origin->line;
        } else {
            diagnostic.line = 0;
            diagnostic.column = 0;
            diagnostic.message += IN_ADDED_LINE;
        }
    }
    return diagnostics;
}

// A driver's log of an assembled source, rewritten for the author.
std::string mapLog(const std::string& log, const LineMap& map)
{
    std::string mapped;
    mapped.reserve(log.size() + log.size() / 2);
    std::size_t start = 0;
    while (start < log.size()) {
        std::size_t end = log.find('\n', start);
        const bool lastLine = end == std::string::npos;
        if (lastLine)
            end = log.size();
        std::size_t contentEnd = end;
        if (contentEnd > start && log[contentEnd - 1] == '\r')
            --contentEnd;
        const std::string line = log.substr(start, contentEnd - start);

        // One line read alone gives at most one diagnostic; it is rewritten only when its line
        // maps to a file.
        const std::vector<Diagnostic> read = readLog(line, "");
        const bool rewritten = read.size() == 1 && !read[0].passedThrough
            && originOf(map, read[0].line).has_value() && inFile(map, *originOf(map, read[0].line));
        if (rewritten)
            mapped += formatDiagnostic(mapDiagnostics(read, map)[0], DiagnosticFormat::Gcc);
        else
            mapped += line;
        mapped.append(log, contentEnd, (lastLine ? end : end + 1) - contentEnd);
        start = end + 1;
    }
    return mapped;
}
