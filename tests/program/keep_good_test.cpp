// --keep-good: a save that does not build leaves the last good picture drawing and says from when;
// the next good save replaces it; without a good build yet the frame is as without the option.
#include "console_text.h"
#include "help_text.h"
#include "viewer_test.h"

#include <algorithm>
#include <chrono>
#include <regex>
#include <thread>

namespace {
constexpr const char* FLAT_FRAGMENT = "shaders/flat.fs";
// A fragment stage that does not compile.
constexpr const char* BROKEN_FRAGMENT = "void main()\n{\n    gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0)\n}\n";
constexpr auto SETTLE_TIME = std::chrono::milliseconds(1200);

bool isKeptLine(const std::string& line)
{
    static const std::regex KEPT(R"(Kept the last good build \(from \d\d:\d\d:\d\d\))");
    return std::regex_match(line, KEPT);
}

std::size_t keptLines(const std::vector<std::string>& lines)
{
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), isKeptLine));
}

bool showsOnly(const Image& image, bool (*wanted)(Rgb), bool (*unwanted)(Rgb))
{
    return findRegion(image, unwanted).count == 0 && findRegion(image, wanted).count > 0;
}
} // namespace

using KeepGoodTest = ViewerTest;

// Red builds; a broken save is reported, then the kept line, and red stays; a green save replaces it.
// The same runs with F5 as the rebuild and with --panel, which implies the option.
TEST_F(KeepGoodTest, AFailedSaveLeavesTheLastGoodPictureUntilTheNextGoodOne)
{
    const std::vector<std::vector<std::string>> runs = {{"--keep-good", "--watch", FLAT_SHADER},
                                                        {"--panel", FLAT_SHADER}};
    for (const std::vector<std::string>& arguments : runs) {
        SCOPED_TRACE(joinLines(arguments));
        const bool watching = std::find(arguments.begin(), arguments.end(), "--watch") != arguments.end();
        ASSERT_TRUE(scratch_.write(FLAT_FRAGMENT, flatFragmentShader(FLAT_RED)));
        ASSERT_NO_FATAL_FAILURE(startViewer(arguments));
        ASSERT_TRUE(waitForOutputLines(HELP_LINE_COUNT + CLEAN_REPORT.size()));
        std::this_thread::sleep_for(SETTLE_TIME);

        ASSERT_TRUE(scratch_.write(FLAT_FRAGMENT, BROKEN_FRAGMENT));
        if (!watching) {
            ASSERT_NO_FATAL_FAILURE(pressKeys({"F5"}));
        }
        ASSERT_TRUE(waitForOutput([](const std::vector<std::string>& lines) { return keptLines(lines) == 1; }))
            << viewer_->standardOutput();
        const std::vector<std::string> lines = viewer_->outputLines();
        const auto kept = std::find_if(lines.begin(), lines.end(), isKeptLine);
        // The report comes first, as always: the compiler's log ends just above the kept line.
        ASSERT_NE(std::find(lines.begin() + HELP_LINE_COUNT + 1, kept, REPORT_HEADER), kept);
        EXPECT_NE(std::find(lines.begin(), kept, "Compile log for fragment shader : "), kept);
        std::this_thread::sleep_for(SETTLE_TIME);
        EXPECT_TRUE(showsOnly(shot(), isFlatRed, isFlatGreen)) << "the kept picture is not the red one";
        keepShot(lastShot_, "kept");

        ASSERT_TRUE(scratch_.write(FLAT_FRAGMENT, flatFragmentShader(FLAT_GREEN)));
        if (!watching) {
            ASSERT_NO_FATAL_FAILURE(pressKeys({"F5"}));
        }
        ASSERT_TRUE(waitForPicture([](const Image& image) { return showsOnly(image, isFlatGreen, isFlatRed); }))
            << viewer_->standardOutput();
        std::this_thread::sleep_for(SETTLE_TIME);
        EXPECT_EQ(keptLines(viewer_->outputLines()), 1u) << viewer_->standardOutput();
        EXPECT_TRUE(viewer_->running()) << viewer_->exitDescription();
        viewer_.reset();
    }
}

// With no good build yet, a failure draws what it draws without the option, and says nothing more.
TEST_F(KeepGoodTest, WithoutAGoodBuildYetTheFrameIsAsWithoutTheOption)
{
    ASSERT_TRUE(scratch_.write(FLAT_FRAGMENT, BROKEN_FRAGMENT));
    ASSERT_NO_FATAL_FAILURE(launchViewer({FLAT_SHADER}));
    ASSERT_TRUE(waitForOutput([](const std::vector<std::string>& lines) { return lines.size() > HELP_LINE_COUNT + 2; }));
    std::this_thread::sleep_for(SETTLE_TIME);
    const std::vector<std::string> plainOutput = viewer_->outputLines();
    const Image plain = shot();
    viewer_.reset();

    ASSERT_NO_FATAL_FAILURE(launchViewer({"--keep-good", FLAT_SHADER}));
    ASSERT_TRUE(waitForOutputLines(plainOutput.size()));
    std::this_thread::sleep_for(SETTLE_TIME);
    EXPECT_EQ(viewer_->outputLines(), plainOutput);
    EXPECT_TRUE(samePicture(shot(), plain)) << "the frame differs from the one without --keep-good";
}
