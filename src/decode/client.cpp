// The client side of the decoders: starting the helper processes, taking in their replies all at
// once, and turning a crash, a time-out or a refusal into a reason.
#include "decode/decode.h"
#include "decode/protocol.h"
#include "sys/child_process.h"
#include "sys/file_descriptor.h"
#include "sys/paths.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;

// The helper's file name, beside the running program once installed.
constexpr const char* DECODER_NAME = "tesmorel-decode";
// The memory and the time one decode may take.
constexpr std::uint64_t DECODER_MEMORY_BYTES = std::uint64_t{1} << 30;
constexpr double DECODER_SECONDS = 5.0;
// How often a decoder that has closed its output is checked for its exit.
constexpr int EXIT_POLL_MILLISECONDS = 1;
// The pipe's capacity asked for: a 512x512 face fits whole, so a helper writes its reply and
// ends without waiting for the client to read (the system may grant less).
constexpr int PIPE_BYTES = 1 << 20;

// The helper beside the running program, or else the one the build made (for the tests and the
// benchmark, whose executables live in other folders of the build).
std::string findDecoder()
{
    const std::string self = executablePath();
    if (!self.empty()) {
        const std::string beside = folderOf(self) + "/" + DECODER_NAME;
        if (access(beside.c_str(), X_OK) == 0)
            return beside;
    }
    return TESMOREL_DECODER_BUILD_PATH;
}

// The project's own helper, found once.
const std::string& projectDecoder()
{
    static const std::string decoder = findDecoder();
    return decoder;
}

// The environment without the display variables: the helper has no business with the display.
std::vector<char*> environmentWithoutDisplay()
{
    std::vector<char*> kept;
    for (char** variable = environ; *variable != nullptr; ++variable)
        if (std::strncmp(*variable, "DISPLAY=", 8) != 0 && std::strncmp(*variable, "WAYLAND_DISPLAY=", 16) != 0)
            kept.push_back(*variable);
    kept.push_back(nullptr);
    return kept;
}

// What the caller spends on each pixel of a picture it takes: the 3 bytes received, a converted
// or scaled copy of up to 4, and the GL's copy of 4 with its mipmaps (a third more).
constexpr std::uint64_t CALLER_BYTES_PER_PIXEL = 3 + 4 + 6;
// The most the caller's memory may grow by for images, whatever is free.
constexpr std::uint64_t MOST_IMAGE_BYTES = std::uint64_t{2} << 30;

// The memory the system says is available, from /proc/meminfo; MOST_IMAGE_BYTES when unknown.
std::uint64_t availableMemory()
{
    std::FILE* info = std::fopen("/proc/meminfo", "re");
    unsigned long long kilobytes = 0;
    bool found = false;
    if (info != nullptr) {
        char line[256];
        while (!found && std::fgets(line, sizeof line, info) != nullptr)
            found = std::sscanf(line, "MemAvailable: %llu kB", &kilobytes) == 1;
        std::fclose(info);
    }
    return found ? kilobytes * 1024 : MOST_IMAGE_BYTES;
}

// This process's resident memory now, from /proc/self/statm; 0 when unknown.
std::uint64_t residentBytes()
{
    std::FILE* statm = std::fopen("/proc/self/statm", "re");
    unsigned long long pages = 0, resident = 0;
    const bool read = statm != nullptr && std::fscanf(statm, "%llu %llu", &pages, &resident) == 2;
    if (statm != nullptr)
        std::fclose(statm);
    return read ? resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE)) : 0;
}

// The caller's memory for images over the whole run: the process may grow by half the memory
// available when it first decodes, at most MOST_IMAGE_BYTES. A picture is taken only when what is
// resident now (the images kept so far, in the GL's copies among the rest), the pictures being
// taken beside it, and its own cost fit under that ceiling.
class ImageMemory {
public:
    // Sets the bytes aside; false, with what is left in left, when they do not fit.
    bool take(std::uint64_t bytes, std::uint64_t& left)
    {
        const std::lock_guard<std::mutex> hold(lock_);
        static const std::uint64_t ceiling = residentBytes() + std::min(availableMemory() / 2, MOST_IMAGE_BYTES);
        const std::uint64_t used = residentBytes() + taking_;
        left = ceiling > used ? ceiling - used : 0;
        if (bytes > left)
            return false;
        taking_ += bytes;
        return true;
    }
    // The picture has been taken (or given up): its cost shows in what is resident from now on.
    void give(std::uint64_t bytes)
    {
        const std::lock_guard<std::mutex> hold(lock_);
        taking_ -= bytes;
    }

private:
    std::mutex lock_;
    std::uint64_t taking_ = 0;
};

ImageMemory imageMemory;

// A number of seconds as a person writes it: "5", "0.5".
std::string secondsText(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}
} // namespace

// One helper process and the pipe of its reply; killed and reaped if still running when it goes.
struct DecodeBatch::Decoder {
    DecodeLimits limits;
    ChildProcess child; // a helper of this process's own
    pid_t startedPid = -1;
    pid_t servedPid = -1;   // a fork server's child, which this process cannot reap
    FileDescriptor servedPidfd; // and the pidfd it is signalled through, never its id
    FileDescriptor output;
    Clock::time_point deadline;
    ReplyHeader header;
    std::size_t headerReceived = 0;
    std::vector<unsigned char> payload; // sized from the header, filled as it comes
    std::size_t payloadReceived = 0;
    int status = 0;
    bool finished = false;
    std::string failure; // set when the client itself ended the decode, or could not start it
    std::uint64_t callerBytes = 0; // the caller's memory set aside for the picture

    ~Decoder()
    {
        closeOutput();
        stop();
        imageMemory.give(callerBytes);
    }

    // Kills the helper if it may still run; reaps it when it is this process's child.
    void stop()
    {
        if (child.running()) {
            child.signal(SIGKILL);
            status = child.wait();
        } else if (servedPidfd.valid() && !finished) {
            signalThroughPidfd(servedPidfd.get(), SIGKILL);
        }
        servedPidfd.reset();
    }

    void closeOutput() { output.reset(); }

    // Ends the decode with the reason, killing the helper if it still runs.
    void endWith(const std::string& reason)
    {
        failure = reason;
        closeOutput();
        stop();
        finished = true;
    }

    // The header once it is all there, checked; sizes the payload that follows it.
    void readHeader()
    {
        if (header.magic != REPLY_MAGIC)
            return endWith("the decoder crashed");
        std::size_t length = 0;
        if (header.kind == static_cast<std::uint32_t>(ReplyKind::LOADED)) {
            // The helper checked the size too; a reply is not trusted with the client's memory.
            const std::string refusal = sizeRefusal(header.width, header.height, limits);
            if (!refusal.empty())
                return endWith(refusal);
            // What the caller will spend on the picture, with the images decoded beside it, is set
            // aside before a pixel is taken.
            const std::uint64_t pixels = std::uint64_t{header.width} * header.height;
            std::uint64_t left = 0;
            if (!imageMemory.take(pixels * CALLER_BYTES_PER_PIXEL, left))
                return endWith(std::to_string(header.width) + "x" + std::to_string(header.height) + ": "
                               + gigabytes(pixels * CALLER_BYTES_PER_PIXEL) + " would not fit in the "
                               + gigabytes(left) + " left for images");
            callerBytes = pixels * CALLER_BYTES_PER_PIXEL;
            length = std::size_t{header.width} * header.height * 3;
        } else if (header.kind == static_cast<std::uint32_t>(ReplyKind::REFUSED)) {
            length = std::min(header.textLength, MAX_REASON_LENGTH);
        }
        payload.resize(length);
    }

    bool headerComplete() const { return headerReceived == sizeof header; }
    bool replyComplete() const { return headerComplete() && payloadReceived == payload.size(); }

    // Takes in what the pipe holds now, the header first, then the payload straight into place;
    // the output is closed at its end or once the reply is whole.
    void readAvailable()
    {
        while (output.valid()) {
            unsigned char* into = headerComplete() ? payload.data() + payloadReceived
                                                   : reinterpret_cast<unsigned char*>(&header) + headerReceived;
            const std::size_t wanted = headerComplete() ? payload.size() - payloadReceived
                                                        : sizeof header - headerReceived;
            const ssize_t count = read(output.get(), into, wanted);
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0 && errno == EAGAIN)
                return;
            if (count <= 0) {
                closeOutput();
                return;
            }
            if (headerComplete()) {
                payloadReceived += static_cast<std::size_t>(count);
            } else {
                headerReceived += static_cast<std::size_t>(count);
                if (headerComplete())
                    readHeader();
            }
            // A whole reply is the outcome: the helper's exit is not waited for (it is reaped
            // when the batch goes), only its exit status tells anything about a reply cut short.
            if (output.valid() && replyComplete()) {
                closeOutput();
                finished = true;
            }
        }
    }

    // Reaps the helper if it has exited, once its output has ended short of a whole reply; a
    // fork server's child has nothing more to tell once its output has ended.
    void checkExit()
    {
        if (finished || output.valid())
            return;
        if (!child.running()) {
            finished = true;
            return;
        }
        if (child.tryWait(status))
            finished = true;
    }

    // The outcome of a finished decode.
    DecodeOutcome outcome()
    {
        DecodeOutcome result;
        if (!failure.empty()) {
            result.reason = failure;
            return result;
        }
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS) {
            result.reason = "the decoder was stopped by its sandbox (a forbidden system call)";
            return result;
        }
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
            result.reason = "took longer than " + secondsText(limits.seconds) + " s";
            return result;
        }
        if (!replyComplete()) {
            result.reason = "the decoder crashed";
            return result;
        }
        result.peakKilobytes = header.peakKilobytes;
        if (header.kind == static_cast<std::uint32_t>(ReplyKind::LOADED)) {
            result.loaded = true;
            result.image.width = static_cast<int>(header.width);
            result.image.height = static_cast<int>(header.height);
            result.image.rgb = std::move(payload);
        } else if (header.kind == static_cast<std::uint32_t>(ReplyKind::REFUSED)) {
            result.reason.assign(payload.begin(), payload.end());
        } else if (header.kind != static_cast<std::uint32_t>(ReplyKind::UNREADABLE)) {
            result.reason = "the decoder crashed";
        }
        return result;
    }
};

DecodeLimits defaultDecodeLimits(int maxSide)
{
    return {maxSide, DECODER_MEMORY_BYTES, decodeSeconds(DECODER_SECONDS), projectDecoder()};
}

namespace {
// The helper's four arguments for the request.
std::vector<std::string> helperArguments(const DecodeRequest& request)
{
    return {request.path, std::to_string(request.limits.maxSide), std::to_string(request.limits.memoryBytes),
            secondsText(request.limits.seconds)};
}

// The project's helper serving forks: started on first use and kept for the life of the process,
// so that the image library is loaded once rather than once per image. It ends when this process
// closes its end of the socket.
class ForkServer {
public:
    explicit ForkServer(const std::string& decoderPath)
    {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
            return;
        FileDescriptor ours(ends[0]);
        const FileDescriptor theirs(ends[1]);
        SpawnSetup setup;
        posix_spawn_file_actions_adddup2(&setup.actions, theirs.get(), STDIN_FILENO);
        posix_spawn_file_actions_addopen(&setup.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        // Every symbol bound once in the server, rather than lazily again in each child.
        std::vector<char*> environment = environmentWithoutDisplay();
        static char bindNow[] = "LD_BIND_NOW=1";
        environment.insert(environment.end() - 1, bindNow);
        if (server_.spawn({decoderPath, SERVE_ARGUMENT}, setup, environment.data()) == 0)
            socket_ = std::move(ours);
    }

    ~ForkServer() { giveUp(); }
    ForkServer(const ForkServer&) = delete;
    ForkServer& operator=(const ForkServer&) = delete;

    bool running() const { return socket_.valid(); }

    // Asks for a child decoding into the pipe end; false when the request could not be sent.
    // Requests are answered in order, each by answer().
    bool ask(const DecodeRequest& request, int replyEnd)
    {
        std::string text;
        for (const std::string& argument : helperArguments(request))
            text += argument + '\0';
        if (!running() || text.size() > MAX_REQUEST_BYTES)
            return false;
        iovec part = {text.data(), text.size()};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* passed = CMSG_FIRSTHDR(&message);
        passed->cmsg_level = SOL_SOCKET;
        passed->cmsg_type = SCM_RIGHTS;
        passed->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(passed), &replyEnd, sizeof replyEnd);
        if (sendmsg(socket_.get(), &message, MSG_NOSIGNAL) == static_cast<ssize_t>(text.size()))
            return true;
        giveUp();
        return false;
    }

    // The process id of the child started for the oldest unanswered request, with its pidfd, or
    // -1 when the server would not or could not start one (a server that fails to answer is
    // given up).
    pid_t answer(FileDescriptor& pidfd)
    {
        pid_t child = -1;
        pollfd readable = {socket_.get(), POLLIN, 0};
        iovec part = {&child, sizeof child};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        if (!running() || poll(&readable, 1, ANSWER_MILLISECONDS) != 1
            || recvmsg(socket_.get(), &message, MSG_CMSG_CLOEXEC) != static_cast<ssize_t>(sizeof child)) {
            giveUp();
            return -1;
        }
        const cmsghdr* passed = CMSG_FIRSTHDR(&message);
        if (passed != nullptr && passed->cmsg_level == SOL_SOCKET && passed->cmsg_type == SCM_RIGHTS) {
            int fd = -1;
            std::memcpy(&fd, CMSG_DATA(passed), sizeof fd);
            pidfd.reset(fd);
        }
        return child;
    }

private:
    // How long the server may take to fork and answer before it is given up.
    static constexpr int ANSWER_MILLISECONDS = 2000;

    void giveUp()
    {
        socket_.reset();
        server_ = ChildProcess();
    }

    FileDescriptor socket_;
    ChildProcess server_;
};

// The fork server of the project's helper, started at the first call.
ForkServer& projectServer()
{
    static ForkServer server(projectDecoder());
    return server;
}

// The fork server of the project's helper when the request names it and it runs; other helpers
// (a stand-in in a test, say) are started once per image.
ForkServer* forkServerFor(const DecodeRequest& request)
{
    if (request.limits.decoderPath != projectDecoder())
        return nullptr;
    ForkServer& server = projectServer();
    return server.running() ? &server : nullptr;
}

// A pipe for a reply, large enough that a helper need not wait for the client to read; false
// with the reason given to the decoder when there is none.
bool makeReplyPipe(DecodeBatch::Decoder& d, int (&ends)[2])
{
    if (pipe2(ends, O_CLOEXEC) != 0) {
        d.endWith(std::string("the decoder could not start: ") + std::strerror(errno));
        return false;
    }
    fcntl(ends[1], F_SETPIPE_SZ, PIPE_BYTES);
    return true;
}

// Asks the fork server for a child for the decode; false when it could not be asked. The pipe's
// write end, once handed over, is closed here.
bool askServer(DecodeBatch::Decoder& d, const DecodeRequest& request, ForkServer& server)
{
    int pipeEnds[2];
    if (!makeReplyPipe(d, pipeEnds))
        return true; // the decoder holds its reason; no other start would fare better
    const bool asked = server.ask(request, pipeEnds[1]);
    close(pipeEnds[1]);
    if (!asked) {
        close(pipeEnds[0]);
        return false;
    }
    d.output.reset(pipeEnds[0]);
    fcntl(d.output.get(), F_SETFL, fcntl(d.output.get(), F_GETFL) | O_NONBLOCK);
    return true;
}

// Takes the fork server's answer for a decoder it was asked about: the child's id, or, when it
// started none, the pipe is closed and false returned.
bool takeAnswer(DecodeBatch::Decoder& d, ForkServer& server)
{
    d.servedPid = server.answer(d.servedPidfd);
    if (d.servedPid > 0)
        return true;
    d.closeOutput();
    return false;
}

// Starts the helper of one decode as a child of this process, its reply coming through a pipe on
// the helper's standard output; it reads nothing and says nothing else.
void startDecoder(DecodeBatch::Decoder& d, const DecodeRequest& request, char** environment)
{
    int pipeEnds[2];
    if (!makeReplyPipe(d, pipeEnds))
        return;
    const FileDescriptor writeEnd(pipeEnds[1]);
    SpawnSetup setup;
    posix_spawn_file_actions_adddup2(&setup.actions, writeEnd.get(), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<std::string> arguments = helperArguments(request);
    arguments.insert(arguments.begin(), request.limits.decoderPath);
    const int error = d.child.spawn(arguments, setup, environment);
    d.startedPid = d.child.pid();
    d.output.reset(pipeEnds[0]);
    if (error != 0)
        return d.endWith("the decoder could not start: " + std::string(std::strerror(error)));
    fcntl(d.output.get(), F_SETFL, fcntl(d.output.get(), F_GETFL) | O_NONBLOCK);
}
} // namespace

DecodeBatch::DecodeBatch(const std::vector<DecodeRequest>& requests)
{
    std::vector<char*> environment = environmentWithoutDisplay();
    for (const DecodeRequest& request : requests) {
        decoders_.push_back(std::make_unique<Decoder>());
        decoders_.back()->limits = request.limits;
        decoders_.back()->deadline = Clock::now()
            + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(request.limits.seconds));
    }
    // The fork server is asked for all its children before any answer is awaited. A spawn of a
    // helper of this process's own returns only once the child has started the program, which
    // on a busy machine waits for a processor: those spawns run side by side, one thread each,
    // so that the batch waits for the slowest start rather than for all of them in turn.
    // A path that is there but is not a regular file (a FIFO, a device, a folder) is refused
    // before any helper would wait on it, as shader files are.
    for (std::size_t i = 0; i < requests.size(); ++i) {
        struct stat status {};
        if (stat(requests[i].path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
            decoders_[i]->endWith(S_ISDIR(status.st_mode) ? std::strerror(EISDIR) : "it is not a regular file");
    }
    std::vector<ForkServer*> servedBy(requests.size(), nullptr);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        if (decoders_[i]->finished)
            continue;
        ForkServer* server = forkServerFor(requests[i]);
        if (server != nullptr && askServer(*decoders_[i], requests[i], *server))
            servedBy[i] = server;
    }
    std::vector<std::thread> spawners;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        if (decoders_[i]->finished || (servedBy[i] != nullptr && takeAnswer(*decoders_[i], *servedBy[i])))
            continue;
        spawners.emplace_back(startDecoder, std::ref(*decoders_[i]), std::cref(requests[i]), environment.data());
    }
    for (std::thread& spawner : spawners)
        spawner.join();
}

DecodeBatch::~DecodeBatch() = default;

int DecodeBatch::helperId(std::size_t index) const
{
    const Decoder& decoder = *decoders_.at(index);
    return decoder.servedPid > 0 ? decoder.servedPid : decoder.startedPid;
}

DecodeOutcome DecodeBatch::take(std::size_t index)
{
    Decoder& wanted = *decoders_.at(index);
    while (!wanted.finished) {
        // Decoders past their time are ended; the rest are waited on until the nearest deadline.
        const Clock::time_point now = Clock::now();
        Clock::time_point nearest = Clock::time_point::max();
        bool awaitingExit = false;
        std::vector<pollfd> watched;
        std::vector<Decoder*> owners;
        for (const std::unique_ptr<Decoder>& decoder : decoders_) {
            if (decoder->finished)
                continue;
            if (now >= decoder->deadline) {
                decoder->endWith("took longer than " + secondsText(decoder->limits.seconds) + " s");
                continue;
            }
            nearest = std::min(nearest, decoder->deadline);
            if (decoder->output.valid()) {
                watched.push_back({decoder->output.get(), POLLIN, 0});
                owners.push_back(decoder.get());
            } else {
                awaitingExit = true;
            }
        }
        if (wanted.finished)
            break;

        int timeout = static_cast<int>(
            std::chrono::ceil<std::chrono::milliseconds>(nearest - now).count());
        if (awaitingExit)
            timeout = std::min(timeout, EXIT_POLL_MILLISECONDS);
        if (poll(watched.data(), watched.size(), timeout) > 0)
            for (std::size_t i = 0; i < watched.size(); ++i)
                if (watched[i].revents != 0)
                    owners[i]->readAvailable();
        for (const std::unique_ptr<Decoder>& decoder : decoders_)
            decoder->checkExit();
    }
    return wanted.outcome();
}

// Starts the project's helper serving forks now, so that it loads while the caller does other work.
void startDecoderEarly()
{
    projectServer();
}
