// The picture written as a PNG through the image library, whole or not at all.
#include "render_tool/png_file.h"

#include "sys/file_descriptor.h"
#include "sys/paths.h"

#include <IL/il.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {
constexpr ILubyte RGB_CHANNELS = 3;
constexpr ILuint ONE_LAYER = 1;
// The permissions a new file asks for; the umask takes its share, as for any created file.
constexpr mode_t NEW_FILE_MODE = 0666;

// An image-library image, freed however the write ends.
struct ScratchImage {
    ILuint name = 0;
    ScratchImage()
    {
        ilGenImages(1, &name);
        ilBindImage(name);
    }
    ~ScratchImage() { ilDeleteImages(1, &name); }
    ScratchImage(const ScratchImage&) = delete;
    ScratchImage& operator=(const ScratchImage&) = delete;
};

// A temporary file, removed unless it was renamed into place.
struct TemporaryName {
    std::string path;
    bool kept = false;
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;
    explicit TemporaryName(std::string name) : path(std::move(name)) {}
    ~TemporaryName()
    {
        if (!kept)
            ::unlink(path.c_str());
    }
};

// The reason the last system call failed, as the system words it.
std::string systemReason()
{
    return std::strerror(errno);
}

// Encodes the bound image as a PNG in memory, so that every write to the disk is our own and its
// error can be told with the system's reason. Two habits of the image library shape this: its save
// returns the bytes written cut to one byte (a PNG whose size is a multiple of 256 would read as a
// failure), so success is told by its error state; and it asks the stream it wrote to the time
// before for its position, so that stream must still be open: one memory stream, rewound for every
// picture, serves the whole process.
bool encodePng(std::string& png)
{
    static char* buffer = nullptr;
    static std::size_t size = 0;
    static FILE* const stream = open_memstream(&buffer, &size);
    if (stream == nullptr)
        return false;
    std::rewind(stream);
    // Errors left from earlier calls are read away, so that the state after the save is its own.
    while (ilGetError() != IL_NO_ERROR) {
    }
    ilSaveF(IL_PNG, stream);
    if (std::fflush(stream) != 0 || ilGetError() != IL_NO_ERROR || size == 0)
        return false;
    png.assign(buffer, size);
    return true;
}

// The file the name stands for: symbolic links are followed, even to a file not there yet, so
// that the picture replaces what a link leads to and the link stays.
std::string resolvedTarget(const std::string& path)
{
    constexpr int MOST_LINKS = 40; // as many as the system follows before it gives up
    std::string target = path;
    for (int links = 0; links < MOST_LINKS; ++links) {
        struct stat entry;
        if (::lstat(target.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode))
            break;
        char leadsTo[PATH_MAX];
        const ssize_t length = ::readlink(target.c_str(), leadsTo, sizeof leadsTo - 1);
        if (length <= 0)
            break;
        const std::string next(leadsTo, static_cast<std::size_t>(length));
        target = next[0] == '/' ? next : folderOf(target) + "/" + next;
    }
    return target;
}

// Writes into a file that is not a regular one (a device, a pipe): there is nothing to rename.
bool writeInPlace(const std::string& shownPath, const std::string& target, const std::string& png,
                  std::string& problem)
{
    FileDescriptor file(::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (!file.valid() || !writeAll(file.get(), png.data(), png.size()) || !file.close()) {
        problem = "cannot write " + shownPath + ": " + systemReason();
        return false;
    }
    return true;
}

// Creates a new file beside the target under a hidden name of this process's own; the umask gives
// it the permissions of any new file. -1 with errno set when it cannot.
int createTemporary(const std::string& target, std::string& temporaryPath)
{
    constexpr int MOST_ATTEMPTS = 100; // names left behind by an earlier process of the same id
    // Room beside the target's own name for the dot and the suffix, within a name's 255 bytes.
    constexpr std::size_t LONGEST_BASE = 200;
    static std::atomic<unsigned> counter{0};
    const std::string base = nameOf(target).substr(0, LONGEST_BASE);
    const std::string stem = folderOf(target) + "/." + base + "." + std::to_string(::getpid()) + ".";
    for (int attempt = 0; attempt < MOST_ATTEMPTS; ++attempt) {
        temporaryPath = stem + std::to_string(counter++);
        const int fd = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, NEW_FILE_MODE);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Writes a temporary file beside the target, flushed to the disk, then renames it over the
// target: a reader sees the old file or the whole new one, never a part. A file replaced keeps
// its permissions.
bool writeAndRename(const std::string& shownPath, const std::string& target, const std::string& png,
                    std::string& problem)
{
    std::string temporaryPath;
    FileDescriptor file(createTemporary(target, temporaryPath));
    if (!file.valid()) {
        problem = "cannot write " + shownPath + ": " + systemReason();
        return false;
    }
    TemporaryName temporary(temporaryPath);

    struct stat replaced;
    const bool keepsMode = ::stat(target.c_str(), &replaced) == 0;
    if ((keepsMode && ::fchmod(file.get(), replaced.st_mode & 07777) != 0) || !writeAll(file.get(), png.data(), png.size())
        || ::fsync(file.get()) != 0 || !file.close() || ::rename(temporary.path.c_str(), target.c_str()) != 0) {
        problem = "cannot write " + shownPath + ": " + systemReason();
        return false;
    }
    temporary.kept = true;
    return true;
}
} // namespace

// Writes rows of RGB bytes, bottom row first, as a PNG. The image library takes rows given this
// way as lower-left origin and turns them the right way up in the file.
bool writePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgb,
              std::string& problem)
{
    ilInit();
    ScratchImage image;
    std::vector<unsigned char> pixels = rgb; // the image library takes a writable pointer
    if (!ilTexImage(static_cast<ILuint>(width), static_cast<ILuint>(height), ONE_LAYER, RGB_CHANNELS,
                    IL_RGB, IL_UNSIGNED_BYTE, pixels.data())) {
        problem = "the image library refused a picture of this size";
        return false;
    }
    std::string png;
    if (!encodePng(png)) {
        problem = "cannot write " + path + ": the image library could not encode the picture";
        return false;
    }

    const std::string target = resolvedTarget(path);
    struct stat existing;
    if (::stat(target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode))
        return writeInPlace(path, target, png, problem);
    return writeAndRename(path, target, png, problem);
}
