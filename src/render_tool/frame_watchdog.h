// A watch over the frames of tesmorel-render: a frame past the frame limit ends the process, since
// the GL cannot be asked to stop a frame it has begun.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class FrameWatchdog {
public:
    // Starts the watching thread for frames of at most this many seconds.
    explicit FrameWatchdog(double limitSeconds);
    // Stops the thread; a frame still armed is no longer watched.
    ~FrameWatchdog();
    FrameWatchdog(const FrameWatchdog&) = delete;
    FrameWatchdog& operator=(const FrameWatchdog&) = delete;

    // A frame starts: unless disarm() comes within the limit, the line goes to standard error and
    // the process ends at once with exit status 1.
    void arm(const std::string& line);
    // The frame has finished in time.
    void disarm();

private:
    void watch();

    std::chrono::duration<double> limit_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool armed_ = false;
    bool stopping_ = false;
    std::chrono::steady_clock::time_point deadline_;
    std::string line_;
    std::thread thread_;
};
