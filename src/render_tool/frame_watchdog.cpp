// The frame watchdog: one thread that sleeps until the armed frame's deadline.
#include "render_tool/frame_watchdog.h"

#include <unistd.h>

#include <cstdlib>

FrameWatchdog::FrameWatchdog(double limitSeconds) : limit_(limitSeconds), thread_([this] { watch(); }) {}

FrameWatchdog::~FrameWatchdog()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void FrameWatchdog::arm(const std::string& line)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        armed_ = true;
        line_ = line + "\n";
        deadline_ = std::chrono::steady_clock::now()
            + std::chrono::duration_cast<std::chrono::steady_clock::duration>(limit_);
    }
    changed_.notify_all();
}

void FrameWatchdog::disarm()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    armed_ = false;
}

// Waits for a frame to be armed, then for its deadline; a frame still armed then ends the process.
// Standard output is left as it is, its lines already flushed; _exit leaves the GL's threads, and
// the frame they draw, behind.
void FrameWatchdog::watch()
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        if (!armed_) {
            changed_.wait(lock);
            continue;
        }
        const auto deadline = deadline_;
        if (changed_.wait_until(lock, deadline) == std::cv_status::timeout && armed_ && !stopping_
            && deadline_ == deadline) {
            const ssize_t written = ::write(STDERR_FILENO, line_.data(), line_.size());
            (void)written; // the process ends either way
            ::_exit(EXIT_FAILURE);
        }
    }
}
