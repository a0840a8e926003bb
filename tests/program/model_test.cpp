// The viewer with --model: the model as the fourth object in the C cycle, at the size its fit
// predicts, and a model that does not load leaving the three built-in objects.
#include "help_text.h"
#include "hostile_models.h"
#include "model_files.h"
#include "scene_checks.h"
#include "viewer_test.h"

#include <algorithm>
#include <cmath>

namespace {
// Pixels the model's outline may stand off the box its projected corners span.
constexpr double OUTLINE_TOLERANCE = 3.0;

using ModelViewerTest = ViewerTest;

// The box of the fixture cube's eight corners once fitted (half side 4/sqrt(3)), projected for the
// start view.
ScreenBox fittedCubeBox()
{
    const double h = 4.0 / std::sqrt(3.0);
    ScreenBox box{1e9, -1e9, 1e9, -1e9};
    for (int corner = 0; corner < 8; ++corner) {
        const Point3 p{corner & 1 ? h : -h, corner & 2 ? h : -h, corner & 4 ? h : -h};
        const ScreenPoint s = projectToWindow(p, START_VIEW, START_WIDTH, START_HEIGHT);
        box.left = std::min(box.left, s.x);
        box.right = std::max(box.right, s.x);
        box.top = std::min(box.top, s.y);
        box.bottom = std::max(box.bottom, s.y);
    }
    return box;
}

// True when the red outline spans the box within the tolerance.
::testing::AssertionResult outlineSpans(const Image& image, const ScreenBox& box)
{
    const PixelRegion red = findRegion(image, isFlatRed);
    const bool near = red.count > 0 && std::abs(red.left - box.left) <= OUTLINE_TOLERANCE
        && std::abs(red.right + 1 - box.right) <= OUTLINE_TOLERANCE
        && std::abs(red.top - box.top) <= OUTLINE_TOLERANCE
        && std::abs(red.bottom + 1 - box.bottom) <= OUTLINE_TOLERANCE;
    if (near)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "red outline " << describe(red) << " against x " << box.left << ".."
                                         << box.right << " y " << box.top << ".." << box.bottom;
}

// With a model, C steps teapot, cube, sphere, the model, and the teapot again; nothing is printed
// about the model.
TEST_F(ModelViewerTest, CyclesTheModelAsTheFourthObject)
{
    writeObj(scratch_.file("cube.obj"), sharedCornerCube());
    ASSERT_NO_FATAL_FAILURE(startViewer({FLAT_SHADER, "--model", "cube.obj"}));
    const Image teapot = shot();
    std::string why;

    ASSERT_NO_FATAL_FAILURE(pressKeys({"C"}));
    ASSERT_TRUE(waitForPicture([&](const Image& image) { return showsCube(image, START_VIEW, &why); })) << why;
    ASSERT_NO_FATAL_FAILURE(pressKeys({"c"}));
    ASSERT_TRUE(waitForPicture([&](const Image& image) {
        return showsSphere(image, START_VIEW.cameraDistance, &why);
    })) << why;

    ASSERT_NO_FATAL_FAILURE(pressKeys({"C"}));
    EXPECT_TRUE(waitForPicture([&](const Image& image) { return bool(outlineSpans(image, fittedCubeBox())); }))
        << outlineSpans(lastShot_, fittedCubeBox()).message();
    keepShot(lastShot_, "model");

    ASSERT_NO_FATAL_FAILURE(pressKeys({"c"}));
    EXPECT_TRUE(waitForPicture([&](const Image& image) { return samePicture(image, teapot); }))
        << "the fourth C did not bring the teapot back";
    for (const std::string& line : viewer_->outputLines())
        EXPECT_EQ(line.find("Could not load model"), std::string::npos) << line;
}

// A model that does not load gets one line after the help, before the build report; C then steps
// through the three built-in objects only, as without --model.
TEST_F(ModelViewerTest, ModelThatDoesNotLoadLeavesThreeObjects)
{
    ASSERT_NO_FATAL_FAILURE(startViewer({FLAT_SHADER, "--model", "missing.obj"}));
    const std::vector<std::string> lines = viewer_->outputLines();
    const std::size_t helpSize = helpLines(TESMOREL_EXECUTABLE, FLAT_SHADER, "textures/crate.jpg", "textures/uffizi").size();
    ASSERT_GT(lines.size(), helpSize) << joinLines(lines);
    EXPECT_EQ(lines[helpSize], "Could not load model missing.obj: No such file or directory") << joinLines(lines);
    const auto modelLine = [](const std::string& l) { return l.find("Could not load model") != std::string::npos; };
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), modelLine), 1)
        << joinLines(lines);

    const Image teapot = shot();
    std::string why;
    ASSERT_NO_FATAL_FAILURE(pressKeys({"C"}));
    ASSERT_TRUE(waitForPicture([&](const Image& image) { return showsCube(image, START_VIEW, &why); })) << why;
    ASSERT_NO_FATAL_FAILURE(pressKeys({"C"}));
    ASSERT_TRUE(waitForPicture([&](const Image& image) {
        return showsSphere(image, START_VIEW.cameraDistance, &why);
    })) << why;
    ASSERT_NO_FATAL_FAILURE(pressKeys({"C"}));
    EXPECT_TRUE(waitForPicture([&](const Image& image) { return samePicture(image, teapot); }))
        << "the third C did not bring the teapot back";
    EXPECT_EQ(viewer_->standardError(), "");
}

// The nastiest files, a crash, a hang and a memory blow-up of the model library, cost the viewer
// one line each: it stays up, and C steps through the three built-in objects.
TEST_F(ModelViewerTest, HostileModelsLeaveTheViewerRunning)
{
    const struct {
        const char* file;
        void (*write)(const std::string& path);
        const char* reason;
    } cases[] = {
        {"brackets.gltf", writeBracketBomb, "the model library crashed (signal 11)"},
        {"endless.ply", writeEndlessPlyHeader, "took longer than 2 s"},
        {"list.ply", writeHugeFaceList, "too big for memory: the model library ran out of memory reading this file of 220 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        c.write(scratch_.file(c.file));
        ASSERT_NO_FATAL_FAILURE(startViewer({FLAT_SHADER, "--decode-limit", "2", "--model", c.file}));
        const std::string line = std::string("Could not load model ") + c.file + ": " + c.reason;
        EXPECT_TRUE(waitForOutput([&](const std::vector<std::string>& lines) {
            return std::find(lines.begin(), lines.end(), line) != lines.end();
        })) << joinLines(viewer_->outputLines());
        std::string why;
        ASSERT_NO_FATAL_FAILURE(pressKeys({"C"}));
        EXPECT_TRUE(waitForPicture([&](const Image& image) { return showsCube(image, START_VIEW, &why); })) << why;
        EXPECT_TRUE(viewer_->running());
        viewer_.reset();
    }
}
} // namespace
