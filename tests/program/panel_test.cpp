// --panel: F2 shows and hides it, closed the picture is the one without it; the pointer over it
// and the keys typed into it stay its own; F3 prints the shader's own values as options, kept
// across a rebuild and set on the program; a rebuild's frame cost is said; odd sizes survive; a
// pop-up beside the panel shows whole.
#include "console_text.h"
#include "help_text.h"
#include "viewer_test.h"

#include <algorithm>
#include <chrono>
#include <regex>
#include <thread>

namespace {
constexpr const char* PANEL = "--panel";
constexpr auto SETTLE_TIME = std::chrono::milliseconds(1200);

// Where the panel first stands, window pixels: its margin and width, and the bottom of the smallest
// panel (a line of build, no values, the frame cost's graph); it is as tall as its sections.
constexpr int PANEL_LEFT = 8;
constexpr int PANEL_TOP = 8;
constexpr int PANEL_RIGHT = 388;
constexpr int PANEL_BOTTOM = 206;
// The part of the window right of the panel.
constexpr int RIGHT_PART = 400;
// The bottom of the rows above the frame cost's graph with a value or none: they change only when
// something happens to the panel.
constexpr int ABOVE_GRAPH = 125;

// Whether two pictures differ in a column range.
bool differIn(const Image& a, const Image& b, int left, int right, int top = 0, int bottom = START_HEIGHT)
{
    if (a.width != b.width || a.height != b.height)
        return true;
    for (int y = top; y < std::min(bottom, a.height); ++y) {
        for (int x = left; x < std::min(right, a.width); ++x) {
            const Rgb p = a.at(x, y);
            const Rgb q = b.at(x, y);
            if (p.r != q.r || p.g != q.g || p.b != q.b)
                return true;
        }
    }
    return false;
}

bool differInPanel(const Image& a, const Image& b)
{
    return differIn(a, b, PANEL_LEFT, PANEL_RIGHT, PANEL_TOP, PANEL_BOTTOM);
}

bool differAboveGraph(const Image& a, const Image& b)
{
    return differIn(a, b, PANEL_LEFT, PANEL_RIGHT, PANEL_TOP, ABOVE_GRAPH);
}

// The --uniform lines printed from a given line on, sorted: the GL lists a program's uniforms in its
// own order, and a rebuild's frame cost line may come between them.
std::vector<std::string> sortedFrom(const std::vector<std::string>& lines, std::size_t from)
{
    std::vector<std::string> tail;
    for (std::size_t i = from; i < lines.size(); ++i) {
        if (lines[i].rfind("--uniform ", 0) == 0)
            tail.push_back(lines[i]);
    }
    std::sort(tail.begin(), tail.end());
    return tail;
}

// A pair whose colour is Tint scaled by Gain, reading its other uniforms too so that they stay active.
std::string knobsFragment(const std::string& gainDeclaration, const std::string& stepsType)
{
    return "#version 120\n" + gainDeclaration + "\nuniform vec3 Tint;\nuniform " + stepsType
        + " Steps;\nuniform bool Flip;\nuniform float Weights[2];\nuniform float Time;\n"
          "void main()\n{\n    float w = Weights[0] + Weights[1] + float(Steps) + (Flip ? 1.0 : 0.0) + Time;\n"
          "    gl_FragColor = vec4(Tint * Gain + vec3(step(1e30, w)), 1.0);\n}\n";
}

// Whether the object right of the panel holds the colour, within two levels.
bool middleIs(const Image& image, int r, int g, int b)
{
    const Rgb p = image.at(480, 300);
    return std::abs(p.r - r) <= 2 && std::abs(p.g - g) <= 2 && std::abs(p.b - b) <= 2;
}
} // namespace

using PanelTest = ViewerTest;

// Open, the panel changes its part of the picture; F2 closes it and the picture is, pixel for
// pixel, the one the viewer draws without --panel; F2 opens it again.
TEST_F(PanelTest, F2TogglesItAndClosedThePictureIsTheOneWithoutIt)
{
    ASSERT_NO_FATAL_FAILURE(startViewer({FLAT_SHADER}));
    std::this_thread::sleep_for(SETTLE_TIME);
    const Image plain = shot();
    viewer_.reset();

    ASSERT_NO_FATAL_FAILURE(startViewer({PANEL, FLAT_SHADER}));
    ASSERT_TRUE(waitForPicture([&](const Image& image) { return differInPanel(image, plain); }));
    keepShot(lastShot_, "open");
    ASSERT_NO_FATAL_FAILURE(pressKeys({"F2"}));
    EXPECT_TRUE(waitForPicture([&](const Image& image) { return samePicture(image, plain); }))
        << "closed, the picture is not the one without the panel";
    ASSERT_NO_FATAL_FAILURE(pressKeys({"F2"}));
    EXPECT_TRUE(waitForPicture([&](const Image& image) { return differInPanel(image, plain); }));
    EXPECT_EQ(viewer_->outputLines().size(), HELP_LINE_COUNT + CLEAN_REPORT.size()) << viewer_->standardOutput();
}

// A left drag over the panel, or from it out onto the picture, turns nothing; the same drag beside
// it orbits the camera.
TEST_F(PanelTest, ADragOverThePanelDoesNotOrbitTheCamera)
{
    ASSERT_NO_FATAL_FAILURE(startViewer({PANEL, FLAT_SHADER}));
    std::this_thread::sleep_for(SETTLE_TIME);
    const Image before = shot();
    const auto drag = [&](int x, int y) {
        input({"mousemove", "--window", windowId(), std::to_string(x), std::to_string(y), "mousedown", "1",
               "mousemove", "--window", windowId(), std::to_string(x + 100), std::to_string(y + 30), "mouseup", "1"});
    };
    // On the line that says there are no values, and along the panel.
    ASSERT_NO_FATAL_FAILURE(drag(150, 104));
    std::this_thread::sleep_for(SETTLE_TIME);
    const Image afterPanelDrag = shot();
    EXPECT_FALSE(differIn(before, afterPanelDrag, RIGHT_PART, START_WIDTH)) << "a drag over the panel moved the view";
    keepShot(afterPanelDrag, "after-panel-drag");
    // From the panel out onto the picture: the drag stays the panel's where it goes.
    ASSERT_NO_FATAL_FAILURE(input({"mousemove", "--window", windowId(), "150", "104", "mousedown", "1", "mousemove",
                                   "--window", windowId(), "330", "150", "mousemove", "--window", windowId(), "520",
                                   "260", "mouseup", "1"}));
    std::this_thread::sleep_for(SETTLE_TIME);
    EXPECT_FALSE(differIn(before, shot(), RIGHT_PART, START_WIDTH)) << "a drag from the panel out of it moved the view";

    ASSERT_NO_FATAL_FAILURE(drag(500, 240));
    EXPECT_TRUE(waitForPicture([&](const Image& image) { return differIn(before, image, RIGHT_PART, START_WIDTH); }))
        << "a drag beside the panel did not orbit the camera";
}

// F3 prints the shader's own values (not Time, not the ones --texture or the scene feed) as
// options; a rebuild keeps a value whose name and type stay, and sets it on the new program,
// while a uniform whose type changed starts from the new program's initializer.
TEST_F(PanelTest, F3PrintsTheValuesKeptAcrossARebuild)
{
    ASSERT_TRUE(scratch_.write("shaders/knobs.vs", flatVertexShader()));
    ASSERT_TRUE(scratch_.write("shaders/knobs.fs", knobsFragment("uniform float Gain = 0.5;", "int")));
    ASSERT_NO_FATAL_FAILURE(startViewer({PANEL, "--uniform", "Tint=0.25,0.5,1", "--uniform", "Weights[1]=2", "knobs"}));
    ASSERT_TRUE(waitForOutputLines(HELP_LINE_COUNT + CLEAN_REPORT.size()));
    // Tint times Gain: (0.125, 0.25, 0.5).
    ASSERT_TRUE(waitForPicture([](const Image& image) { return middleIs(image, 32, 64, 128); }));

    std::size_t before = viewer_->outputLines().size();
    ASSERT_NO_FATAL_FAILURE(pressKeys({"F3"}));
    const std::vector<std::string> first = {"--uniform Flip=0",       "--uniform Gain=0.5",
                                            "--uniform Steps=0",      "--uniform Tint=0.25,0.5,1",
                                            "--uniform Weights=0",    "--uniform Weights[1]=2"};
    ASSERT_TRUE(waitForOutputLines(before + first.size())) << viewer_->standardOutput();
    std::this_thread::sleep_for(SETTLE_TIME);
    EXPECT_EQ(sortedFrom(viewer_->outputLines(), before), first);

    // Gain's initializer changes but its value stays; Steps becomes a float with one of its own.
    ASSERT_TRUE(scratch_.write("shaders/knobs.fs", knobsFragment("uniform float Gain = 0.9;", "float")));
    ASSERT_TRUE(scratch_.write("shaders/knobs.fs",
                               std::regex_replace(knobsFragment("uniform float Gain = 0.9;", "float"),
                                                  std::regex("float Steps;"), "float Steps = 1.5;")));
    ASSERT_NO_FATAL_FAILURE(pressKeys({"F5"}));
    ASSERT_TRUE(waitForOutputLines(before + first.size() + CLEAN_REPORT.size())) << viewer_->standardOutput();
    std::this_thread::sleep_for(SETTLE_TIME);
    EXPECT_TRUE(middleIs(shot(), 32, 64, 128)) << "the kept Gain is not set on the new program";
    before = viewer_->outputLines().size();
    ASSERT_NO_FATAL_FAILURE(pressKeys({"F3"}));
    ASSERT_TRUE(waitForOutputLines(before + first.size())) << viewer_->standardOutput();
    std::this_thread::sleep_for(SETTLE_TIME);
    std::vector<std::string> second = first;
    second[2] = "--uniform Steps=1.5";
    EXPECT_EQ(sortedFrom(viewer_->outputLines(), before), second);
}

// Keys typed into a field of the panel do not reach the viewer: Q typed into a slider's text
// field quits nothing; once the field is left, Q quits.
TEST_F(PanelTest, KeysTypedIntoThePanelStayThere)
{
    ASSERT_TRUE(scratch_.write("shaders/gain.vs", flatVertexShader()));
    ASSERT_TRUE(scratch_.write("shaders/gain.fs",
                               "#version 120\nuniform float Gain = 0.5;\nvoid main()\n{\n    gl_FragColor = vec4(Gain, 0.0, 0.0, 1.0);\n}\n"));
    ASSERT_NO_FATAL_FAILURE(startViewer({PANEL, "gain"}));
    std::this_thread::sleep_for(SETTLE_TIME);
    // Ctrl and a click on the one slider, the first row of the values, make it a text field.
    ASSERT_NO_FATAL_FAILURE(input({"mousemove", "--window", windowId(), "130", "107", "keydown", "ctrl", "mousedown",
                                   "1", "sleep", "0.3", "mouseup", "1", "sleep", "0.3", "keyup", "ctrl"}));
    std::this_thread::sleep_for(SETTLE_TIME);
    keepShot(shot(), "typing");
    ASSERT_NO_FATAL_FAILURE(pressKeys({"q", "c", "w"}));
    std::this_thread::sleep_for(SETTLE_TIME);
    ASSERT_TRUE(viewer_->running()) << "a key typed into the panel quit the viewer";

    ASSERT_NO_FATAL_FAILURE(pressKeys({"Escape"}));
    std::this_thread::sleep_for(SETTLE_TIME);
    ASSERT_TRUE(viewer_->running()) << "Escape in the field reached the viewer";
    ASSERT_NO_FATAL_FAILURE(pressKeys({"q"}));
    const std::optional<int> status = viewer_->waitForExit(WAIT_SECONDS);
    ASSERT_TRUE(status.has_value()) << "Q outside the field did not quit";
    EXPECT_EQ(*status, 0);
}

// After a rebuild, once the new program has drawn its frames, the change of cost is printed once.
TEST_F(PanelTest, ARebuildSaysWhatItDidToTheFrameCost)
{
    ASSERT_NO_FATAL_FAILURE(startViewer({PANEL, FLAT_SHADER}));
    std::this_thread::sleep_for(SETTLE_TIME);
    EXPECT_EQ(viewer_->outputLines().size(), HELP_LINE_COUNT + CLEAN_REPORT.size()) << "a cost line with no rebuild";
    ASSERT_TRUE(scratch_.write("shaders/flat.fs", flatFragmentShader(FLAT_GREEN)));
    ASSERT_NO_FATAL_FAILURE(pressKeys({"F5"}));
    static const std::regex COST(R"(Frame cost: \d+\.\d\d ms -> \d+\.\d\d ms \([+-]\d+%\))");
    const std::size_t expected = HELP_LINE_COUNT + 2 * CLEAN_REPORT.size() + 1;
    ASSERT_TRUE(waitForOutputLines(expected)) << viewer_->standardOutput();
    std::this_thread::sleep_for(SETTLE_TIME);
    const std::vector<std::string> lines = viewer_->outputLines();
    ASSERT_EQ(lines.size(), expected) << viewer_->standardOutput();
    EXPECT_TRUE(std::regex_match(lines.back(), COST)) << lines.back();
}

// 500 values: F3 prints them all and the wheel scrolls their list; a window shrunk to one pixel
// with the panel open goes on, and draws again when it grows.
TEST_F(PanelTest, FiveHundredValuesScrollAndAOnePixelWindowSurvives)
{
    ASSERT_TRUE(scratch_.write("shaders/many.vs", flatVertexShader()));
    ASSERT_TRUE(scratch_.write("shaders/many.fs",
                               "uniform float U[500];\nvoid main()\n{\n    float sum = 0.0;\n"
                               "    for (int i = 0; i < 500; ++i)\n        sum += U[i];\n"
                               "    gl_FragColor = vec4(1.0, sum, 0.0, 1.0);\n}\n"));
    ASSERT_NO_FATAL_FAILURE(startViewer({PANEL, "many"}));
    std::this_thread::sleep_for(SETTLE_TIME);
    const std::size_t before = viewer_->outputLines().size();
    ASSERT_NO_FATAL_FAILURE(pressKeys({"F3"}));
    ASSERT_TRUE(waitForOutputLines(before + 500)) << viewer_->standardOutput();
    EXPECT_EQ(viewer_->outputLines()[before + 499].rfind("--uniform U[", 0), 0u);

    const Image top = shot();
    ASSERT_NO_FATAL_FAILURE(input({"mousemove", "--window", windowId(), "130", "150", "click", "--repeat", "5", "5"}));
    EXPECT_TRUE(waitForPicture([&](const Image& image) { return differInPanel(image, top); })) << "the list did not scroll";
    keepShot(lastShot_, "scrolled");

    ASSERT_NO_FATAL_FAILURE(input({"windowsize", windowId(), "1", "1"}));
    std::this_thread::sleep_for(SETTLE_TIME);
    ASSERT_TRUE(viewer_->running()) << viewer_->exitDescription();
    ASSERT_NO_FATAL_FAILURE(input({"windowsize", windowId(), std::to_string(START_WIDTH), std::to_string(START_HEIGHT)}));
    // The list's panel covers the middle, opaque: the object is looked for right of it.
    EXPECT_TRUE(waitForPicture([](const Image& image) { return !isBackground(image.at(500, 240)); }));
    EXPECT_TRUE(viewer_->running()) << viewer_->exitDescription();
}

// ImGui draws the panel only when it can look different; the frames between put its pixels back.
// Over a picture that changes every frame they stay the panel's, opaque, with nothing of the
// picture in them; a value dragged shows in them once the pointer has left; hidden and shown
// again, the panel is as it was.
TEST_F(PanelTest, ThePanelsPixelsStayOverAnAnimatedPictureAndFollowItsValues)
{
    ASSERT_TRUE(scratch_.write("shaders/pulse.vs", flatVertexShader()));
    ASSERT_TRUE(scratch_.write("shaders/pulse.fs", "#version 120\nuniform float Gain = 0.5;\nuniform float Time;\n"
                                                   "void main()\n{\n    gl_FragColor = vec4(Gain, fract(Time), 0.0, 1.0);\n}\n"));
    ASSERT_NO_FATAL_FAILURE(startViewer({PANEL, "pulse"}));
    std::this_thread::sleep_for(SETTLE_TIME);
    // Pictures a third of a second apart, for two seconds: the picture moves, the panel stays.
    const auto shots = [&] {
        std::vector<Image> images;
        for (int i = 0; i < 6; ++i) {
            images.push_back(shot());
            std::this_thread::sleep_for(std::chrono::milliseconds(330));
        }
        return images;
    };
    const auto panelStays = [&](const std::vector<Image>& images) {
        bool pictureMoved = false;
        for (std::size_t i = 1; i < images.size(); ++i) {
            EXPECT_FALSE(differAboveGraph(images[0], images[i])) << "the panel changed in picture " << i;
            pictureMoved = pictureMoved || differIn(images[0], images[i], RIGHT_PART, START_WIDTH);
        }
        EXPECT_TRUE(pictureMoved) << "the picture did not change";
    };
    const std::vector<Image> before = shots();
    panelStays(before);
    keepShot(before.back(), "animated");

    // Gain's slider, the first row of the values, dragged to the right; the pointer then leaves.
    ASSERT_NO_FATAL_FAILURE(input({"mousemove", "--window", windowId(), "130", "107", "mousedown", "1", "sleep", "0.2",
                                   "mousemove", "--window", windowId(), "300", "107", "sleep", "0.2", "mouseup", "1",
                                   "mousemove", "--window", windowId(), "520", "420"}));
    std::this_thread::sleep_for(SETTLE_TIME);
    const std::vector<Image> dragged = shots();
    EXPECT_TRUE(differAboveGraph(before.back(), dragged[0])) << "the dragged value does not show";
    panelStays(dragged);
    keepShot(dragged.back(), "dragged");

    ASSERT_NO_FATAL_FAILURE(pressKeys({"F2"}));
    EXPECT_TRUE(waitForPicture([&](const Image& image) { return differAboveGraph(image, dragged[0]); }))
        << "F2 did not hide the panel";
    ASSERT_NO_FATAL_FAILURE(pressKeys({"F2"}));
    std::this_thread::sleep_for(SETTLE_TIME);
    EXPECT_FALSE(differAboveGraph(shot(), dragged[0])) << "shown again, the panel is not as it was";
}

// A pop-up beside the panel, a colour picker, shows whole over the picture, with the picture around
// it and between it and the panel; a press beside it closes it and the picture is there again.
TEST_F(PanelTest, APopUpBesideThePanelShowsWholeWithThePictureAroundIt)
{
    ASSERT_TRUE(scratch_.write("tint.glsl", "#iUniform color3 Tint = color3(1.0, 0.5, 0.0)\n"
                                            "void mainImage(out vec4 fragColor, in vec2 fragCoord)\n{\n"
                                            "    fragColor = vec4(Tint, 1.0);\n}\n"));
    ASSERT_NO_FATAL_FAILURE(startViewer({PANEL, "tint.glsl"}));
    std::this_thread::sleep_for(SETTLE_TIME);
    const auto tinted = [](const Image& image, int x, int y) {
        const Rgb p = image.at(x, y);
        return std::abs(p.r - 255) <= 2 && std::abs(p.g - 128) <= 2 && std::abs(p.b) <= 2;
    };
    // The picker's own column, right of its square; left of it below the panel; right of it.
    const int pickerX = 500, pickerY = 300, besideX = 200, besideY = 420, rightX = 580;
    ASSERT_TRUE(tinted(shot(), pickerX, pickerY));

    // A click on Tint's swatch, right of its three fields, in the first row of the values, which
    // stand a line lower than a pair's: the build says what the rectangle is fed.
    ASSERT_NO_FATAL_FAILURE(input({"mousemove", "--window", windowId(), "241", "124", "mousedown", "1", "sleep", "0.2",
                                   "mouseup", "1"}));
    EXPECT_TRUE(waitForPicture([&](const Image& image) { return !tinted(image, pickerX, pickerY); }))
        << "the colour picker does not show beside the panel";
    keepShot(lastShot_, "picker");
    EXPECT_TRUE(tinted(lastShot_, besideX, besideY)) << "between the panel and the picker the picture is missing";
    EXPECT_TRUE(tinted(lastShot_, rightX, pickerY)) << "right of the picker the picture is missing";

    ASSERT_NO_FATAL_FAILURE(input({"mousemove", "--window", windowId(), "600", "460", "mousedown", "1", "sleep", "0.2",
                                   "mouseup", "1"}));
    EXPECT_TRUE(waitForPicture([&](const Image& image) { return tinted(image, pickerX, pickerY); }))
        << "the picker did not close";
}
