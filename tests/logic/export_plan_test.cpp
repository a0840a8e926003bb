// The pure part of frame sequences: what an -o name asks for, the frame-file names, the encoder's
// command line, the frames a range draws, each frame's time and turns, and when the progress line
// shows.
#include "render_tool/export/progress.h"
#include "render_tool/export/sequence_plan.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// An -o name and what it must give: the kind, and for a sequence the files of frames 0 and 12.
struct NameCase {
    const char* path;
    OutputPlan::Kind kind;
    const char* frame0;
    const char* frame12;
};

TEST(ExportPlan, NamesGiveTheirOutputs)
{
    const NameCase cases[] = {
        {"out.png", OutputPlan::Picture, "", ""},
        {"100%%.png", OutputPlan::Picture, "", ""},
        {"frames/shot_%04d.png", OutputPlan::PngSequence, "frames/shot_0000.png", "frames/shot_0012.png"},
        {"%d.PNG", OutputPlan::PngSequence, "0.PNG", "12.PNG"},
        {"a%3d.png", OutputPlan::PngSequence, "a  0.png", "a 12.png"},
        {"50%%_%02d.png", OutputPlan::PngSequence, "50%_00.png", "50%_12.png"},
        {"/tmp/x/clip.mp4", OutputPlan::Video, "", ""},
        {"clip.WebM", OutputPlan::Video, "", ""},
        {"loop.gif", OutputPlan::Video, "", ""},
        {"clip.mp4.png", OutputPlan::Picture, "", ""},
    };
    for (const NameCase& entry : cases) {
        SCOPED_TRACE(entry.path);
        std::string problem;
        const std::optional<OutputPlan> plan = planOutput(entry.path, problem);
        ASSERT_TRUE(plan.has_value()) << problem;
        EXPECT_EQ(plan->kind, entry.kind);
        if (entry.kind == OutputPlan::PngSequence) {
            EXPECT_EQ(frameFileName(plan->counter, 0), entry.frame0);
            EXPECT_EQ(frameFileName(plan->counter, 12), entry.frame12);
        }
    }
}

TEST(ExportPlan, VideoNamesPickTheirContainer)
{
    std::string problem;
    EXPECT_STREQ(planOutput("a.mp4", problem)->video->container, "mp4");
    EXPECT_STREQ(planOutput("a.WEBM", problem)->video->container, "webm");
    EXPECT_STREQ(planOutput("d/a.gif", problem)->video->container, "gif");
}

TEST(ExportPlan, NamesThatCannotBeUsedAreRefused)
{
    const std::pair<const char*, const char*> cases[] = {
        {"shot_%s.png", "the counter in 'shot_%s.png' must be %d"},
        {"shot_%04x.png", "the counter in 'shot_%04x.png' must be %d"},
        {"shot_%-4d.png", "must be %d"},
        {"shot_%99d.png", "must be %d"},
        {"shot_%", "must be %d"},
        {"%d_%d.png", "'%d_%d.png' has more than one counter"},
        {"shot_%04d.jpg", "a numbered sequence is written as PNG files: end 'shot_%04d.jpg' in .png"},
        {"clip_%d.mp4", "end 'clip_%d.mp4' in .png"},
        {"run%d/shot.png", "a counter may stand only in the file name"},
    };
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path);
        std::string problem;
        EXPECT_FALSE(planOutput(path, problem).has_value());
        EXPECT_NE(problem.find(reason), std::string::npos) << problem;
    }
}

TEST(ExportPlan, FoldersAndPartialNames)
{
    EXPECT_EQ(outputFolder("clip.mp4"), ".");
    EXPECT_EQ(outputFolder("/clip.mp4"), "/");
    EXPECT_EQ(outputFolder("a/b/clip.mp4"), "a/b");
    EXPECT_EQ(partialVideoName("out/clip.mp4"), "out/clip.partial.mp4");
    EXPECT_EQ(partialVideoName("v1.2/clip"), "v1.2/clip.partial");
}

// The encoder reads raw RGB of the frame's size at the asked rate from its input and writes the
// container named outright to the path, which no name can turn into an option or a protocol. An
// MP4 or WebM takes the GL's 4:2:0 planes, tagged with their matrix and range; a GIF takes RGB.
TEST(ExportPlan, EncoderCommandDescribesTheFrames)
{
    std::string problem;
    const VideoFormat& mp4 = *planOutput("a.mp4", problem)->video;
    const std::vector<std::string> command = encoderCommand(mp4, 320, 240, 23.976, "-odd:name.partial.mp4");
    auto after = [&command](const std::string& flag) {
        const auto at = std::find(command.begin(), command.end(), flag);
        return at == command.end() || at + 1 == command.end() ? std::string("(none)") : *(at + 1);
    };
    EXPECT_EQ(command.front(), "ffmpeg");
    EXPECT_EQ(after("-pix_fmt"), "yuv420p");
    EXPECT_EQ(after("-color_range"), "tv");
    EXPECT_EQ(after("-colorspace"), "bt470bg");
    EXPECT_LT(std::find(command.begin(), command.end(), "-colorspace") - command.begin(),
              std::find(command.begin(), command.end(), "-i") - command.begin()); // said of the input
    EXPECT_EQ(after("-video_size"), "320x240");
    EXPECT_EQ(after("-framerate"), "23.976");
    EXPECT_EQ(after("-i"), "pipe:0");
    EXPECT_EQ(after("-c:v"), "libx264");
    EXPECT_EQ(after("-f"), "rawvideo"); // the first -f is the input's
    EXPECT_EQ(command[command.size() - 3], "mp4");
    EXPECT_EQ(command.back(), "file:-odd:name.partial.mp4");
    EXPECT_EQ(rateText(30.0), "30");
    EXPECT_EQ(rateText(0.1), "0.1");

    const std::vector<std::string> gif = encoderCommand(*planOutput("a.gif", problem)->video, 320, 240, 25, "a.gif");
    EXPECT_EQ(*(std::find(gif.begin(), gif.end(), "-pix_fmt") + 1), "rgb24");
    EXPECT_EQ(std::find(gif.begin(), gif.end(), "-colorspace"), gif.end());
}

TEST(ExportPlan, EveryFrameHasItsTimeAndTurn)
{
    SequenceMotion motion;
    motion.time = 2.0;
    motion.timeStep = 0.01;
    motion.cameraYaw = 30.0;
    motion.cameraTurn = 360.0;
    motion.lightYaw = 0.0;
    motion.lightTurn = -90.0;
    motion.frameCount = 8;

    EXPECT_EQ(frameScene(motion, 0).time, 2.0f);
    EXPECT_EQ(frameScene(motion, 0).cameraYaw, 30.0);
    EXPECT_EQ(frameScene(motion, 2).cameraYaw, 120.0);
    EXPECT_EQ(frameScene(motion, 4).lightYaw, 315.0);
    EXPECT_EQ(frameScene(motion, 7).cameraYaw, 345.0);
    // Frame count, one past the last, closes the turn on the very angle of frame 0.
    EXPECT_EQ(frameScene(motion, 8).cameraYaw, 30.0);
    motion.cameraYaw = -30.0;
    EXPECT_EQ(frameScene(motion, 0).cameraYaw, frameScene(motion, 8).cameraYaw);
    // The time is one rounding of the exact sum, not a float sum that drifts frame by frame.
    EXPECT_EQ(frameScene(motion, 7).time, static_cast<float>(2.0 + 7 * 0.01));
    float drifting = 2.0f;
    for (int i = 0; i < 1000; ++i)
        drifting = static_cast<float>(static_cast<double>(drifting) + 0.01);
    motion.frameCount = 2000;
    EXPECT_EQ(frameScene(motion, 1000).time, 12.0f);
    EXPECT_NE(drifting, 12.0f);
}

// A range picks frames of the whole sequence, both ends included; no range picks all of them.
TEST(ExportPlan, RangesPickFramesOfTheWholeSequence)
{
    struct RangeCase {
        const char* text;
        int frameCount;
        int first;
        int last;
    };
    const RangeCase cases[] = {
        {"", 1, 0, 0},
        {"", 120, 0, 119},
        {"0-0", 1, 0, 0},
        {"0-119", 120, 0, 119},
        {"40-79", 120, 40, 79},
        {"119-119", 120, 119, 119},
        {"007-010", 120, 7, 10},
    };
    for (const RangeCase& entry : cases) {
        SCOPED_TRACE(entry.text);
        std::string problem;
        const std::optional<FrameSpan> span = planFrames(entry.text, entry.frameCount, problem);
        ASSERT_TRUE(span.has_value()) << problem;
        EXPECT_EQ(span->first, entry.first);
        EXPECT_EQ(span->last, entry.last);
        EXPECT_EQ(span->count(), entry.last - entry.first + 1);
    }
}

TEST(ExportPlan, RangesThatPickNoFramesAreRefused)
{
    const std::pair<const char*, const char*> cases[] = {
        {"5", "--frame-range takes FIRST-LAST, two frame numbers counted from 0 such as 0-99, not '5'"},
        {"5-", "not '5-'"},
        {"-5", "not '-5'"},
        {"-1-5", "not '-1-5'"},
        {"1-2-3", "not '1-2-3'"},
        {"+1-3", "not '+1-3'"},
        {"1 -3", "not '1 -3'"},
        {"a-b", "not 'a-b'"},
        {"1.5-3", "not '1.5-3'"},
        {"1-99999999999", "not '1-99999999999'"},
        {"9-3", "--frame-range 9-3 is reversed: give the first frame first, as in 3-9"},
        {"100-120", "--frame-range 100-120 reaches past the sequence: --frames 120 has frames 0 to 119"},
        {"120-120", "reaches past the sequence"},
    };
    for (const auto& [text, reason] : cases) {
        SCOPED_TRACE(text);
        std::string problem;
        EXPECT_FALSE(planFrames(text, 120, problem).has_value());
        EXPECT_NE(problem.find(reason), std::string::npos) << problem;
    }
}

TEST(ExportProgress, QuietForAShortRunThenPaced)
{
    ProgressMeter plain(300, false);
    EXPECT_EQ(plain.afterFrame(50, 0.9), "");
    EXPECT_EQ(plain.afterFrame(60, 1.0), "frame 60/300, 60.0 frames/s, 4 s left\n");
    EXPECT_EQ(plain.afterFrame(70, 1.5), "");
    EXPECT_EQ(plain.afterFrame(120, 2.0), "frame 120/300, 60.0 frames/s, 3 s left\n");
    EXPECT_EQ(plain.finish(300, 5.0), "frame 300/300, 60.0 frames/s, 0 s left\n");

    ProgressMeter terminal(300, true);
    EXPECT_EQ(terminal.afterFrame(60, 1.0), "\rframe 60/300, 60.0 frames/s, 4 s left\033[K");
    EXPECT_EQ(terminal.afterFrame(61, 1.05), "");
    EXPECT_EQ(terminal.afterFrame(66, 1.1), "\rframe 66/300, 60.0 frames/s, 4 s left\033[K");
    EXPECT_EQ(terminal.finish(300, 5.0), "\rframe 300/300, 60.0 frames/s, 0 s left\033[K\n");

    ProgressMeter shortRun(10, true);
    EXPECT_EQ(shortRun.afterFrame(10, 0.5), "");
    EXPECT_EQ(shortRun.finish(10, 0.5), "");
}

} // namespace
