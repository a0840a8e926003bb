// A thread that writes the frames already drawn while the next ones are drawn.
#pragma once

#include "render_tool/export/frame_output.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Frames queued in order for one output, written on a thread of its own; the drawing waits only
// when the queue is full.
class FrameWriter {
public:
    explicit FrameWriter(FrameOutput& output);
    // Writes what is queued, then ends the thread.
    ~FrameWriter();
    FrameWriter(const FrameWriter&) = delete;
    FrameWriter& operator=(const FrameWriter&) = delete;

    // Queues the next frame, waiting while the queue is full; false once a write has failed, and
    // the frame is then dropped.
    bool push(std::vector<unsigned char> rgb);

    // Waits until every queued frame is written or a write failed, and ends the thread.
    void finish();

    // Frames written so far; once finish() returned, all that were.
    int written();
    // Why a write failed; empty while none did.
    std::string problem();

private:
    void run();

    FrameOutput& output_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<unsigned char>> queue_;
    int written_ = 0;
    bool failed_ = false;
    bool closing_ = false;
    std::string problem_;
    std::thread thread_;
};
