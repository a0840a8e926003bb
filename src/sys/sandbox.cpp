// Entering a helper's sandbox: PR_SET_NO_NEW_PRIVS, a Landlock ruleset, then a seccomp filter made
// with libseccomp.
#include "sys/sandbox.h"

#include "sys/file_descriptor.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {
// File-system rights of Landlock's ABI versions 1 to 3; those a kernel does not know are left out
// of the ruleset it is given.
constexpr std::uint64_t FS_RIGHTS_V1 = (1ULL << 13) - 1; // execute through make_sym
constexpr std::uint64_t FS_REFER = 1ULL << 13;            // version 2
constexpr std::uint64_t FS_TRUNCATE = 1ULL << 14;         // version 3
constexpr std::uint64_t FS_READ = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;

// System calls that decoding never makes and that an exploit would: they end the process.
const int KILLING[] = {
    SCMP_SYS(socket),  SCMP_SYS(socketpair), SCMP_SYS(connect), SCMP_SYS(bind),    SCMP_SYS(listen),
    SCMP_SYS(accept),  SCMP_SYS(accept4),    SCMP_SYS(sendto),  SCMP_SYS(sendmsg), SCMP_SYS(recvfrom),
    SCMP_SYS(recvmsg), SCMP_SYS(execve),     SCMP_SYS(execveat), SCMP_SYS(ptrace), SCMP_SYS(fork),
    SCMP_SYS(vfork),   SCMP_SYS(clone),      SCMP_SYS(clone3),  SCMP_SYS(process_vm_readv),
    SCMP_SYS(process_vm_writev), SCMP_SYS(kill), SCMP_SYS(mount), SCMP_SYS(unshare), SCMP_SYS(setns),
};

// What decoding needs: reading and writing descriptors already open, memory, time, signals of its
// own (an abort, its alarm), and its exit.
const int ALLOWED[] = {
    SCMP_SYS(read),        SCMP_SYS(pread64),  SCMP_SYS(readv),     SCMP_SYS(write),      SCMP_SYS(writev),
    SCMP_SYS(close),       SCMP_SYS(fstat),    SCMP_SYS(newfstatat), SCMP_SYS(statx),     SCMP_SYS(lseek),
    SCMP_SYS(munmap),      SCMP_SYS(mremap),   SCMP_SYS(brk),       SCMP_SYS(madvise),    SCMP_SYS(futex),
    SCMP_SYS(getrusage),   SCMP_SYS(clock_gettime), SCMP_SYS(gettimeofday), SCMP_SYS(getpid), SCMP_SYS(gettid),
    SCMP_SYS(tgkill),      SCMP_SYS(rt_sigreturn), SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigaction),
    SCMP_SYS(sigaltstack), SCMP_SYS(exit),     SCMP_SYS(exit_group), SCMP_SYS(sched_yield), SCMP_SYS(fcntl),
    SCMP_SYS(getrandom),
};

// What reading files under a folder adds: opening them for reading, listing and looking up.
const int FOLDER_READING[] = {
    SCMP_SYS(getdents64), SCMP_SYS(stat), SCMP_SYS(lstat), SCMP_SYS(access), SCMP_SYS(faccessat),
    SCMP_SYS(faccessat2), SCMP_SYS(readlink), SCMP_SYS(readlinkat), SCMP_SYS(getcwd),
};

// A sanitizer's run-time reads the process's maps and writes its report when it finds a fault:
// a build with one lets every other call fail instead of ending the process, and opens files for
// reading anywhere.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif

// Limits the file system to reading the folder (or to nothing, for an empty one); nothing can be
// written, made or removed. Empty on success or where the kernel has no Landlock.
std::string restrictFileSystem(const std::string& folder)
{
    const int version = landlockVersion();
    if (version <= 0)
        return {};
    landlock_ruleset_attr ruleset{};
    ruleset.handled_access_fs = FS_RIGHTS_V1 | (version >= 2 ? FS_REFER : 0) | (version >= 3 ? FS_TRUNCATE : 0);
    const FileDescriptor rules(static_cast<int>(syscall(SYS_landlock_create_ruleset, &ruleset, sizeof ruleset, 0)));
    if (!rules.valid())
        return std::string("cannot make a Landlock ruleset: ") + std::strerror(errno);
    if (!folder.empty()) {
        const FileDescriptor beneath(open(folder.c_str(), O_PATH | O_CLOEXEC));
        if (!beneath.valid())
            return "cannot open the folder " + folder + ": " + std::strerror(errno);
        landlock_path_beneath_attr rule{};
        rule.allowed_access = FS_READ;
        rule.parent_fd = beneath.get();
        if (syscall(SYS_landlock_add_rule, rules.get(), LANDLOCK_RULE_PATH_BENEATH, &rule, 0) != 0)
            return std::string("cannot add the Landlock rule: ") + std::strerror(errno);
    }
    if (syscall(SYS_landlock_restrict_self, rules.get(), 0) != 0)
        return std::string("cannot enter the Landlock ruleset: ") + std::strerror(errno);
    return {};
}

// The system-call filter, loaded into the kernel; empty on success.
std::string filterSystemCalls(bool readsFolder)
{
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ERRNO(EPERM));
    if (filter == nullptr)
        return "cannot make the system-call filter";
    bool good = true;
    // A rule whose action is the default one is refused by the library: a sanitized build, whose
    // forbidden calls fail as the rest do, adds none for them.
    if (!SANITIZED)
        for (int call : KILLING)
            good = good && seccomp_rule_add(filter, SCMP_ACT_KILL_PROCESS, call, 0) == 0;
    for (int call : ALLOWED)
        good = good && seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) == 0;
    // Memory may be mapped and protected, never made executable: no code arrives after start-up.
    good = good && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(mmap), 1, SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)) == 0;
    good = good && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(mprotect), 1, SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)) == 0;
    // A terminal is asked about by the C library's streams; the answer is that there is none.
    good = good && seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOTTY), SCMP_SYS(ioctl), 0) == 0;
    if (readsFolder || SANITIZED) {
        for (int call : FOLDER_READING)
            good = good && seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) == 0;
        // Opened for reading only: neither written, made nor cut short.
        constexpr scmp_datum_t WRITING = O_ACCMODE | O_CREAT | O_TRUNC | O_TMPFILE;
        good = good && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(openat), 1, SCMP_A2(SCMP_CMP_MASKED_EQ, WRITING, O_RDONLY)) == 0;
        good = good && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(open), 1, SCMP_A1(SCMP_CMP_MASKED_EQ, WRITING, O_RDONLY)) == 0;
    } else {
        good = good && seccomp_rule_add(filter, SCMP_ACT_KILL_PROCESS, SCMP_SYS(openat), 0) == 0;
        good = good && seccomp_rule_add(filter, SCMP_ACT_KILL_PROCESS, SCMP_SYS(open), 0) == 0;
    }
    good = good && seccomp_load(filter) == 0;
    seccomp_release(filter);
    return good ? std::string() : "cannot load the system-call filter";
}
} // namespace

int landlockVersion()
{
    const long version = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    return version > 0 ? static_cast<int>(version) : 0;
}

std::string enterSandbox(const SandboxRules& rules)
{
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return std::string("cannot drop the right to new privileges: ") + std::strerror(errno);
    std::string problem = restrictFileSystem(SANITIZED ? std::string("/") : rules.readableFolder);
    if (problem.empty())
        problem = filterSystemCalls(!rules.readableFolder.empty());
    return problem;
}
