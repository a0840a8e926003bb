// The decoder helper: decodes one image file under limits it sets on itself, and writes the reply
// of protocol.h on its standard output. It never touches the GL or the display.
//
//   tesmorel-decode PATH MAX_SIDE MEMORY_BYTES SECONDS
#include "decode/image_header.h"
#include "decode/protocol.h"

#include <IL/il.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {
// Exit statuses; the client reads the reply, not these, but they tell a shell user what happened.
constexpr int EXIT_REPLIED = 0;
constexpr int EXIT_BAD_ARGUMENTS = 2;
constexpr int EXIT_WRITE_FAILED = 3;

// Writes every byte, going on after interruptions; false when the reader has gone.
bool writeAll(const void* data, std::size_t length)
{
    const auto* bytes = static_cast<const char*>(data);
    while (length > 0) {
        const ssize_t written = write(STDOUT_FILENO, bytes, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

// Writes a reply: its header, then the payload (pixels or reason).
int reply(ReplyKind kind, std::uint32_t width, std::uint32_t height, const void* payload, std::size_t length)
{
    ReplyHeader header;
    header.magic = REPLY_MAGIC;
    header.kind = static_cast<std::uint32_t>(kind);
    header.width = width;
    header.height = height;
    header.textLength = kind == ReplyKind::REFUSED ? static_cast<std::uint32_t>(length) : 0;
    if (!writeAll(&header, sizeof header) || (length > 0 && !writeAll(payload, length)))
        return EXIT_WRITE_FAILED;
    return EXIT_REPLIED;
}

int refuse(std::string reason)
{
    if (reason.size() > MAX_REASON_LENGTH)
        reason.resize(MAX_REASON_LENGTH);
    return reply(ReplyKind::REFUSED, 0, 0, reason.data(), reason.size());
}

// Reads the arguments into limits; false when one is missing or malformed.
bool readArguments(int argc, char** argv, std::string& path, DecodeLimits& limits)
{
    if (argc != 1 + HELPER_ARGUMENT_COUNT)
        return false;
    path = argv[1];
    char* end = nullptr;
    limits.maxSide = static_cast<int>(std::strtol(argv[2], &end, 10));
    bool good = *end == '\0' && limits.maxSide > 0;
    limits.memoryBytes = std::strtoull(argv[3], &end, 10);
    good = good && *end == '\0' && limits.memoryBytes > 0;
    limits.seconds = std::strtod(argv[4], &end);
    return good && *end == '\0' && limits.seconds > 0.0;
}

// The helper's own limits: its address space, no core file, and an alarm that ends it should the
// client not (a client that died, say).
void limitSelf(const DecodeLimits& limits)
{
    const rlimit addressSpace = {limits.memoryBytes, limits.memoryBytes};
    setrlimit(RLIMIT_AS, &addressSpace);
    const rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    alarm(static_cast<unsigned>(std::ceil(limits.seconds)) + 1);
}

// The first bytes of the file, as many as there are up to HEADER_BYTES.
std::string firstBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::string bytes(HEADER_BYTES, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    return bytes;
}

// Whether the image library ran out of memory in what it last did (its errors are a stack).
bool libraryRanOutOfMemory()
{
    bool outOfMemory = false;
    for (ILenum error = ilGetError(); error != IL_NO_ERROR; error = ilGetError())
        outOfMemory = outOfMemory || error == IL_OUT_OF_MEMORY;
    return outOfMemory;
}
} // namespace

int main(int argc, char** argv)
{
    std::string path;
    DecodeLimits limits;
    if (!readArguments(argc, argv, path, limits))
        return EXIT_BAD_ARGUMENTS;
    // Nothing of the client's but the three standard streams: no X connection, no GL device.
    close_range(3, ~0U, 0);
    limitSelf(limits);

    // Too large by its header: refused before a pixel is decoded.
    const DeclaredSize declared = declaredSize(path, firstBytes(path));
    if (declared.known) {
        const std::string refusal = sizeRefusal(declared.width, declared.height, limits);
        if (!refusal.empty())
            return refuse(refusal);
    }

    // The decode, into one image converted to tightly packed 8-bit RGB rows.
    ilInit();
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    if (!ilLoadImage(path.c_str()) || !ilConvertImage(IL_RGB, IL_UNSIGNED_BYTE)) {
        if (libraryRanOutOfMemory())
            return refuse("out of memory: the limit is " + gigabytes(limits.memoryBytes));
        return reply(ReplyKind::UNREADABLE, 0, 0, nullptr, 0);
    }
    const auto width = static_cast<std::uint32_t>(ilGetInteger(IL_IMAGE_WIDTH));
    const auto height = static_cast<std::uint32_t>(ilGetInteger(IL_IMAGE_HEIGHT));
    const std::string refusal = sizeRefusal(width, height, limits);
    if (!refusal.empty())
        return refuse(refusal);
    return reply(ReplyKind::LOADED, width, height, ilGetData(), std::size_t{width} * height * 3);
}
