// A shader source file read whole, the one reader of both the build and the watch.
#pragma once

#include <optional>
#include <string>

// The bytes of a file, or why it could not be read.
struct SourceRead {
    std::optional<std::string> bytes; // the whole file; nothing when it could not be read
    std::string why;                  // why not, as a short text
};

// Reads the whole file. A file that is not a regular file, cannot be opened or read, or is longer
// than the GL's length type holds is not read. The open does not wait: a FIFO with no writer is
// refused at once rather than blocking the viewer.
SourceRead readSourceFile(const std::string& path);
