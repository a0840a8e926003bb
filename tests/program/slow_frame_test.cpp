// A shader too slow to draw: the viewer answers keys, F5 and saves while the GL draws its frame,
// says that the frame outlasted the limit, and draws the last good build, the object without a
// program, or the fix saved meanwhile once the GL is done.
#include "console_text.h"
#include "help_text.h"
#include "viewer_test.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {
constexpr const char* FLAT_FRAGMENT = "shaders/flat.fs";
constexpr const char* SLOW_PAIR = "slow";
// A limit that every frame of the slow shader outlasts, however fast the machine.
constexpr const char* SHORT_LIMIT = "0.5";

// A frame of the slow shader over a small square ends after seconds; over the whole window only
// after minutes. These waits are for a freeze, not a measure of speed.
constexpr double SLOW_FRAME_WAIT = 90.0;

// A fragment stage whose loop never ends, for the pixels of a square of the given side about the
// window's middle (every pixel when the side is 0); Mesa's software rasteriser stops such a loop
// only after tens of thousands of turns, which over a square of 200 pixels takes seconds even on a
// quiet machine. The colour, blue, tells its frame from the others.
std::string slowFragmentShader(int side)
{
    const std::string inSquare = side == 0 ? "true"
        : "max(abs(gl_FragCoord.x - 320.0), abs(gl_FragCoord.y - 240.0)) < " + std::to_string(side / 2) + ".0";
    return "uniform float Time;\n"
           "void main()\n"
           "{\n"
           "    float v = Time;\n"
           "    if (" + inSquare + ") {\n"
           "        for (;;) {\n"
           "            v = fract(v * 1.37 + sin(v + Time));\n"
           "            if (v < -1.0)\n"
           "                break;\n"
           "        }\n"
           "    }\n"
           "    gl_FragColor = vec4(0.0, 0.0, 0.5 + 0.5 * fract(v), 1.0);\n"
           "}\n";
}

// The line printed once the GL has finished a frame that outlasted the limit.
std::string slowLine(const std::string& pair, const std::string& drawn)
{
    return std::string("Frame took longer than ") + SHORT_LIMIT + " s: shaders/" + pair
        + " is too slow to draw at this size; " + drawn;
}

bool showsGreenObject(const Image& image)
{
    return findRegion(image, isFlatRed).count == 0 && findRegion(image, isFlatGreen).count > 0;
}

bool showsRedObject(const Image& image)
{
    return findRegion(image, isFlatGreen).count == 0 && findRegion(image, isFlatRed).count > 0;
}

// The slow shader's blue: no red or green in it.
bool isSlowBlue(Rgb pixel)
{
    return pixel.b > 100 && pixel.r < 20 && pixel.g < 20;
}

// A frame drawn (the light's marker shows in every one) without the slow shader's blue: the
// object in this scene's fixed-function light is dim.
bool showsFrameWithoutSlowBlue(const Image& image)
{
    return findRegion(image, isMarkerWhite).count > 0 && findRegion(image, isSlowBlue).count == 0;
}

// The number of times a line was printed.
std::size_t timesPrinted(const std::vector<std::string>& lines, const std::string& line)
{
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

using SlowFrameTest = ViewerTest;

// A slow save of a pair that drew: the line once the frame ends, the red object of the last good
// build again, and a fix saved after it drawn green.
TEST_F(SlowFrameTest, FallsBackToTheLastGoodBuildThenDrawsTheFix)
{
    ASSERT_NO_FATAL_FAILURE(startViewer({"--watch", "--frame-limit", SHORT_LIMIT, FLAT_SHADER}));
    ASSERT_TRUE(waitForPicture(showsRedObject));
    ASSERT_TRUE(waitForOutputLines(HELP_LINE_COUNT + CLEAN_REPORT.size()));
    // Past the watch's start and its first look at the files.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));

    ASSERT_TRUE(scratch_.write(FLAT_FRAGMENT, slowFragmentShader(200)));
    const std::string line = slowLine(FLAT_SHADER, "drawing the last good build");
    ASSERT_TRUE(waitForOutput([&](const std::vector<std::string>& lines) { return timesPrinted(lines, line) == 1; },
                              SLOW_FRAME_WAIT))
        << viewer_->standardOutput();
    ASSERT_TRUE(waitForPicture(showsRedObject)) << "the last good build is not drawn";
    keepShot(lastShot_, "fallen-back");

    ASSERT_TRUE(scratch_.write(FLAT_FRAGMENT, flatFragmentShader(FLAT_GREEN)));
    ASSERT_TRUE(waitForPicture(showsGreenObject, SLOW_FRAME_WAIT)) << viewer_->standardOutput();
    keepShot(lastShot_, "fixed");

    // Three clean builds (the first, the slow one, the fix) and the one line, in that order.
    std::vector<std::string> expected = CLEAN_REPORT;
    expected.insert(expected.end(), CLEAN_REPORT.begin(), CLEAN_REPORT.end());
    expected.push_back(line);
    expected.insert(expected.end(), CLEAN_REPORT.begin(), CLEAN_REPORT.end());
    const std::vector<std::string> lines = viewer_->outputLines();
    EXPECT_EQ(std::vector<std::string>(lines.begin() + HELP_LINE_COUNT, lines.end()), expected);
    EXPECT_TRUE(viewer_->running()) << viewer_->exitDescription();
}

// A slow pair from the start: with no good build, the object is drawn without a program.
TEST_F(SlowFrameTest, DrawsTheObjectWithoutAProgramWhenNoBuildDrew)
{
    ASSERT_TRUE(scratch_.write("shaders/slow.vs", flatVertexShader()));
    ASSERT_TRUE(scratch_.write("shaders/slow.fs", slowFragmentShader(200)));
    ASSERT_NO_FATAL_FAILURE(launchViewer({"--frame-limit", SHORT_LIMIT, SLOW_PAIR}));
    const std::string line = slowLine(SLOW_PAIR, "drawing the object without it");
    ASSERT_TRUE(waitForOutput([&](const std::vector<std::string>& lines) { return timesPrinted(lines, line) == 1; },
                              SLOW_FRAME_WAIT))
        << viewer_->standardOutput();
    ASSERT_TRUE(waitForPicture(showsFrameWithoutSlowBlue)) << "the object without a program is not drawn";
    keepShot(lastShot_, "without-program");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(timesPrinted(viewer_->outputLines(), line), 1u) << "the line was said again";
    EXPECT_TRUE(viewer_->running()) << viewer_->exitDescription();
}

// While a frame of minutes is drawn, a save and F5 are built at once and q ends the viewer.
TEST_F(SlowFrameTest, AnswersSavesF5AndQuitWhileTheGlDraws)
{
    ASSERT_TRUE(scratch_.write("shaders/slow.vs", flatVertexShader()));
    ASSERT_TRUE(scratch_.write("shaders/slow.fs", slowFragmentShader(0)));
    ASSERT_NO_FATAL_FAILURE(launchViewer({"--watch", SLOW_PAIR}));
    ASSERT_TRUE(waitForOutputLines(HELP_LINE_COUNT + CLEAN_REPORT.size())) << viewer_->standardOutput();
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));

    ASSERT_TRUE(scratch_.write("shaders/slow.fs", flatFragmentShader(FLAT_GREEN)));
    ASSERT_TRUE(waitForOutputLines(HELP_LINE_COUNT + 2 * CLEAN_REPORT.size())) << "the save was not built";
    ASSERT_NO_FATAL_FAILURE(pressKeys({"F5"}));
    ASSERT_TRUE(waitForOutputLines(HELP_LINE_COUNT + 3 * CLEAN_REPORT.size())) << "F5 was not answered";
    const std::string output = viewer_->standardOutput();

    ASSERT_NO_FATAL_FAILURE(pressKeys({"q"}));
    const std::optional<int> status = viewer_->waitForExit(WAIT_SECONDS);
    ASSERT_TRUE(status.has_value()) << "q was not answered: the viewer " << viewer_->exitDescription();
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(viewer_->standardOutput(), output);
}
} // namespace
