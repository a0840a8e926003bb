// Fragment-only shaders drawn over the whole picture by tesmorel-render, as real processes on a
// real GL: --screen with the built-in vertex shader, an author's own full-screen vertex shader and
// ftransform(), Shadertoy's mainImage and its time and frames, a shader file as the argument, and
// the refusals.
#include "child_process.h"
#include "rgb_picture.h"
#include "scratch_files.h"
#include "x_server.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {
constexpr const char* RENDER_PROGRAM = TESMOREL_RENDER_PROGRAM;
// The fixture shaders, from the repository root.
const std::string FIXTURES = "tests/screen/fixtures/";
// Levels per channel that the rasteriser's rounding may move a pixel.
constexpr int PIXEL_TOLERANCE = 3;
// The pictures' size: small, and not square, so that x and y cannot be mistaken.
constexpr int WIDTH = 64;
constexpr int HEIGHT = 48;
const std::string SIZE = std::to_string(WIDTH) + "x" + std::to_string(HEIGHT);

// Runs tesmorel-render on this process's private display, from the repository root.
ChildResult render(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), RENDER_PROGRAM);
    return runChild(arguments, {{"DISPLAY", privateDisplay()}}, 150);
}

// A colour as floats 0..1, as a shader writes it.
struct Colour {
    double r;
    double g;
    double b;
};

// The texture coordinate (u, v) and the pixel centre over the picture at a pixel of the picture
// as read back (row 0 at the top).
double uAt(int x)
{
    return (x + 0.5) / WIDTH;
}
double vAt(int row)
{
    return (HEIGHT - 1 - row + 0.5) / HEIGHT;
}

// Whether every pixel is the expected colour within the tolerance; the first that is not is named.
::testing::AssertionResult paints(const Image& image, const std::function<Colour(int, int)>& expected)
{
    if (image.width != WIDTH || image.height != HEIGHT)
        return ::testing::AssertionFailure() << "picture of " << image.width << "x" << image.height;
    for (int row = 0; row < HEIGHT; ++row) {
        for (int x = 0; x < WIDTH; ++x) {
            const Colour want = expected(x, row);
            const Rgb got = image.at(x, row);
            const int levels[3] = {static_cast<int>(std::lround(want.r * 255)), static_cast<int>(std::lround(want.g * 255)),
                                   static_cast<int>(std::lround(want.b * 255))};
            if (std::abs(got.r - levels[0]) > PIXEL_TOLERANCE || std::abs(got.g - levels[1]) > PIXEL_TOLERANCE
                || std::abs(got.b - levels[2]) > PIXEL_TOLERANCE)
                return ::testing::AssertionFailure()
                    << "pixel " << x << "," << row << " is " << int(got.r) << "," << int(got.g) << "," << int(got.b)
                    << ", not " << levels[0] << "," << levels[1] << "," << levels[2];
        }
    }
    return ::testing::AssertionSuccess();
}

// The arguments as a command line, for failure messages.
std::string joined(const std::vector<std::string>& arguments)
{
    std::string line;
    for (const std::string& argument : arguments)
        line += (line.empty() ? "" : " ") + argument;
    return line;
}

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(privateDisplay().empty()) << "no X server for the test"; }

    // Draws with the arguments into a PNG of the folder and reads it back; the report in *report.
    Image drawn(std::vector<std::string> arguments, std::string* report = nullptr)
    {
        const std::string path = folder / "picture.png";
        arguments.insert(arguments.end(), {"--size", SIZE, "-o", path});
        const ChildResult result = render(arguments);
        EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
        if (report != nullptr)
            *report = result.out;
        return readPicture(path);
    }

    ScratchFolder folder{"tesmorel-screen"};
};

// Each form fills the whole picture with its gradient: the Book of Shaders' (bare precision, ES
// 1.00) and Shadertoy's (ES 3.00) with the built-in vertex shader; a #version 330 core rectangle
// of the author's and an ftransform() vertex shader, both of which draw the teapot without
// --screen, cover the picture through the rectangle's attributes and identity matrices; precision
// under #ifdef GL_ES stays GLSL 1.10 and reads those identity matrices; a
// Shadertoy source with its own main, writing gl_FragColor or a file-scope out vec4, gets the
// names it lacks.
TEST_F(ScreenTest, EachFormFillsThePicture)
{
    const struct Case {
        std::vector<std::string> arguments;
        const char* vertexLine;
        std::function<Colour(int, int)> colour;
    } cases[] = {
        {{FIXTURES + "book.frag", "--time", "3.25"}, "Vertex shader Ok (built in)",
         [](int x, int row) { return Colour{uAt(x), vAt(row), 0.25}; }},
        {{FIXTURES + "toy.glsl", "--time", "1.75"}, "Vertex shader Ok (built in)",
         [](int x, int) { return Colour{uAt(x), 0.0, 0.75}; }},
        {{"--screen", FIXTURES + "quad.frag"}, "Vertex shader Ok",
         [](int x, int row) { return Colour{uAt(x), 0.5, vAt(row)}; }},
        {{"--screen", "--camera", "30,40,25", FIXTURES + "classic.vert"}, "Vertex shader Ok",
         [](int x, int row) { return Colour{0.25, vAt(row), uAt(x)}; }},
        {{FIXTURES + "guarded.frag", "--camera", "30,40,25"}, "Vertex shader Ok (built in)",
         [](int x, int row) { return Colour{uAt(x), vAt(row), 1.0}; }},
        {{FIXTURES + "own_main.glsl", "--time", "0.5"}, "Vertex shader Ok (built in)",
         [](int x, int row) { return Colour{uAt(x), vAt(row), 0.5}; }},
        {{FIXTURES + "out_main.frag", "--time", "0.5"}, "Vertex shader Ok (built in)",
         [](int x, int row) { return Colour{uAt(x), vAt(row), 0.5}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.arguments));
        std::string report;
        const Image image = drawn(c.arguments, &report);
        EXPECT_NE(report.find(std::string("\n") + c.vertexLine + "\n"), std::string::npos) << report;
        EXPECT_TRUE(paints(image, c.colour));
    }
}

// Without --screen nothing changes: a pair whose vertex file is missing fails as it always has (with
// --screen it fills the picture), and the ftransform() pair draws the object through the camera,
// leaving the corners background.
TEST_F(ScreenTest, WithoutScreenPairsAreDrawnAsBefore)
{
    const std::string pair = "../" + FIXTURES + "fragment_only";
    const ChildResult result = render({"--size", SIZE, "-o", folder / "picture.png", pair});
    EXPECT_EQ(result.exitStatus, 1) << result.out << result.err;
    EXPECT_NE(result.out.find("Could not open shaders/" + pair + ".vs for reading\n"), std::string::npos) << result.out;
    EXPECT_TRUE(paints(drawn({"--screen", pair}), [](int, int) { return Colour{1.0, 0.5, 0.0}; }));

    const Image image = drawn({FIXTURES + "classic.vert"});
    const Rgb corner = image.at(0, 0);
    EXPECT_EQ(int(corner.r) + int(corner.g) + int(corner.b), 0) << "the rectangle covered the corner";
    const Rgb middle = image.at(WIDTH / 2, HEIGHT / 2);
    EXPECT_NEAR(int(middle.r), 64, PIXEL_TOLERANCE) << "the teapot is not in the middle";
}

// A sequence of a Shadertoy shader: frame i has iFrame = i and iTime = --time + i / --fps.
TEST_F(ScreenTest, SequenceFramesCountAndMoveAtTheFrameRate)
{
    const std::string pattern = folder / "frame_%d.png";
    const ChildResult result = render({FIXTURES + "toy.glsl", "--frames", "3", "--fps", "4", "--time", "0.5",
                                       "--size", SIZE, "-o", pattern});
    ASSERT_EQ(result.exitStatus, 0) << result.out << result.err;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const double time = 0.5 + i / 4.0;
        EXPECT_TRUE(paints(readPicture(folder / ("frame_" + std::to_string(i) + ".png")),
                           [&](int x, int) { return Colour{uAt(x), i / 4.0, time - std::floor(time)}; }));
    }
}

// A mainImage of the wrong signature: the compiler's error at the line that defines it.
TEST_F(ScreenTest, WrongMainImageIsReportedAtTheAuthorsLine)
{
    const ChildResult result = render({"--check", "--screen", FIXTURES + "wrong_signature.glsl"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.err.find(FIXTURES + "wrong_signature.glsl:3:"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("mainImage"), std::string::npos) << result.err;
}

// The shader argument as a file, case by case: what the report's lines say and the exit status.
TEST_F(ScreenTest, ShaderFileArguments)
{
    const struct Case {
        std::vector<std::string> arguments;
        int exitStatus;
        std::string expected; // a line of the report or of standard error
    } cases[] = {
        // A fragment file without a partner implies --screen.
        {{FIXTURES + "toy.glsl"}, 0, "Vertex shader Ok (built in)"},
        // A vertex file takes its partner; the pair draws the object.
        {{FIXTURES + "classic.vert"}, 0, "Vertex shader Ok"},
        // The partner of a fragment file: --screen draws the pair's own vertex shader.
        {{"--screen", FIXTURES + "classic.frag"}, 0, "Vertex shader Ok"},
        // A vertex file without a partner names the fragment file it lacks.
        {{FIXTURES + "lonely.vert"}, 1, "Could not open " + FIXTURES + "lonely.frag for reading"},
        // A .glsl library is no shader: the argument keeps its meaning as a pair's name.
        {{FIXTURES + "library.glsl"}, 1, "Could not open shaders/" + FIXTURES + "library.glsl.fs for reading"},
        // --check keeps its rule: a fragment file needs its partner...
        {{"--check", FIXTURES + "toy.glsl"}, 1, "Could not open " + FIXTURES + "toy.vert for reading"},
        // ... unless --screen checks fragment files alone.
        {{"--check", "--screen", FIXTURES + "toy.glsl", FIXTURES + "book.frag"}, 0, "2 pairs: 2 built, 0 failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.arguments));
        std::vector<std::string> arguments = c.arguments;
        if (c.arguments.front() != "--check")
            arguments.insert(arguments.end(), {"--size", SIZE, "-o", folder / "picture.png"});
        const ChildResult result = render(arguments);
        EXPECT_EQ(result.exitStatus, c.exitStatus) << result.out << result.err;
        EXPECT_NE((result.out + result.err).find(c.expected + "\n"), std::string::npos) << result.out << result.err;
    }
}

// --screen draws no object, so it cannot go with --model or --object; nor can a fragment file
// that implies it. The command line is refused before anything is drawn.
TEST_F(ScreenTest, ScreenWithAnObjectIsRefused)
{
    const std::vector<std::string> refused[] = {
        {"--screen", "--model", "teapot.obj", "toon"},
        {"--screen", "--object", "cube", "toon"},
        {"--object", "sphere", FIXTURES + "toy.glsl"},
    };
    for (const std::vector<std::string>& arguments : refused) {
        std::vector<std::string> withOutput = arguments;
        withOutput.insert(withOutput.end(), {"-o", folder / "picture.png"});
        const ChildResult result = render(withOutput);
        EXPECT_EQ(result.exitStatus, 2) << result.out << result.err;
        EXPECT_NE(result.err.find("--screen cannot go with"), std::string::npos) << result.err;
        EXPECT_FALSE(fs::exists(folder / "picture.png"));
    }
}
} // namespace
