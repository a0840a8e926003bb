// The client side of the decoders: starting the helper processes, taking in their replies all at
// once, and turning a crash, a time-out or a refusal into a reason.
#include "decode/decode.h"
#include "decode/protocol.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path beside = self.parent_path() / DECODER_NAME;
        if (access(beside.c_str(), X_OK) == 0)
            return beside.string();
    }
    return TESMOREL_DECODER_BUILD_PATH;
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
    pid_t pid = -1;
    int fd = -1;
    Clock::time_point deadline;
    ReplyHeader header;
    std::size_t headerReceived = 0;
    std::vector<unsigned char> payload; // sized from the header, filled as it comes
    std::size_t payloadReceived = 0;
    bool reaped = false;
    int status = 0;
    bool finished = false;
    std::string failure; // set when the client itself ended the decode, or could not start it

    ~Decoder()
    {
        closeOutput();
        if (pid > 0 && !reaped) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }

    void closeOutput()
    {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }

    // Ends the decode with the reason, killing the helper if it still runs.
    void endWith(const std::string& reason)
    {
        failure = reason;
        closeOutput();
        if (pid > 0 && !reaped) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            reaped = true;
        }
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
        while (fd >= 0) {
            unsigned char* into = headerComplete() ? payload.data() + payloadReceived
                                                   : reinterpret_cast<unsigned char*>(&header) + headerReceived;
            const std::size_t wanted = headerComplete() ? payload.size() - payloadReceived
                                                        : sizeof header - headerReceived;
            const ssize_t count = read(fd, into, wanted);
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
            if (fd >= 0 && replyComplete()) {
                closeOutput();
                finished = true;
            }
        }
    }

    // Reaps the helper if it has exited, once its output has ended short of a whole reply.
    void checkExit()
    {
        if (finished || fd >= 0 || pid <= 0)
            return;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            reaped = true;
            finished = true;
        }
    }

    // The outcome of a finished decode.
    DecodeOutcome outcome()
    {
        DecodeOutcome result;
        if (!failure.empty()) {
            result.reason = failure;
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
    static const std::string decoder = findDecoder();
    return {maxSide, DECODER_MEMORY_BYTES, DECODER_SECONDS, decoder};
}

namespace {
// Starts the helper of one decode, its reply coming through a pipe on the helper's standard
// output; it reads nothing and says nothing else.
void startDecoder(DecodeBatch::Decoder& d, const DecodeRequest& request, char** environment)
{
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return d.endWith(std::string("the decoder could not start: ") + std::strerror(errno));
    fcntl(pipeEnds[1], F_SETPIPE_SZ, PIPE_BYTES);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<std::string> arguments = {request.limits.decoderPath, request.path,
                                          std::to_string(request.limits.maxSide),
                                          std::to_string(request.limits.memoryBytes),
                                          secondsText(request.limits.seconds)};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    const int error = posix_spawn(&d.pid, argv[0], &actions, nullptr, argv.data(), environment);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    d.fd = pipeEnds[0];
    if (error != 0) {
        d.pid = -1;
        return d.endWith("the decoder could not start: " + std::string(std::strerror(error)));
    }
    fcntl(d.fd, F_SETFL, fcntl(d.fd, F_GETFL) | O_NONBLOCK);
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
    // A spawn returns only once its child has started the helper program, which on a busy
    // machine waits for a processor: the spawns run side by side, one thread each, so that the
    // batch waits for the slowest start rather than for all of them in turn.
    std::vector<std::thread> spawners;
    for (std::size_t i = 1; i < requests.size(); ++i)
        spawners.emplace_back(startDecoder, std::ref(*decoders_[i]), std::cref(requests[i]), environment.data());
    if (!requests.empty())
        startDecoder(*decoders_[0], requests[0], environment.data());
    for (std::thread& spawner : spawners)
        spawner.join();
}

DecodeBatch::~DecodeBatch() = default;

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
            if (decoder->fd >= 0) {
                watched.push_back({decoder->fd, POLLIN, 0});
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
