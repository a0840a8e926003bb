// The source of one shader stage assembled for the GL from the author's file, the files it
// includes and lines of the program's own, with the origin of every line. Free of GL.
#pragma once

#include "diagnostics/diagnostics.h"

#include <cstddef>
#include <string>
#include <vector>

// The most bytes an assembled source may have, and the deepest nesting of #include.
constexpr std::size_t MAX_ASSEMBLED_BYTES = 16u << 20;
constexpr int MAX_INCLUDE_DEPTH = 100;
// The most #include directives one assembly follows (a file included from many places counts
// each time), so that files that include each other twice over cannot multiply without end.
constexpr int MAX_INCLUSIONS = 10000;

// What to assemble: the stage's main file and what the program adds to it.
struct AssemblyInput {
    std::string path;                     // the main file, as the author names it
    std::string bytes;                    // its bytes as read, a byte-order mark included
    std::vector<std::string> includeDirs; // the -I folders, searched in order
    std::string prelude;                  // lines added after the #version and #extension lines
    std::string forcedVersion;            // e.g. "300 es": a #version added when the file has none
    std::string epilogue;                 // text added at the end
};

// One file the assembly read, with its bytes as read.
struct FileRead {
    std::string path;
    std::string bytes;

    bool operator==(const FileRead&) const = default;
};

// The source for the GL, where each of its lines came from, and what was read to make it.
struct AssembledSource {
    std::string text;               // without a leading byte-order mark
    LineMap lineMap;                // lineMap.files[i] is filesRead[i].path
    std::vector<FileRead> filesRead; // the main file first, then every included file once
    std::vector<std::string> filesSought; // where an #include looked and found nothing, each once:
                                          // a file made there would change the assembly
    std::vector<Diagnostic> errors;  // one per problem, at the line that caused it; empty on success
    bool byteForByte = false;        // text is the main file's bytes exactly (after the mark)
    std::string version;            // the #version's argument as written ("330 core"); empty if none

    bool ok() const { return errors.empty(); }
};

// Assembles one stage. #include "NAME" is looked up in the including file's folder, then in the
// include folders; #include <NAME> in the include folders only. A file that says #pragma once is
// pasted at its first inclusion only. The #version line and the #extension lines that follow it
// stay first; the prelude comes after them, the epilogue at the end. Every problem (a file not
// found or unreadable, a cycle, a malformed directive, an included #version, a limit reached) is
// one error naming the file and line of the directive.
AssembledSource assembleSource(const AssemblyInput& input);
