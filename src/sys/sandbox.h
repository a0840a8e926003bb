// The sandbox a decoding helper enters before it reads untrusted bytes: no new privileges, the
// file system narrowed by Landlock, and a list of the system calls decoding needs.
#pragma once

#include <string>

// What a helper may still do in its sandbox.
struct SandboxRules {
    // The folder whose files (and those of its subfolders) may be opened for reading; empty: no
    // file may be opened at all. Nothing may ever be written but the descriptors already open.
    std::string readableFolder;
};

// Enters the sandbox for the rest of the process's life. Sockets, exec, ptrace and new processes
// end the process with SIGSYS; other system calls not on the list fail with EPERM; files open
// for reading only, and only under readableFolder where the kernel has Landlock (without it the
// system-call list alone holds). Empty on success, else why the sandbox could not be entered (the
// helper must not go on then).
std::string enterSandbox(const SandboxRules& rules);

// The Landlock ABI version the kernel offers, 0 when it has none (not built in, or not enabled).
int landlockVersion();
