// Entering a helper's sandbox: PR_SET_NO_NEW_PRIVS, a Landlock ruleset, then a seccomp filter made
// with libseccomp; both made ready ahead of the entering where a fork server enters it in every child.
#include "sys/sandbox.h"

#include "sys/file_descriptor.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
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
    SCMP_SYS(vfork),   SCMP_SYS(process_vm_readv),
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

// What a sanitizer's run-time calls besides: it asks a new thread which processors it may run on,
// and tries whether memory can be read through a pipe before it prints it in a report.
const int SANITIZER_RUNTIME[] = {SCMP_SYS(sched_getaffinity), SCMP_SYS(pipe), SCMP_SYS(pipe2)};

// A sanitizer's run-time reads the process's maps and writes its report when it finds a fault:
// a build with one lets every other call fail instead of ending the process, and opens files for
// reading anywhere.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif

// The Landlock ruleset that limits the file system to reading the folder (or to nothing, for an
// empty one): nothing can be written, made or removed. Empty on success; the ruleset is left
// invalid where the kernel has no Landlock.
std::string makeRuleset(const std::string& folder, FileDescriptor& ruleset)
{
    const int version = landlockVersion();
    if (version <= 0)
        return {};
    landlock_ruleset_attr attributes{};
    attributes.handled_access_fs = FS_RIGHTS_V1 | (version >= 2 ? FS_REFER : 0) | (version >= 3 ? FS_TRUNCATE : 0);
    FileDescriptor rules(static_cast<int>(syscall(SYS_landlock_create_ruleset, &attributes, sizeof attributes, 0)));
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
    ruleset = std::move(rules);
    return {};
}

// The rules of the system-call filter, added to the libseccomp context; false when one was
// refused.
bool addFilterRules(scmp_filter_ctx filter, const SandboxRules& rules)
{
    const bool readsFolder = !rules.readableFolder.empty();
    bool good = true;
    // A rule whose action is the default one is refused by the library: a sanitized build, whose
    // forbidden calls fail as the rest do, adds none for them.
    if (!SANITIZED)
        for (int call : KILLING)
            good = good && seccomp_rule_add(filter, SCMP_ACT_KILL_PROCESS, call, 0) == 0;
    // A new process ends the helper; a thread of its own, where the rules let it have one, shares
    // its memory and its sandbox. clone3 passes its flags in memory the filter cannot read: it
    // fails as unknown, and the C library falls back on clone, whose flags the filter reads.
    if (rules.threads) {
        if (!SANITIZED)
            good = good && seccomp_rule_add(filter, SCMP_ACT_KILL_PROCESS, SCMP_SYS(clone), 1,
                                            SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, 0)) == 0;
        good = good && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(clone), 1,
                                        SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD)) == 0;
        good = good && seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) == 0;
        for (int call : {SCMP_SYS(set_robust_list), SCMP_SYS(rseq)})
            good = good && seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) == 0;
    } else if (!SANITIZED) {
        good = good && seccomp_rule_add(filter, SCMP_ACT_KILL_PROCESS, SCMP_SYS(clone), 0) == 0;
        good = good && seccomp_rule_add(filter, SCMP_ACT_KILL_PROCESS, SCMP_SYS(clone3), 0) == 0;
    }
    for (int call : ALLOWED)
        good = good && seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) == 0;
    if (SANITIZED)
        for (int call : SANITIZER_RUNTIME)
            good = good && seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) == 0;
    // Memory may be mapped and protected, never made executable: no code arrives after start-up.
    good = good && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(mmap), 1, SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)) == 0;
    good = good && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(mprotect), 1, SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)) == 0;
    // A terminal is asked about by the C library's streams; the answer is that there is none.
    good = good && seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOTTY), SCMP_SYS(ioctl), 0) == 0;
    if (readsFolder || SANITIZED) {
        for (int call : FOLDER_READING)
            good = good && seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) == 0;
        // Opened for reading only: neither written, made nor cut short. O_TMPFILE holds the bit of
        // O_DIRECTORY, which a folder opened to be listed carries: only its own bit is refused.
        constexpr scmp_datum_t WRITING = O_ACCMODE | O_CREAT | O_TRUNC | (O_TMPFILE & ~O_DIRECTORY);
        good = good && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(openat), 1, SCMP_A2(SCMP_CMP_MASKED_EQ, WRITING, O_RDONLY)) == 0;
        good = good && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(open), 1, SCMP_A1(SCMP_CMP_MASKED_EQ, WRITING, O_RDONLY)) == 0;
    } else {
        good = good && seccomp_rule_add(filter, SCMP_ACT_KILL_PROCESS, SCMP_SYS(openat), 0) == 0;
        good = good && seccomp_rule_add(filter, SCMP_ACT_KILL_PROCESS, SCMP_SYS(open), 0) == 0;
    }
    return good;
}

// The system-call filter as the kernel's program, the very one libseccomp would load; empty on
// success. libseccomp writes it to a descriptor only, here one in memory.
std::string compileFilter(const SandboxRules& rules, std::vector<sock_filter>& program)
{
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ERRNO(EPERM));
    if (filter == nullptr)
        return "cannot make the system-call filter";
    // Calls looked up by a binary tree rather than one after another: the kernel runs the filter
    // over every call number when it installs it, and again on every call. The same rules either
    // way, so a library that cannot is only slower.
    seccomp_attr_set(filter, SCMP_FLTATR_CTL_OPTIMIZE, 2);
    bool good = addFilterRules(filter, rules);
    const FileDescriptor memory(memfd_create("system-call filter", MFD_CLOEXEC));
    good = good && memory.valid() && seccomp_export_bpf(filter, memory.get()) == 0;
    seccomp_release(filter);
    const off_t bytes = good ? lseek(memory.get(), 0, SEEK_CUR) : -1;
    if (bytes <= 0 || bytes % static_cast<off_t>(sizeof(sock_filter)) != 0)
        return "cannot make the system-call filter";
    program.resize(static_cast<std::size_t>(bytes) / sizeof(sock_filter));
    if (pread(memory.get(), program.data(), static_cast<std::size_t>(bytes), 0) != bytes)
        return "cannot read the system-call filter back";
    return {};
}
} // namespace

int landlockVersion()
{
    const long version = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    return version > 0 ? static_cast<int>(version) : 0;
}

PreparedSandbox::PreparedSandbox(const SandboxRules& rules)
{
    problem_ = makeRuleset(SANITIZED ? std::string("/") : rules.readableFolder, ruleset_);
    if (problem_.empty())
        problem_ = compileFilter(rules, filter_);
}

std::string PreparedSandbox::enter()
{
    if (!problem_.empty())
        return problem_;
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return std::string("cannot drop the right to new privileges: ") + std::strerror(errno);
    if (ruleset_.valid() && syscall(SYS_landlock_restrict_self, ruleset_.get(), 0) != 0)
        return std::string("cannot enter the Landlock ruleset: ") + std::strerror(errno);
    ruleset_.reset();
    sock_fprog program{};
    program.len = static_cast<unsigned short>(filter_.size());
    program.filter = filter_.data();
    if (syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) != 0)
        return std::string("cannot load the system-call filter: ") + std::strerror(errno);
    return {};
}

std::string enterSandbox(const SandboxRules& rules)
{
    PreparedSandbox sandbox(rules);
    return sandbox.enter();
}

std::uint32_t peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::uint32_t>(usage.ru_maxrss);
}
