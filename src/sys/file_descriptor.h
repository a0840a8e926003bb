// A file descriptor owned by one object and closed with it, the writes every caller needs, and
// descriptors passed over a local socket.
#pragma once

#include <sys/types.h>

#include <cstddef>

// A file descriptor, closed when it goes; moved, never copied. -1 stands for none.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Gives the descriptor up without closing it.
    int release() noexcept;
    // Closes the one held, if any, and holds the new one.
    void reset(int fd = -1) noexcept;
    // Closes now and says whether the close succeeded; a delayed write error shows here.
    bool close() noexcept;

private:
    int fd_ = -1;
};

// Writes every byte, going on after short writes and interrupted calls; false (errno set) when a
// write fails, as when the reader has gone.
bool writeAll(int fd, const void* data, std::size_t size);

// Sends the bytes as one message on a local socket with the descriptor fd passed beside them (none
// when fd is -1); what sendmsg returned: the count sent, or -1 with errno set. A socket whose
// reader has gone gives EPIPE, never SIGPIPE.
ssize_t sendWithDescriptor(int socket, const void* data, std::size_t size, int fd);
// Receives one message of at most size bytes, and the descriptor passed beside it into fd
// (close-on-exec; -1 when none came); what recvmsg returned. Interrupted calls are not retried.
ssize_t receiveWithDescriptor(int socket, void* data, std::size_t size, int& fd);
