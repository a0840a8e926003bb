// The author's --uniform values in the running viewer: given anywhere on the command line, set
// again at every F5, and a malformed one printed after the report while the viewer goes on.
#include "console_text.h"
#include "viewer_test.h"

#include <algorithm>

namespace {
constexpr const char* TINTED_SHADER = "tinted";
constexpr const char* TINTED_FRAGMENT = "shaders/tinted.fs";

// A fragment stage that paints the author's vec3 Tint, its components in the order given.
std::string tintedFragment(const std::string& swizzle)
{
    return "uniform vec3 Tint;\nvoid main()\n{\n    gl_FragColor = vec4(Tint." + swizzle + ", 1.0);\n}\n";
}

class UniformsViewerTest : public ViewerTest {
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(scratch_.write("shaders/tinted.vs", flatVertexShader()));
        ASSERT_TRUE(scratch_.write(TINTED_FRAGMENT, tintedFragment("xyz")));
    }
};

// True when the object shows in flat red and nothing of it in green.
bool showsRedObject(const Image& image)
{
    return findRegion(image, isFlatRed).count > 0 && findRegion(image, isFlatGreen).count == 0;
}

// True when the object shows in flat green and nothing of it in red.
bool showsGreenObject(const Image& image)
{
    return findRegion(image, isFlatGreen).count > 0 && findRegion(image, isFlatRed).count == 0;
}

// The value set at start-up is set again on the program F5 builds: the rewritten pair turns the
// same Tint from red to green; were it not set again, Tint would be 0 and the object black.
TEST_F(UniformsViewerTest, F5SetsTheValuesAgain)
{
    ASSERT_NO_FATAL_FAILURE(startViewer({"--uniform", "Tint=1,0,0", TINTED_SHADER}));
    ASSERT_TRUE(waitForPicture(showsRedObject)) << "the object is not red";
    const std::size_t before = viewer_->outputLines().size();

    ASSERT_TRUE(scratch_.write(TINTED_FRAGMENT, tintedFragment("zxy")));
    ASSERT_NO_FATAL_FAILURE(pressKeys({"F5"}));
    ASSERT_TRUE(waitForOutputLines(before + CLEAN_REPORT.size())) << viewer_->standardOutput();
    const std::vector<std::string> lines = viewer_->outputLines();
    EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(before), lines.end()), CLEAN_REPORT);
    EXPECT_TRUE(waitForPicture(showsGreenObject)) << "the object did not turn green after F5";
    keepShot(lastShot_, "uniform_after_f5");
}

// A malformed value is printed on the line after the report and left out; the good value before it
// stays, and the viewer draws on. The options stand on both sides of the pair's name.
TEST_F(UniformsViewerTest, MalformedValueIsPrintedAndLeftOut)
{
    ASSERT_NO_FATAL_FAILURE(startViewer({"--uniform", "Tint=1,0,0", TINTED_SHADER, "--uniform=Tint=red"}));
    const std::string refusal = "Uniform Tint: bad value 'red' for a vec3, which takes 3 numbers separated by commas";
    ASSERT_TRUE(waitForOutput([&](const std::vector<std::string>& lines) {
        return std::find(lines.begin(), lines.end(), refusal) != lines.end();
    })) << viewer_->standardOutput();
    const std::vector<std::string> lines = viewer_->outputLines();
    const auto link = std::find(lines.begin(), lines.end(), "Link Ok");
    ASSERT_NE(link, lines.end()) << joinLines(lines);
    EXPECT_EQ(link + 1, std::find(lines.begin(), lines.end(), refusal)) << joinLines(lines);

    EXPECT_TRUE(waitForPicture(showsRedObject)) << "the object is not red";
    EXPECT_TRUE(viewer_->running()) << viewer_->exitDescription();
}

} // namespace
