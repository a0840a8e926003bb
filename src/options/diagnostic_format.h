// The forms a diagnostic can be written in, as --check names them; the diagnostics include it alone.
#pragma once

// How --check writes the diagnostics it finds in the logs.
enum class DiagnosticFormat {
    Gcc,    // path:line:column: error: message
    Github, // ::error file=path,line=N,col=N::message
};
