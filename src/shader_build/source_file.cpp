// A shader source file read whole, the one reader of both the build and the watch.
#include "shader_build/source_file.h"

#include "sys/regular_file.h"

#include <cerrno>
#include <climits>
#include <cstring>

// Reads the whole file, without waiting on a FIFO. The GL takes a source's length as an int.
SourceRead readSourceFile(const std::string& path)
{
    FileBytes read = readRegularFile(path, static_cast<std::size_t>(INT_MAX));
    switch (read.status) {
    case FileStatus::Done:
        return {std::move(read.bytes), {}};
    case FileStatus::NotRegular:
        return {std::nullopt, "not a regular file"};
    case FileStatus::TooLarge:
        return {std::nullopt, std::strerror(EFBIG)};
    case FileStatus::Failed:
        break;
    }
    return {std::nullopt, std::strerror(read.error)};
}
