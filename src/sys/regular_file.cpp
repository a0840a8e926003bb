// Regular files opened and read whole without waiting on anything that is not one.
#include "sys/regular_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

OpenedFile openRegularFile(const std::string& path)
{
    OpenedFile opened;
    // O_NONBLOCK keeps open from waiting on a FIFO with no writer; O_CLOEXEC keeps the descriptor
    // out of spawned programs.
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file.valid() || fstat(file.get(), &opened.details) != 0) {
        // Status stays Failed, with errno from whichever of open or fstat failed.
        opened.error = errno;
        return opened;
    }
    if (!S_ISREG(opened.details.st_mode)) {
        opened.status = FileStatus::NotRegular;
        // A folder gives NotRegular with EISDIR, a FIFO NotRegular with 0; the descriptor closes
        // when file goes out of scope here.
        opened.error = S_ISDIR(opened.details.st_mode) ? EISDIR : 0;
        return opened;
    }
    opened.status = FileStatus::Done;
    opened.file = std::move(file);
    return opened;
}

FileBytes readOpenedFile(const OpenedFile& opened, std::size_t maxBytes)
{
    FileBytes read;
    if (opened.status != FileStatus::Done) {
        read.status = opened.status;
        read.error = opened.error;
        return read;
    }
    // The size is checked before reading too, so that a file far too large is not read at all.
    if (opened.details.st_size > 0 && static_cast<std::size_t>(opened.details.st_size) > maxBytes) {
        read.status = FileStatus::TooLarge;
        return read;
    }
    // A file whose fstat size is 0 passes the check above and is still read, bounded only by the
    // check in this loop.
    char chunk[65536];
    for (;;) {
        const ssize_t count = ::read(opened.file.get(), chunk, sizeof chunk);
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            read.error = errno;
            // A failed read keeps nothing partial: status stays Failed and error holds errno.
            read.bytes.clear();
            return read;
        }
        read.bytes.append(chunk, static_cast<std::size_t>(count));
        // The size may have grown since fstat.
        if (read.bytes.size() > maxBytes) {
            read.status = FileStatus::TooLarge;
            read.bytes.clear();
            return read;
        }
    }
    read.status = FileStatus::Done;
    return read;
}

FileBytes readRegularFile(const std::string& path, std::size_t maxBytes)
{
    return readOpenedFile(openRegularFile(path), maxBytes);
}

std::string regularFileProblem(const std::string& path)
{
    // stat follows symbolic links and opens nothing, so a FIFO is judged without blocking on it.
    struct stat status {};
    if (stat(path.c_str(), &status) != 0)
        return std::strerror(errno);
    if (S_ISDIR(status.st_mode))
        return std::strerror(EISDIR);
    if (!S_ISREG(status.st_mode))
        return "it is not a regular file";
    return {};
}
