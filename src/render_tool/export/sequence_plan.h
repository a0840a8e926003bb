// The pure part of a frame sequence: what the output name asks for, the name of each frame file,
// the encoder's command line, the frames a run draws, and the scene of each frame. Free of GL, so its tests need none.
#pragma once

#include <optional>
#include <string>
#include <vector>

// A video container the ffmpeg program makes, found by the output name's extension.
struct VideoFormat {
    const char* extension;                  // ".mp4", lower case
    const char* container;                  // ffmpeg's name of the container, given with -f
    std::vector<const char*> encoding;      // the codec, pixel format and filter arguments
    bool evenSidesOnly;                     // true when the pixel format halves both sides
    bool takesYuv420;                       // frames go in as BT.601 limited-range 4:2:0 planes, not RGB
};

// Every video the renderer writes, by extension.
const std::vector<VideoFormat>& videoFormats();

// A frame-file name with a printf-style decimal counter, taken apart.
struct FrameCounter {
    std::string prefix;
    std::string suffix;
    int width = 0;         // the least number of characters the number takes
    bool zeroPadded = false;
};

// What one -o name asks for.
struct OutputPlan {
    enum Kind {
        Picture,     // one PNG, as without --frames
        PngSequence, // one PNG per frame, numbered by the counter
        Video,       // one video through ffmpeg
    } kind = Picture;
    FrameCounter counter;               // for PngSequence
    const VideoFormat* video = nullptr; // for Video
};

// Reads an -o name: a counter (%d with an optional 0 flag and width, %% for a percent sign) in a
// name ending in .png gives a sequence, a video extension a video, anything else a picture; a
// reason in problem when the name cannot be used, such as a counter of another form.
std::optional<OutputPlan> planOutput(const std::string& path, std::string& problem);

// The file name of frame number index, as printf would write it with the counter.
std::string frameFileName(const FrameCounter& counter, int index);

// The folder a path's file is made in ("." when the path has none).
std::string outputFolder(const std::string& path);

// The name the video has while it is being made: the stem, ".partial", then the extension.
std::string partialVideoName(const std::string& path);

// A rate as the encoder's command line takes it: the shortest decimal text that reads back the same.
std::string rateText(double framesPerSecond);

// The ffmpeg command that reads raw frames, top row first, on its standard input (4:2:0 planes,
// tagged BT.601 limited range, for a format that takes them; RGB otherwise) and writes the video
// to outputPath.
std::vector<std::string> encoderCommand(const VideoFormat& format, int width, int height,
                                        double framesPerSecond, const std::string& outputPath);

// Where a sequence starts and how it moves: the time, its step, the two yaws and their turns.
struct SequenceMotion {
    double time = 0.0;
    double timeStep = 0.01;
    double cameraYaw = 0.0;
    double cameraTurn = 0.0; // degrees over the whole sequence
    double lightYaw = 0.0;
    double lightTurn = 0.0;
    int frameCount = 1;
};

// What changes from one frame to the next.
struct FrameScene {
    float time = 0.0f; // rounded to the uniform's single precision once, from the exact sum
    double cameraYaw = 0.0;
    double lightYaw = 0.0;
};

// The scene of frame index: the time start + index x step, and each yaw turned by index/count of
// its turn and brought into [0, 360), so that a turn of 360 brings frame count back to frame 0.
FrameScene frameScene(const SequenceMotion& motion, int index);

// The frames one run draws, numbered from 0 in the whole sequence, both ends included.
struct FrameSpan {
    int first = 0;
    int last = 0;

    int count() const { return last - first + 1; }
};

// The frames a run of a frameCount-frame sequence draws: every one when rangeText is empty, else
// the range FIRST-LAST it gives (two frame numbers, as --frame-range takes them); a reason in
// problem for a range that is malformed, reversed or reaches past the sequence's last frame.
std::optional<FrameSpan> planFrames(const std::string& rangeText, int frameCount, std::string& problem);
