// A shader source file read whole, the one reader of both the build and the watch.
#include "build/source_file.h"

#include "sys/file_descriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace {
// A failed read, with errno's text.
SourceRead failed(int error)
{
    return {std::nullopt, std::strerror(error)};
}
} // namespace

// Reads the whole file, without waiting on a FIFO.
SourceRead readSourceFile(const std::string& path)
{
    const FileDescriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file.valid())
        return failed(errno);
    struct stat status {};
    if (fstat(file.get(), &status) != 0)
        return failed(errno);
    if (!S_ISREG(status.st_mode))
        return {std::nullopt, "not a regular file"};
    std::string source;
    char chunk[65536];
    for (;;) {
        const ssize_t count = read(file.get(), chunk, sizeof chunk);
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return failed(errno);
        }
        source.append(chunk, static_cast<std::size_t>(count));
        // The GL takes a source's length as an int.
        if (source.size() > static_cast<std::size_t>(INT_MAX))
            return failed(EFBIG);
    }
    return {std::move(source), {}};
}
