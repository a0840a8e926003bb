// tesmorel-render with the author's --uniform settings: the value in the picture, and the exit
// status and lines of each setting the pair's program cannot take.
#include "console_text.h"
#include "gallery_support.h"
#include "rgb_picture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {
// The tinted fixture pair, by a shader name that leads from shaders/ to tests/gallery/fixtures/.
constexpr const char* TINTED = "../tests/gallery/fixtures/tinted";
constexpr int PICTURE_WIDTH = 160;
constexpr int PICTURE_HEIGHT = 120;
constexpr int CHANNEL_TOLERANCE = 3;

// True when the path leads to a readable file.
bool fileExists(const std::string& path)
{
    return std::ifstream(path).good();
}

// Whether every channel of the pixel is within the tolerance of the expected colour.
bool near(Rgb pixel, int r, int g, int b)
{
    return std::abs(pixel.r - r) <= CHANNEL_TOLERANCE && std::abs(pixel.g - g) <= CHANNEL_TOLERANCE
        && std::abs(pixel.b - b) <= CHANNEL_TOLERANCE;
}

// Runs the renderer on the tinted pair with the settings into a fresh picture path.
ChildResult renderTinted(const std::vector<std::string>& settings, const std::string& picture)
{
    std::vector<std::string> arguments = settings;
    arguments.insert(arguments.end(), {TINTED, "--size", std::to_string(PICTURE_WIDTH) + "x"
                                       + std::to_string(PICTURE_HEIGHT), "-o", picture});
    return runRenderer(arguments);
}

// The value given before the pair's name shows in the picture, and an unused name only adds its
// line after the report.
TEST(RendererUniforms, ValueShowsAndUnusedNameIsNoError)
{
    const std::string picture = scratchPicturePath("tinted");
    const ChildResult result = renderTinted({"--uniform", "Tint=0.2,0.6,1", "--uniform=BrickColor=1,0,0"}, picture);
    EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
    EXPECT_NE(result.out.find(CLEAN_REPORT_TEXT + "Uniform BrickColor is not used by shaders/" + TINTED + "\n"),
              std::string::npos)
        << result.out;
    const Image rendered = readPicture(picture);
    std::remove(picture.c_str());
    ASSERT_FALSE(rendered.empty());
    const Rgb middle = rendered.at(PICTURE_WIDTH / 2, PICTURE_HEIGHT / 2);
    EXPECT_TRUE(near(middle, 51, 153, 255)) << int(middle.r) << "," << int(middle.g) << "," << int(middle.b);
}

// A value the program's type cannot take ends the run with status 2 and no picture, as a malformed
// command line does, whether rendering or checking; the line after the report says which.
TEST(RendererUniforms, MalformedValueExitsWithTwo)
{
    const std::string refusal = "Uniform Tint: 2 values given in '1,0' for a vec3, which takes 3 numbers "
                                "separated by commas\n";
    const std::string reason = "tesmorel-render: 1 --uniform or --texture setting does not fit the shader's uniforms\n";
    for (const bool check : {false, true}) {
        SCOPED_TRACE(check ? "--check" : "render");
        const std::string picture = scratchPicturePath("malformed");
        std::vector<std::string> settings = {"--uniform", "Tint=1,0"};
        if (check)
            settings.push_back("--check");
        const ChildResult result = renderTinted(settings, picture);
        EXPECT_EQ(result.exitStatus, 2) << result.out << result.err;
        EXPECT_NE(result.out.find(CLEAN_REPORT_TEXT + refusal), std::string::npos) << result.out;
        EXPECT_EQ(result.err, reason);
        EXPECT_FALSE(fileExists(picture));
        std::remove(picture.c_str());
    }
}

} // namespace
