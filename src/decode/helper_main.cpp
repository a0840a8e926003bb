// The decoder helper: decodes one image file under limits it sets on itself, and writes the reply
// of protocol.h on its standard output. It never touches the GL or the display.
//
//   tesmorel-decode PATH MAX_SIDE MEMORY_BYTES SECONDS   one image, then exit
//   tesmorel-decode --serve                              fork server on the socket at standard input
//
// Serving, it loads the image library once and forks a fresh child for every request, which sets
// its limits and decodes; the server itself never decodes, so every child starts from a library
// no image has touched.
#include "decode/image_header.h"
#include "decode/protocol.h"
#include "sys/file_descriptor.h"
#include "sys/sandbox.h"

#include <IL/il.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
// Writes a reply: its header, then the payload (pixels or reason).
int reply(ReplyKind kind, std::uint32_t width, std::uint32_t height, const void* payload, std::size_t length)
{
    ReplyHeader header;
    header.magic = REPLY_MAGIC;
    header.kind = static_cast<std::uint32_t>(kind);
    header.width = width;
    header.height = height;
    header.textLength = kind == ReplyKind::REFUSED ? static_cast<std::uint32_t>(length) : 0;
    header.peakKilobytes = peakKilobytes();
    if (!writeAll(STDOUT_FILENO, &header, sizeof header) || (length > 0 && !writeAll(STDOUT_FILENO, payload, length)))
        return HELPER_WRITE_FAILED;
    return HELPER_REPLIED;
}

int refuse(std::string reason)
{
    if (reason.size() > MAX_REASON_LENGTH)
        reason.resize(MAX_REASON_LENGTH);
    return reply(ReplyKind::REFUSED, 0, 0, reason.data(), reason.size());
}

// Reads the four arguments into the path and limits; false when one is missing or malformed.
bool readArguments(const std::vector<std::string>& arguments, std::string& path, DecodeLimits& limits)
{
    if (arguments.size() != HELPER_ARGUMENT_COUNT)
        return false;
    path = arguments[0];
    char* end = nullptr;
    limits.maxSide = static_cast<int>(std::strtol(arguments[1].c_str(), &end, 10));
    bool good = *end == '\0' && limits.maxSide > 0;
    limits.memoryBytes = std::strtoull(arguments[2].c_str(), &end, 10);
    good = good && *end == '\0' && limits.memoryBytes > 0;
    limits.seconds = std::strtod(arguments[3].c_str(), &end);
    return good && *end == '\0' && limits.seconds > 0.0;
}

// The helper's own limits: its address space, and an alarm that ends it should the client not
// (a client that died, say).
void limitSelf(const DecodeLimits& limits)
{
    // AddressSanitizer's shadow memory takes terabytes of address space, so a build with it goes
    // without this limit.
#ifndef __SANITIZE_ADDRESS__
    const rlimit addressSpace = {limits.memoryBytes, limits.memoryBytes};
    setrlimit(RLIMIT_AS, &addressSpace);
#endif
    alarm(static_cast<unsigned>(std::ceil(limits.seconds)) + 1);
}

// The whole file, read before the sandbox closes the file system; false with the reason when it
// is not a regular file (a FIFO is refused without waiting for a writer), cannot be read, or is
// larger than the memory limit. An unreadable file is left to the image library's own reply.
bool readWholeImage(const std::string& path, const DecodeLimits& limits, std::string& bytes, std::string& reason)
{
    const FileDescriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (!file.valid() || fstat(file.get(), &status) != 0)
        return true;
    if (!S_ISREG(status.st_mode)) {
        reason = S_ISDIR(status.st_mode) ? std::strerror(EISDIR) : "it is not a regular file";
        return false;
    }
    const auto size = static_cast<std::uint64_t>(status.st_size);
    if (size > limits.memoryBytes) {
        reason = "the file is " + gigabytes(size) + ", more than the limit of " + gigabytes(limits.memoryBytes);
        return false;
    }
    bytes.resize(size);
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t count = read(file.get(), bytes.data() + got, bytes.size() - got);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        got += static_cast<std::size_t>(count);
    }
    bytes.resize(got);
    return true;
}

// Whether the image library ran out of memory in what it last did (its errors are a stack).
bool libraryRanOutOfMemory()
{
    bool outOfMemory = false;
    for (ILenum error = ilGetError(); error != IL_NO_ERROR; error = ilGetError())
        outOfMemory = outOfMemory || error == IL_OUT_OF_MEMORY;
    return outOfMemory;
}

// Loads the bytes into the bound image. They go through a stream in memory, which the image
// library reads as it reads a file, with a copy per read, rather than as a lump, which it copies a
// byte at a time; the lump where the C library makes no stream (no system call either way).
bool loadFromMemory(ILenum type, std::string& bytes)
{
    std::FILE* stream = bytes.empty() ? nullptr : fmemopen(bytes.data(), bytes.size(), "rb");
    if (stream == nullptr)
        return ilLoadL(type, bytes.data(), static_cast<ILuint>(bytes.size()));
    const bool loaded = ilLoadF(type, stream);
    std::fclose(stream);
    return loaded;
}

// Decodes one image under the limits, in the sandbox once its bytes are read, and replies on
// standard output; the image library is initialised already.
int decode(const std::string& path, const DecodeLimits& limits, PreparedSandbox& sandbox)
{
    limitSelf(limits);
    std::string bytes, reason;
    if (!readWholeImage(path, limits, bytes, reason))
        return refuse(reason);
    // From here on nothing is opened: the bytes are all the decode sees.
    const std::string sandboxProblem = sandbox.enter();
    if (!sandboxProblem.empty())
        return refuse("the decoder could not enter its sandbox: " + sandboxProblem);

    // Too large by its header: refused before a pixel is decoded.
    const DeclaredSize declared = declaredSize(path, bytes.substr(0, HEADER_BYTES));
    if (declared.known) {
        const std::string refusal = sizeRefusal(declared.width, declared.height, limits);
        if (!refusal.empty())
            return refuse(refusal);
    }

    // The decode, into one image converted to tightly packed 8-bit RGB rows.
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    // The format from the name, as the library's own loader tells it, else from the bytes.
    ILenum type = ilTypeFromExt(path.c_str());
    if (type == IL_TYPE_UNKNOWN)
        type = ilDetermineTypeL(bytes.data(), static_cast<ILuint>(bytes.size()));
    if (type == IL_TYPE_UNKNOWN || !loadFromMemory(type, bytes) || !ilConvertImage(IL_RGB, IL_UNSIGNED_BYTE)) {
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

// One request from the socket: its arguments and the write end of its reply pipe; false at the
// end of the client or on a malformed request (whose descriptor, if any, is closed).
bool receiveRequest(std::vector<std::string>& arguments, int& replyEnd)
{
    char text[MAX_REQUEST_BYTES];
    ssize_t length = -1;
    do
        length = receiveWithDescriptor(STDIN_FILENO, text, sizeof text, replyEnd);
    while (length < 0 && errno == EINTR);
    if (length <= 0)
        return false;
    arguments.clear();
    for (const char* at = text; at < text + length; at += arguments.back().size() + 1)
        arguments.emplace_back(at, strnlen(at, static_cast<std::size_t>(text + length - at)));
    return true;
}

// Reaps every child that has ended: the server's own, whose replies, not statuses, are what counts.
void reapChildren(int)
{
    const int saved = errno;
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    errno = saved;
}

// Answers a request with the child's process id and, beside it, its pidfd (none when no child was
// started, the id then -1); false when the client has gone.
bool answer(pid_t child, int pidfd)
{
    return sendWithDescriptor(STDIN_FILENO, &child, sizeof child, pidfd) == static_cast<ssize_t>(sizeof child);
}

// The fork server: a child per request, answered with its process id and pidfd (-1 and none when
// it could not fork or the request was malformed); ends when the client closes its end. The
// server reaps its children itself, and opens each one's pidfd before it can: SIGCHLD is held
// back from the fork until the pidfd is open, so the id still names that child. The sandbox is
// made once, here, and entered by every child.
int serve()
{
    struct sigaction reaper {};
    reaper.sa_handler = reapChildren;
    reaper.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigaction(SIGCHLD, &reaper, nullptr);
    sigset_t childSignal, previous;
    sigemptyset(&childSignal);
    sigaddset(&childSignal, SIGCHLD);
    ilInit();
    PreparedSandbox sandbox({});
    std::vector<std::string> arguments;
    int replyEnd = -1;
    while (receiveRequest(arguments, replyEnd)) {
        const FileDescriptor reply(replyEnd);
        std::string path;
        DecodeLimits limits;
        pid_t child = -1;
        FileDescriptor pidfd;
        if (reply.valid() && readArguments(arguments, path, limits)) {
            sigprocmask(SIG_BLOCK, &childSignal, &previous);
            child = fork();
            if (child == 0) {
                signal(SIGCHLD, SIG_DFL);
                sigprocmask(SIG_SETMASK, &previous, nullptr);
                close(STDIN_FILENO);
                dup2(reply.get(), STDOUT_FILENO);
                close(reply.get());
                _exit(decode(path, limits, sandbox));
            }
            if (child > 0)
                pidfd.reset(static_cast<int>(syscall(SYS_pidfd_open, child, 0)));
            sigprocmask(SIG_SETMASK, &previous, nullptr);
        }
        if (!answer(child, pidfd.get()))
            return HELPER_REPLIED;
    }
    return HELPER_REPLIED;
}
} // namespace

int main(int argc, char** argv)
{
    // Nothing of the client's but the three standard streams: no X connection, no GL device.
    close_range(3, ~0U, 0);
    const rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    if (argc == 2 && std::strcmp(argv[1], SERVE_ARGUMENT) == 0)
        return serve();

    std::string path;
    DecodeLimits limits;
    if (!readArguments({argv + 1, argv + argc}, path, limits))
        return HELPER_BAD_ARGUMENTS;
    ilInit();
    PreparedSandbox sandbox({});
    return decode(path, limits, sandbox);
}
