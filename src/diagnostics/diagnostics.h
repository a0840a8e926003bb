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
