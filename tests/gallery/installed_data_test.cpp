// The installed copy run away from the source tree: from an author's folder that holds only
// shaders/, and from an empty folder, both programs find the gallery's pairs and the default
// textures in the installed data folder, which holds the gallery's pairs and nothing else.
#include "console_text.h"
#include "gallery_support.h"
#include "picture_tolerance.h"
#include "rgb_picture.h"
#include "window_grab.h"
#include "x_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>

#include <unistd.h>

namespace {
namespace fs = std::filesystem;

const fs::path BUILD_DIRECTORY = TESMOREL_BUILD_DIRECTORY;
const fs::path GALLERY_DIRECTORY = TESMOREL_GALLERY_DIRECTORY;
constexpr const char* CMAKE_PROGRAM = TESMOREL_CMAKE_COMMAND;
constexpr auto VIEWER_START_LIMIT = std::chrono::seconds(30);

// One installation into a scratch prefix for the whole suite, with folders to run it from.
class InstalledData : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        prefix_ = fs::temp_directory_path() / ("tesmorel-data-" + std::to_string(getpid()));
        fs::remove_all(prefix_);
        const ChildResult install = runChild(
            {CMAKE_PROGRAM, "--install", BUILD_DIRECTORY.string(), "--prefix", prefix_.string()});
        installed_ = install.exitStatus == 0;
        installLog_ = install.out + install.err;
    }

    static void TearDownTestSuite() { fs::remove_all(prefix_); }

    void SetUp() override
    {
        ASSERT_TRUE(installed_) << installLog_;
        folder_ = prefix_ / ("run-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::create_directories(folder_);
    }

    // Runs an installed program from the test's folder.
    ChildResult runInstalled(const std::string& program, const std::vector<std::string>& arguments)
    {
        std::vector<std::string> command = {(prefix_ / "bin" / program).string()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        const fs::path previous = fs::current_path();
        fs::current_path(folder_);
        const ChildResult result = runChild(command, {{"DISPLAY", privateDisplay()}});
        fs::current_path(previous);
        return result;
    }

    static fs::path prefix_;
    static bool installed_;
    static std::string installLog_;
    fs::path folder_;
};

fs::path InstalledData::prefix_;
bool InstalledData::installed_ = false;
std::string InstalledData::installLog_;

// The data folder holds the gallery's pairs, every one of them and no other file.
TEST_F(InstalledData, HoldsTheGallerysPairsOnly)
{
    std::set<std::string> expected;
    for (const GalleryPair& pair : readGalleryPairs())
        expected.insert({pair.name + ".vs", pair.name + ".fs"});
    std::set<std::string> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(prefix_ / "share/tesmorel/shaders"))
        found.insert(entry.path().filename().string());
    EXPECT_EQ(found, expected);
}

// From an empty folder, every gallery pair renders as its reference shows it: its files and the
// default 2D texture and cube map all come from the data folder.
TEST_F(InstalledData, RendersTheGalleryFromAnEmptyFolder)
{
    for (const GalleryPair& pair : readGalleryPairs()) {
        SCOPED_TRACE(pair.name);
        const std::string picture = (folder_ / (pair.name + ".png")).string();
        std::vector<std::string> arguments = {pair.name, "-o", picture};
        arguments.insert(arguments.end(), pair.options.begin(), pair.options.end());
        const ChildResult result = runInstalled("tesmorel-render", arguments);
        ASSERT_EQ(result.exitStatus, 0) << result.out << result.err;
        EXPECT_EQ(result.out.find("Could not"), std::string::npos) << result.out;

        const PictureDifference difference =
            comparePictures(readPicture(picture), readPicture(referencePath(pair.name)), PIXEL_TOLERANCE);
        ASSERT_TRUE(difference.sameSize);
        EXPECT_GE(difference.shareWithinTolerance, SHARE_WITHIN_TOLERANCE);
        EXPECT_LE(difference.largestDifference, LARGEST_DIFFERENCE);
    }
}

// An author's folder with only shaders/: the author's own pair is read from there, with its
// uniform, and the textures from the data folder. A pair found in neither place gets the message
// it always got, naming the path as the user would write it; one found there is read from there.
TEST_F(InstalledData, AuthorFolderNeedsOnlyShaders)
{
    fs::create_directory(folder_ / "shaders");
    for (const char* extension : {".vs", ".fs"})
        fs::copy_file(GALLERY_DIRECTORY / "fixtures" / (std::string("tinted") + extension),
                      folder_ / "shaders" / (std::string("tinted") + extension));

    const std::string picture = (folder_ / "tinted.png").string();
    const ChildResult own = runInstalled("tesmorel-render",
                                         {"tinted", "--uniform", "Tint=0,1,0", "--size", "160x120", "-o", picture});
    EXPECT_EQ(own.exitStatus, 0) << own.out << own.err;
    EXPECT_EQ(own.out, CLEAN_REPORT_TEXT + "Wrote " + picture + " (160x120)\n");
    const Image rendered = readPicture(picture);
    ASSERT_FALSE(rendered.empty());
    EXPECT_EQ(rendered.at(80, 60).g, 255);
    EXPECT_EQ(rendered.at(80, 60).r, 0);

    const ChildResult missing = runInstalled("tesmorel-render", {"no_such_pair", "--check"});
    EXPECT_EQ(missing.exitStatus, 1);
    EXPECT_NE(missing.out.find("Could not open shaders/no_such_pair.fs for reading\n"), std::string::npos)
        << missing.out;

    // A pair of the author's that shares a gallery pair's name is read from the author's folder
    // alone, never half from the data folder.
    fs::copy_file(GALLERY_DIRECTORY / "fixtures/tinted.fs", folder_ / "shaders/phong.fs");
    const ChildResult half = runInstalled("tesmorel-render", {"phong", "--check"});
    EXPECT_EQ(half.exitStatus, 1);
    EXPECT_NE(half.out.find("Fragment shader Ok\nCould not open shaders/phong.vs for reading\n"), std::string::npos)
        << half.out;
}

// The installed viewer, started from an empty folder as `tesmorel phong`, builds the pair cleanly,
// loads its textures and draws.
TEST_F(InstalledData, ViewerRunsFromAnyFolder)
{
    const XServer& server = privateServer();
    ASSERT_FALSE(server.name().empty()) << "Xvfb did not start: " << server.error();
    const std::string log = (folder_ / "viewer.log").string();
    Image window;
    {
        const fs::path previous = fs::current_path();
        fs::current_path(folder_);
        BackgroundChild viewer({(prefix_ / "bin/tesmorel").string(), "phong"}, {{"DISPLAY", server.name()}}, log);
        fs::current_path(previous);
        window = grabSettledWindow(server, "Tesmorel", [&viewer] { return viewer.running(); }, VIEWER_START_LIMIT);
    }
    const std::string output = readTextFile(log);
    EXPECT_FALSE(window.empty()) << output;
    EXPECT_TRUE(showsSomething(window));
    EXPECT_NE(output.find(CLEAN_REPORT_TEXT), std::string::npos) << output;
    EXPECT_EQ(output.find("Could not"), std::string::npos) << output;
}

} // namespace
