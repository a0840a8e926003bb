// Child processes started with posix_spawn, held by id and pidfd, killed and reaped with their owner.
#include "sys/child_process.h"

#include <signal.h>
// This glibc's header declares its functions without C linkage.
extern "C" {
#include <sys/pidfd.h>
}
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

// The process's environment, used when spawn is given none and filtered by
// environmentWithoutDisplay.
extern char** environ;

bool signalThroughPidfd(int pidfd, int number)
{
    return pidfd_send_signal(pidfd, number, nullptr, 0) == 0;
}

SpawnSetup::SpawnSetup()
{
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_init(&actions);
}

SpawnSetup::~SpawnSetup()
{
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
}

ChildProcess::~ChildProcess()
{
    endNow();
}

// The moved-from owner is left with pid -1, so its destructor's endNow returns at once instead of
// killing the child now held here.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(other.pid_), pidfd_(std::move(other.pidfd_))
{
    other.pid_ = -1;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept
{
    if (this != &other) {
        // The child held so far is killed and reaped before another is taken over, so none is left
        // unreaped.
        endNow();
        pid_ = other.pid_;
        pidfd_ = std::move(other.pidfd_);
        other.pid_ = -1;
    }
    return *this;
}

int ChildProcess::spawn(const std::vector<std::string>& argv, const SpawnSetup& setup, char* const* environment,
                        bool searchPath)
{
    // Any child held already is killed and reaped first; after a failed start pid_ is therefore -1
    // and running() is false.
    endNow();
    std::vector<char*> arguments;
    for (const std::string& argument : argv)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    char* const* env = environment != nullptr ? environment : environ;
    pid_t pid = -1;
    // Both calls return the error number rather than setting errno, and fill pid only on success.
    const int error = searchPath
        ? posix_spawnp(&pid, arguments[0], &setup.actions, &setup.attributes, arguments.data(), env)
        : posix_spawn(&pid, arguments[0], &setup.actions, &setup.attributes, arguments.data(), env);
    if (error != 0)
        return error;
    pid_ = pid;
    // The child is not reaped before this process waits for it, so its id still names it here.
    pidfd_.reset(pidfd_open(pid_, 0));
    return 0;
}

void ChildProcess::signal(int number) const
{
    if (pid_ <= 0)
        return;
    if (pidfd_.valid())
        pidfd_send_signal(pidfd_.get(), number, nullptr, 0);
    else
        ::kill(pid_, number);
}

int ChildProcess::wait()
{
    if (pid_ <= 0) {
        errno = ECHILD;
        return -1;
    }
    int status = 0;
    pid_t reaped = -1;
    // Retried only when interrupted; on any other failure the child is still given up, and -1 is
    // returned with waitpid's errno.
    do
        reaped = waitpid(pid_, &status, 0);
    while (reaped < 0 && errno == EINTR);
    pid_ = -1;
    pidfd_.reset();
    return reaped < 0 ? -1 : status;
}

bool ChildProcess::tryWait(int& status)
{
    if (pid_ <= 0)
        return false;
    const pid_t reaped = waitpid(pid_, &status, WNOHANG);
    // With WNOHANG, 0 means the child still runs, and nothing here changes.
    if (reaped == 0)
        return false;
    if (reaped < 0)
        status = 0; // reaped by the system already (SIGCHLD ignored by whoever started us)
    pid_ = -1;
    pidfd_.reset();
    return true;
}

void ChildProcess::endNow() noexcept
{
    if (pid_ <= 0)
        return;
    // SIGKILL cannot be caught or ignored, so the blocking wait that follows ends once the kernel
    // has stopped the child.
    signal(SIGKILL);
    wait();
}

std::vector<char*> environmentWithoutDisplay()
{
    std::vector<char*> kept;
    for (char** variable = environ; *variable != nullptr; ++variable)
        if (std::strncmp(*variable, "DISPLAY=", 8) != 0 && std::strncmp(*variable, "WAYLAND_DISPLAY=", 16) != 0)
            kept.push_back(*variable);
    kept.push_back(nullptr);
    return kept;
}

void reapInBackground(ChildProcess child)
{
    if (!child.running())
        return;
    child.signal(SIGKILL);
    // The child is moved into the thread, which is detached, so the caller returns while waitpid
    // runs there.
    std::thread([owned = std::move(child)]() mutable { owned.wait(); }).detach();
}
