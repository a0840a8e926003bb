// The ffmpeg program as a child process fed through a pipe.
#include "render_tool/export/encoder_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {
// A pipe as large as Linux lets an ordinary process make it, so that a whole frame of the
// common sizes fits and the renderer seldom waits for the encoder to read.
constexpr int PIPE_BYTES = 1 << 20;
// The signals the child gets back at their default action: the renderer catches the first two
// for its own clean stop and ignores the third.
constexpr int DEFAULT_SIGNALS[] = {SIGINT, SIGTERM, SIGPIPE};

// The last line of a text, without its newline.
std::string lastLine(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    const std::size_t newline = text.find_last_of("\r\n");
    return newline == std::string::npos ? text : text.substr(newline + 1);
}
} // namespace

// True when a program of this name is an executable file in one of PATH's folders.
bool programInPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "";
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = end > start ? folders.substr(start, end - start) : ".";
        const std::string candidate = folder + "/" + name;
        struct stat status {};
        if (stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Starts the command with a pipe on its standard input, its standard output thrown away and its
// standard error in an anonymous memory file.
EncoderProcess::EncoderProcess(const std::vector<std::string>& command)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        problem_ = std::string("cannot make a pipe: ") + std::strerror(errno);
        return;
    }
    const FileDescriptor readEnd(ends[0]);
    input_.reset(ends[1]);
    fcntl(input_.get(), F_SETPIPE_SZ, PIPE_BYTES); // a smaller pipe works too, only with more waits
    errors_.reset(memfd_create("encoder-errors", MFD_CLOEXEC));

    SpawnSetup setup;
    posix_spawn_file_actions_adddup2(&setup.actions, readEnd.get(), STDIN_FILENO);
    posix_spawn_file_actions_addopen(&setup.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (errors_.valid())
        posix_spawn_file_actions_adddup2(&setup.actions, errors_.get(), STDERR_FILENO);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : DEFAULT_SIGNALS)
        sigaddset(&defaults, signal);
    sigset_t noMask;
    sigemptyset(&noMask);
    posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    posix_spawnattr_setsigmask(&setup.attributes, &noMask);
    posix_spawnattr_setpgroup(&setup.attributes, 0);
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

    const int failed = child_.spawn(command, setup, environ, true);
    if (failed != 0) {
        problem_ = "cannot start " + command.front() + ": " + std::strerror(failed);
        closeInput();
    }
}

EncoderProcess::~EncoderProcess()
{
    // The input closes before the child is killed and reaped, the error file after it.
    closeInput();
    child_ = ChildProcess();
}

void EncoderProcess::closeInput()
{
    input_.reset();
}

// Writes all the bytes; a write cut short by a signal goes on where it stopped.
bool EncoderProcess::send(const unsigned char* bytes, std::size_t size)
{
    while (size > 0 && input_.valid()) {
        const ssize_t written = ::write(input_.get(), bytes, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false; // EPIPE: the child is gone or closed its input
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return size == 0;
}

// Closes the input, which tells the child the frames are over, and reaps it.
bool EncoderProcess::finish()
{
    closeInput();
    if (!child_.running())
        return false;
    const int status = child_.wait();
    if (status < 0) {
        problem_ = std::string("cannot wait for the encoder: ") + std::strerror(errno);
        return false;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return true;
    problem_ = WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")"
                                   : "exit status " + std::to_string(WEXITSTATUS(status));
    const std::string said = lastErrorLine();
    if (!said.empty())
        problem_ += ": " + said;
    return false;
}

// The last line the child wrote on its standard error.
std::string EncoderProcess::lastErrorLine() const
{
    if (!errors_.valid())
        return "";
    std::string text;
    char block[4096];
    ssize_t got = 0;
    off_t offset = 0;
    while ((got = pread(errors_.get(), block, sizeof block, offset)) > 0) {
        text.append(block, static_cast<std::size_t>(got));
        offset += got;
    }
    return lastLine(text);
}
