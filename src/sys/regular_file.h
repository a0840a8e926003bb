// Regular files opened and read whole without waiting on anything that is not one.
#pragma once

#include "sys/file_descriptor.h"

#include <sys/stat.h>

#include <cstddef>
#include <string>

// What became of opening or reading a file.
enum class FileStatus {
    Done,       // opened (and, when read, read whole)
    Failed,     // the open, fstat or a read failed: error holds errno
    NotRegular, // a folder, FIFO, device or socket; error is EISDIR for a folder, else 0
    TooLarge,   // more bytes than the bound allowed
};

// A file opened for reading, and what the system says of it.
struct OpenedFile {
    FileStatus status = FileStatus::Failed;
    int error = 0;            // errno when status is Failed; EISDIR for a folder
    FileDescriptor file;      // open when status is Done
    struct stat details {};   // filled once fstat succeeded (device, inode, size)
};

// A regular file's bytes, or why they are not there.
struct FileBytes {
    FileStatus status = FileStatus::Failed;
    int error = 0;      // as in OpenedFile
    std::string bytes;  // the whole file when status is Done
};

// Opens the path for reading. The open does not wait: a FIFO with no writer is refused at once,
// as is every file that is not a regular one (a device such as /dev/zero would never end).
OpenedFile openRegularFile(const std::string& path);
// Reads the opened file to its end; TooLarge, with nothing kept, as soon as its size or the bytes
// read pass maxBytes, so that no more than maxBytes are ever held.
FileBytes readOpenedFile(const OpenedFile& opened, std::size_t maxBytes);
// Both in one: the whole regular file of at most maxBytes bytes, or why not.
FileBytes readRegularFile(const std::string& path, std::size_t maxBytes);
// Why the path cannot be read as a regular file, found without opening it: the system's reason
// (a folder's is EISDIR's), or that it is not a regular file (a FIFO would block the reader, a
// device never end); empty when it can.
std::string regularFileProblem(const std::string& path);
