// A file descriptor owned by one object and closed with it, and the writes every caller needs.
#pragma once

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
