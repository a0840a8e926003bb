// Compiler and linker logs read line by line into diagnostics, and diagnostics written in the forms
// that editors and CI systems jump from. Free of GL: it works on the text of the logs.
#pragma once

#include "options/diagnostic_format.h"

#include <string>
#include <vector>

// How serious a diagnostic is.
enum class Severity {
    Error,
    Warning,
};

// One remark of a compiler or linker, or one log line that no known format reads (kept whole).
struct Diagnostic {
    std::string file;      // the shader file, or the pair ("shaders/NAME") for a link log
    int line = 0;          // 1 and up; 0 when the driver gave none
    int column = 0;        // 1 and up; 0 when the driver gave none
    Severity severity = Severity::Error;
    std::string message;   // the remark; for a line no format reads, the whole line
    bool passedThrough = false;

    bool operator==(const Diagnostic&) const = default;
};

// Reads a driver's log of the given file or pair: a diagnostic for each line a known log format
// reads, the line itself for each other non-blank line, nothing for a driver's summary line.
std::vector<Diagnostic> readLog(const std::string& log, const std::string& file);

// The diagnostic as one line of the given form, without a newline; a passed-through line as it stood.
std::string formatDiagnostic(const Diagnostic& diagnostic, DiagnosticFormat format);

// Where one line of a source handed to the GL came from: a line of one of the files read, or a
// line the program added (file ADDED_BY_PROGRAM).
struct LineOrigin {
    static constexpr int ADDED_BY_PROGRAM = -1;
    int file = ADDED_BY_PROGRAM; // index into LineMap::files
    int line = 0;                // 1 and up in that file

    bool operator==(const LineOrigin&) const = default;
};

// The origin of every line of a source assembled from several files and added lines.
struct LineMap {
    std::vector<std::string> files;  // the files' paths as the author names them
    std::vector<LineOrigin> lines;   // lines[i] is where line i + 1 of the source came from
};

// The diagnostics with the file and line of the author's text: each one whose line maps to a file
// gets that file and line (the column is kept); one whose line maps to an added line keeps its
// file, loses its line and column, and says so in its message; the others stay as they are. A line
// past the end of the source counts as its last line (a compiler reports the end of the text there).
std::vector<Diagnostic> mapDiagnostics(std::vector<Diagnostic> diagnostics, const LineMap& map);

// A driver's log of an assembled source, rewritten for the author: every line that a known log
// format reads and whose line maps to a file is written in gcc's form with that file and line
// (path:line:column: error: message); every other line stays as it stood.
std::string mapLog(const std::string& log, const LineMap& map);
