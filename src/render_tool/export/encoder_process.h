// The ffmpeg program as a child process fed through a pipe: started, written to, closed and
// waited for, or ended, whichever way the export goes.
#pragma once

#include "sys/child_process.h"
#include "sys/file_descriptor.h"

#include <string>
#include <vector>

// True when a program of this name is an executable file in one of PATH's folders.
bool programInPath(const std::string& name);

// A child that reads its standard input from this process, in a process group of its own so
// that a Ctrl-C on the terminal reaches only the renderer, which then closes the child's input
// itself. Its standard error is kept in memory for the reason of a failure.
class EncoderProcess {
public:
    // Starts the command; started() tells whether it runs.
    explicit EncoderProcess(const std::vector<std::string>& command);
    // Ends a child still running with SIGKILL and reaps it.
    ~EncoderProcess();
    EncoderProcess(const EncoderProcess&) = delete;
    EncoderProcess& operator=(const EncoderProcess&) = delete;

    bool started() const { return child_.running(); }

    // Writes all the bytes to the child's input; false once the child no longer reads (it
    // failed or was killed) or the write fails otherwise.
    bool send(const unsigned char* bytes, std::size_t size);

    // Closes the child's input and waits for it to end; true when it exited with status 0.
    bool finish();

    // How the child ended or why it could not start, with the last line it wrote on its
    // standard error, once finish() has returned or started() is false.
    const std::string& problem() const { return problem_; }

private:
    void closeInput();
    std::string lastErrorLine() const;

    ChildProcess child_;
    FileDescriptor input_;
    FileDescriptor errors_;
    std::string problem_;
};
