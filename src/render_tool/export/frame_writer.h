// Threads that encode and write the frames already drawn while the next ones are drawn.
#pragma once

#include "render_tool/export/frame_output.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Frames queued in order for one output: encoded on the output's encoder threads, several at once
// when it has them, and written strictly in order on a thread of its own; the drawing waits only
// when the queue is full.
class FrameWriter {
public:
    explicit FrameWriter(FrameOutput& output);
    // Writes what is queued, then ends the threads.
    ~FrameWriter();
    FrameWriter(const FrameWriter&) = delete;
    FrameWriter& operator=(const FrameWriter&) = delete;

    // Queues the next frame, waiting while the queue is full; false once an encoding or a write
    // has failed, and the frame is then dropped.
    bool push(std::vector<unsigned char> frame);

    // Waits until every queued frame is written or one failed, and ends the threads.
    void finish();

    // Frames written so far; once finish() returned, all that were.
    int written();
    // Why a frame failed; empty while none did.
    std::string problem();

private:
    // A frame on its way: waiting for an encoder thread, being encoded, or ready to be written.
    struct Slot {
        enum State { Waiting, Encoding, Ready } state = Waiting;
        int index = 0;
        std::vector<unsigned char> frame;
        bool encoded = true;
        std::string problem;
    };

    void encodeFrames();
    void writeFrames();

    FrameOutput& output_;
    const std::size_t depth_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // Frames in order; a slot keeps its place while an encoder works on it (a deque's elements
    // stay where they are as others are added at the back or taken from the front).
    std::deque<Slot> queue_;
    int pushed_ = 0;
    int written_ = 0;
    bool failed_ = false;
    bool closing_ = false;
    std::string problem_;
    std::vector<std::thread> encoders_;
    std::thread writer_;
};
