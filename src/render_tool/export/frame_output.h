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

// The bytes of a frame as an output takes them.
enum class FrameLayout {
    RgbBottomUp,     // rows of RGB bytes, bottom row first, as the GL stores a picture
    Yuv420TopDown,   // BT.601 limited-range planes Y, U, V, the top row first, chroma halved both ways
};

// One kind of output. Frames come in order, in the output's layout.
class FrameOutput {
public:
    virtual ~FrameOutput() = default;

    // The layout the frames must come in.
    virtual FrameLayout layout() const = 0;

    // Gets the output ready before the first frame; false with the reason in problem.
    virtual bool open(std::string& problem) = 0;

    // How many threads may encode frames at once before they are written; 0 when the output
    // writes frames as they come.
    virtual int encoderThreads() const { return 0; }

    // Turns frame index into what write() stores, in place; called on the encoder threads, for
    // several frames at once and in no set order. False with the reason in problem.
    virtual bool encode(int /*index*/, std::vector<unsigned char>& /*frame*/, std::string& /*problem*/)
    {
        return true;
    }

    // Writes frame index, encoded; false with the reason in problem.
    virtual bool write(int index, const std::vector<unsigned char>& frame, std::string& problem) = 0;

    // Ends the output once written of total frames went out and the run stopped as stop says,
    // with problem the reason of a failure; gives the closing message, and true when the output
    // is whole and kept.
    virtual bool close(int written, int total, Stop stop, const std::string& problem, std::string& message) = 0;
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
