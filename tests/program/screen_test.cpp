// Fragment-only shaders in the running viewer: a left drag that sets iMouse and leaves the camera
// be, a clock in seconds and a count of drawn frames, a saved fragment file rebuilt by --watch,
// and --screen with --model refused in a line.
#include "viewer_test.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace {
// Levels per channel that the rasteriser's rounding may move a pixel.
constexpr int PIXEL_TOLERANCE = 3;

// Shadertoy's form: where the left button is, over the drawing area, in red and green; blue half
// lit while the camera has not turned from its start (yaw 0 puts it on the Z axis), full once it has.
constexpr const char* MOUSE_SHADER = R"(void mainImage(out vec4 fragColor, in vec2 fragCoord)
{
    float turned = abs(cameraPosition.x) > 0.01 ? 1.0 : 0.5;
    fragColor = vec4(iMouse.xy / iResolution.xy, turned, 1.0);
}
)";

// The Book of Shaders' form: the time in red, a sixteenth of it a level up to 1, and the count of
// drawn frames in blue, modulo 256.
constexpr const char* CLOCK_SHADER = R"(precision mediump float;
uniform float u_time;
uniform int u_frame;
void main()
{
    gl_FragColor = vec4(fract(u_time / 16.0), 0.5, mod(float(u_frame), 256.0) / 255.0, 1.0);
}
)";

// One colour that fills the whole picture.
std::string fill(const char* colour)
{
    return std::string("void mainImage(out vec4 fragColor, in vec2 fragCoord)\n{\n    fragColor = vec4(") + colour
        + ", 1.0);\n}\n";
}

bool near(int a, int b, int tolerance = PIXEL_TOLERANCE)
{
    return std::abs(a - b) <= tolerance;
}

// The pixel in the middle of a picture.
Rgb middle(const Image& image)
{
    return image.at(image.width / 2, image.height / 2);
}

using ScreenViewerTest = ViewerTest;

// A left drag from (100, 100) to (420, 300) of the window: iMouse's xy stays where the button came
// up, 420 and 480 - 300 pixels from the bottom left, and the camera has not turned.
TEST_F(ScreenViewerTest, LeftDragSetsTheMouseAndLeavesTheCamera)
{
    ASSERT_TRUE(scratch_.write("mouse.glsl", MOUSE_SHADER));
    ASSERT_NO_FATAL_FAILURE(startViewer({"mouse.glsl"}));
    const std::string window = windowId();
    ASSERT_NO_FATAL_FAILURE(input({"mousemove", "--window", window, "100", "100", "mousedown", "1", "mousemove",
                                   "--window", window, "260", "200", "mousemove", "--window", window, "420", "300",
                                   "mouseup", "1"}));
    const int red = static_cast<int>(std::lround(420.0 / START_WIDTH * 255.0));
    const int green = static_cast<int>(std::lround((START_HEIGHT - 300.0) / START_HEIGHT * 255.0));
    EXPECT_TRUE(waitForPicture([&](const Image& image) {
        const Rgb at = middle(image);
        return near(at.r, red) && near(at.g, green) && near(at.b, 128);
    })) << "middle " << int(middle(lastShot_).r) << "," << int(middle(lastShot_).g) << ","
        << int(middle(lastShot_).b) << ", not " << red << "," << green << ",128";
    keepShot(lastShot_, "screen_after_drag");
}

// The clock moves in seconds and the frames are counted while the viewer draws: two pictures
// taken two seconds apart differ by that time in red, and by frames drawn in blue.
TEST_F(ScreenViewerTest, ClockRunsInSecondsAndFramesAreCounted)
{
    ASSERT_TRUE(scratch_.write("clock.frag", CLOCK_SHADER));
    ASSERT_NO_FATAL_FAILURE(startViewer({"clock.frag"}));
    const auto firstAt = std::chrono::steady_clock::now();
    const Rgb first = middle(shot());
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - firstAt).count();
    const Rgb second = middle(shot());

    // Red grows by 255 every 16 s, wrapping at 256; a picture may lag its shot by a frame or so.
    const int grown = (int(second.r) - int(first.r) + 256) % 256;
    const int expected = static_cast<int>(std::lround(seconds / 16.0 * 255.0));
    EXPECT_TRUE(near(grown, expected, 10)) << "red grew by " << grown << " in " << seconds << " s, not " << expected;
    EXPECT_NE(first.b, second.b) << "no frame was counted in " << seconds << " s";
}

// --watch rebuilds a fragment file given as the argument when it is saved, with the built-in
// vertex shader again.
TEST_F(ScreenViewerTest, WatchRebuildsTheSavedFragmentFile)
{
    ASSERT_TRUE(scratch_.write("sea.glsl", fill("1.0, 0.0, 0.0")));
    ASSERT_NO_FATAL_FAILURE(startViewer({"--watch", "sea.glsl"}));
    ASSERT_TRUE(waitForPicture([](const Image& image) { return isFlatRed(middle(image)); }));
    ASSERT_TRUE(scratch_.write("sea.glsl", fill("0.0, 1.0, 0.0")));
    EXPECT_TRUE(waitForPicture([](const Image& image) { return isFlatGreen(middle(image)); }))
        << viewer_->standardOutput();
    const std::vector<std::string> lines = viewer_->outputLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Vertex shader Ok (built in)"), 2) << joinLines(lines);
}

// --screen with --model: the viewer says it cannot draw both and draws the screen.
TEST_F(ScreenViewerTest, ScreenWithModelIsSaidInALine)
{
    ASSERT_TRUE(scratch_.write("sea.glsl", fill("1.0, 0.0, 0.0")));
    ASSERT_NO_FATAL_FAILURE(startViewer({"--screen", "--model", "missing.obj", "sea.glsl"}));
    EXPECT_TRUE(waitForOutput([](const std::vector<std::string>& lines) {
        return std::count(lines.begin(), lines.end(),
                          "--screen cannot go with --model: the screen's rectangle is drawn instead of objects")
            == 1;
    })) << viewer_->standardOutput();
    EXPECT_TRUE(isFlatRed(shot().at(5, 5))) << "the corner is not the screen's";
}
} // namespace
