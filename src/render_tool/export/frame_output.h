// Where the frames of a sequence go: a numbered PNG file each, or the input of the encoder.
#pragma once

#include "render_tool/export/sequence_plan.h"

#include <memory>
#include <string>
#include <vector>

// How a sequence stopped before its end, if it did.
enum class Stop {
    None,        // every frame was drawn and handed over
    Failed,      // a frame could not be written
    Interrupted, // a SIGINT or SIGTERM arrived
};

// One kind of output. Frames come in order, as rows of RGB bytes, bottom row first.
class FrameOutput {
public:
    virtual ~FrameOutput() = default;

    // Gets the output ready before the first frame; false with the reason in problem.
    virtual bool open(std::string& problem) = 0;

    // Writes frame index; false with the reason in problem.
    virtual bool write(int index, const std::vector<unsigned char>& rgb, std::string& problem) = 0;

    // Ends the output once written of total frames went out and the run stopped as stop says,
    // with problem the reason of a failure; returns the exit status and the closing message.
    virtual int close(int written, int total, Stop stop, const std::string& problem, std::string& message) = 0;
};

// The sizes and rate every output is made with.
struct FrameFormat {
    int width = 0;
    int height = 0;
    double framesPerSecond = 30.0;
    int firstFrame = 0; // the number in the whole sequence of the first frame written
};

// A PNG file per frame, named by the counter.
std::unique_ptr<FrameOutput> makePngSequence(const FrameCounter& counter, const std::string& pattern,
                                             const FrameFormat& format);

// A video at path, made by ffmpeg under a partial name and renamed once it is whole.
std::unique_ptr<FrameOutput> makeVideo(const VideoFormat& video, const std::string& path, const FrameFormat& format);
