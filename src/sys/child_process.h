// Child processes: the posix_spawn set-up released however a start goes, and an owner of a
// started child that kills and reaps it if it is still there when the owner goes. The child is
// held by a pidfd as well as its id, so that a signal never reaches another process that got the
// same id after the child was reaped.
#pragma once

#include "sys/file_descriptor.h"

#include <spawn.h>
#include <sys/types.h>

#include <string>
#include <vector>

// This process's environment without the display variables, ended by a null pointer, for a helper
// that has no business with the display.
std::vector<char*> environmentWithoutDisplay();

// Sends the signal to the process the pidfd stands for; false when it has ended and been reaped.
bool signalThroughPidfd(int pidfd, int number);

// Spawn attributes and file actions, freed however the start goes.
class SpawnSetup {
public:
    SpawnSetup();
    ~SpawnSetup();
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
};

// A child of this process, or none. Moved, never copied.
class ChildProcess {
public:
    ChildProcess() = default;
    // Kills the child with SIGKILL if it has not been waited for, and reaps it.
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts the program with the arguments (argv[0] first) and the environment (environ when
    // null); the program is looked for in PATH when searchPath is true. 0, or the error number
    // when it could not start.
    int spawn(const std::vector<std::string>& argv, const SpawnSetup& setup, char* const* environment = nullptr,
              bool searchPath = false);

    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // A descriptor that stays readable once the child has ended (-1 where the system has none).
    int pidfd() const { return pidfd_.get(); }

    // Sends the signal to the child if it has not been reaped.
    void signal(int number) const;
    // Waits for the child to end and reaps it; its wait status, or -1 when there was none to wait
    // for (errno set).
    int wait();
    // Reaps the child if it has ended: true with the status then.
    bool tryWait(int& status);

private:
    void endNow() noexcept;

    pid_t pid_ = -1;
    FileDescriptor pidfd_;
};

// Kills the child if it still runs and reaps it on a thread of its own, for a caller that has all
// it wanted from the child and need not wait while the system takes back the child's memory.
void reapInBackground(ChildProcess child);
