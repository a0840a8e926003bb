// Broken images on the viewer's command line, as a user gives them: each gets its line between the
// help and the build report, the scene is drawn all the same, and the quit key still ends it.
#include "console_text.h"
#include "help_text.h"
#include "rgb_picture.h"
#include "viewer_test.h"

#include <fstream>
#include <iterator>

namespace {
const char* const FACE_SUFFIXES[] = {"_front", "_back", "_up", "_down", "_left", "_right"};

using BrokenImageViewerTest = ViewerTest;

// A half-saved 2D texture (cut inside a chunk, where the image library waits for ever) and a cube
// map whose faces differ in size: the viewer says so for both, in loading order, within its time
// limit for a decode, draws, and quits with status 0.
TEST_F(BrokenImageViewerTest, NamesTheImagesAndGoesOn)
{
    std::ifstream face(TESMOREL_TEXTURES_DIR "/uffizi_front.png", std::ios::binary);
    const std::string whole{std::istreambuf_iterator<char>(face), std::istreambuf_iterator<char>()};
    ASSERT_GT(whole.size(), 41u);
    ASSERT_TRUE(scratch_.write("textures/cut.png", whole.substr(0, 41)));
    for (const char* suffix : FACE_SUFFIXES) {
        const int side = std::string(suffix) == "_up" ? 2 : 4;
        const Image solid{side, side, std::vector<Rgb>(static_cast<std::size_t>(side) * side, Rgb{40, 90, 200})};
        ASSERT_TRUE(saveImage(solid, scratch_.file(std::string("textures/mixed") + suffix + ".png")));
    }

    ASSERT_NO_FATAL_FAILURE(startViewer({FLAT_SHADER, "textures/cut.png", "textures/mixed"}));
    ASSERT_TRUE(waitForOutputLines(HELP_LINE_COUNT + 2 + CLEAN_REPORT.size())) << viewer_->standardOutput();

    std::vector<std::string> expected = helpLines(TESMOREL_EXECUTABLE, FLAT_SHADER, "textures/cut.png", "textures/mixed");
    expected.push_back("Could not load image textures/cut.png (took longer than 5 s)");
    expected.push_back("Cube map faces differ in size: scaled to 4x4");
    expected.insert(expected.end(), CLEAN_REPORT.begin(), CLEAN_REPORT.end());
    EXPECT_EQ(viewer_->outputLines(), expected);
    EXPECT_TRUE(drawsInMiddle(shot()));

    ASSERT_NO_FATAL_FAILURE(pressKeys({"q"}));
    const std::optional<int> status = viewer_->waitForExit(WAIT_SECONDS);
    ASSERT_TRUE(status.has_value()) << "the viewer " << viewer_->exitDescription();
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(viewer_->standardError(), "");
}
} // namespace
