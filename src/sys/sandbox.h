// The sandbox a helper enters before it reads untrusted bytes (no new privileges, the file system
// narrowed by Landlock, a list of the system calls it needs), and what every helper reports.
#pragma once

#include "sys/file_descriptor.h"

#include <linux/filter.h>

#include <cstdint>
#include <string>
#include <vector>

// A helper's exit statuses; its client reads the reply, not these, but they tell a shell user what
// happened.
constexpr int HELPER_REPLIED = 0;
constexpr int HELPER_BAD_ARGUMENTS = 2;
constexpr int HELPER_WRITE_FAILED = 3;

// This process's peak resident memory in kilobytes, as the system counts it (no file is read:
// the sandbox opens none).
std::uint32_t peakKilobytes();

// What a helper may still do in its sandbox.
struct SandboxRules {
    // The folder whose files (and those of its subfolders) may be opened for reading; empty: no
    // file may be opened at all. Nothing may ever be written but the descriptors already open.
    std::string readableFolder;
    // Whether the helper may start threads of its own (a new process it may never start).
    bool threads = false;
};

// A sandbox made ready before the processes that enter it exist: the Landlock ruleset and the
// system-call filter built once (by a fork server, before it forks), so that each child enters it
// with three system calls rather than building both again. Each child enters its own copy.
class PreparedSandbox {
public:
    explicit PreparedSandbox(const SandboxRules& rules);

    // Empty when the sandbox is ready, else why it could not be made.
    const std::string& problem() const { return problem_; }

    // Enters the sandbox for the rest of this process's life. Sockets, exec, ptrace and new
    // processes end the process with SIGSYS (and new threads, unless the rules allow them); other system calls not on the list fail with EPERM;
    // files open for reading only, and only under the rules' readableFolder where the kernel has
    // Landlock (without it the system-call list alone holds). Empty on success, else why the
    // sandbox could not be entered (the helper must not go on then). The ruleset's descriptor is
    // closed once entered.
    std::string enter();

private:
    FileDescriptor ruleset_; // none where the kernel has no Landlock
    std::vector<sock_filter> filter_;
    std::string problem_;
};

// Prepares the sandbox and enters it at once, as PreparedSandbox::enter says.
std::string enterSandbox(const SandboxRules& rules);

// The Landlock ABI version the kernel offers, 0 when it has none (not built in, or not enabled).
int landlockVersion();
