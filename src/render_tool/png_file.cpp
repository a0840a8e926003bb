// Pictures written as PNG files through libpng, whole or not at all: one picture flushed to the
// disk on its own, or the frames of a sequence flushed together once it ends.
#include "render_tool/png_file.h"

#include "sys/file_descriptor.h"
#include "sys/paths.h"

#include <png.h>
#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>

namespace {
constexpr int RGB_CHANNELS = 3;
constexpr int BITS_PER_CHANNEL = 8;
// The permissions a new file asks for; the umask takes its share, as for any created file.
constexpr mode_t NEW_FILE_MODE = 0666;

// The encoder's write structure, freed however the encoding ends.
struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngWriter()
    {
        png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        if (png != nullptr)
            info = png_create_info_struct(png);
    }
    ~PngWriter() { png_destroy_write_struct(&png, &info); }
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;
};

// Appends what the encoder writes to the byte vector it was given.
extern "C" void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* bytes = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + length);
}

extern "C" void flushNothing(png_structp) {}

// The encoding itself, apart from every object with a destructor: libpng leaves by longjmp on an
// error, which must not skip one. Rows are given top first.
bool runEncoder(png_structp png, png_infop info, int width, int height, png_bytepp rows, PngEffort effort,
                std::vector<unsigned char>* out)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, out, appendBytes, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), BITS_PER_CHANNEL,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // zlib's run-length strategy: on filtered rows of a rendered picture, whose flat areas and
    // smooth gradients leave runs of equal bytes, it packs as small as its default strategy at
    // level 6 in about a sixth of the time.
    png_set_compression_strategy(png, Z_RLE);
    // One cheap filter on every row for a frame; libpng's choice of the best filter row by row for
    // a single picture, a little smaller.
    if (effort == PngEffort::Fast)
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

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
bool writeInPlace(const std::string& shownPath, const std::string& target, const std::vector<unsigned char>& png,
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

// Writes a temporary file beside the target, flushed to the disk when asked, then renames it over
// the target: a reader sees the old file or the whole new one, never a part. A file replaced keeps
// its permissions.
bool writeAndRename(const std::string& shownPath, const std::string& target, const std::vector<unsigned char>& png,
                    bool flush, std::string& problem)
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
    if ((keepsMode && ::fchmod(file.get(), replaced.st_mode & 07777) != 0)
        || !writeAll(file.get(), png.data(), png.size()) || (flush && ::fsync(file.get()) != 0) || !file.close() || ::rename(temporary.path.c_str(), target.c_str()) != 0) {
        problem = "cannot write " + shownPath + ": " + systemReason();
        return false;
    }
    temporary.kept = true;
    return true;
}
} // namespace

// Encodes rows of RGB bytes, bottom row first, as the bytes of a PNG file.
bool encodePng(int width, int height, const unsigned char* rgb, PngEffort effort, std::vector<unsigned char>& png,
               std::string& problem)
{
    PngWriter writer;
    if (writer.info == nullptr) {
        problem = "the PNG encoder could not start";
        return false;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(width) * RGB_CHANNELS;
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(rgb + rowBytes * static_cast<std::size_t>(height - 1 - y));
    png.clear();
    png.reserve(rowBytes * static_cast<std::size_t>(height) / 4);
    if (!runEncoder(writer.png, writer.info, width, height, rows.data(), effort, &png)) {
        problem = "the PNG encoder refused a picture of " + std::to_string(width) + "x" + std::to_string(height);
        return false;
    }
    return true;
}

// Writes rows of RGB bytes, bottom row first, as a PNG flushed to the disk.
bool writePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgb,
              std::string& problem)
{
    std::vector<unsigned char> png;
    if (!encodePng(width, height, rgb.data(), PngEffort::Small, png, problem)) {
        problem = "cannot write " + path + ": " + problem;
        return false;
    }
    const std::string target = resolvedTarget(path);
    struct stat existing;
    if (::stat(target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode))
        return writeInPlace(path, target, png, problem);
    return writeAndRename(path, target, png, true, problem);
}

// Writes an encoded PNG whole, left in the system's cache.
bool storePng(const std::string& path, const std::vector<unsigned char>& png, std::string& written,
              std::string& problem)
{
    written = resolvedTarget(path);
    struct stat existing;
    if (::stat(written.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode))
        return writeInPlace(path, written, png, problem);
    return writeAndRename(path, written, png, false, problem);
}

// Flushes each file, then each folder once, so that the renames are on the disk as well.
bool flushPngFiles(const std::vector<std::string>& files, std::string& problem)
{
    std::set<std::string> folders;
    for (const std::string& path : files) {
        FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        // A device or a pipe written in place has nothing to flush that fsync could tell.
        struct stat status;
        if (!file.valid() || ::fstat(file.get(), &status) != 0 || (S_ISREG(status.st_mode) && ::fsync(file.get()) != 0)) {
            problem = "cannot flush " + path + " to the disk: " + systemReason();
            return false;
        }
        if (S_ISREG(status.st_mode))
            folders.insert(folderOf(path));
    }
    for (const std::string& folder : folders) {
        FileDescriptor file(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!file.valid() || ::fsync(file.get()) != 0) {
            problem = "cannot flush the folder " + folder + " to the disk: " + systemReason();
            return false;
        }
    }
    return true;
}
