// tesmorel-render without an X server, run as real processes: pictures, sequences, a video and
// build checks drawn through Mesa's EGL against the same drawn on an X server, and the one line it
// gives where it has neither.
#include "gallery_support.h"
#include "rgb_picture.h"
#include "x_server.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace {
namespace fs = std::filesystem;

// A display name that no X server answers: a run that opened it would fail.
constexpr const char* NO_SERVER_DISPLAY = ":65535";

// A way to run the renderer without an X server: DISPLAY as it is left (unset when display is
// null), and whether --headless is given.
struct HeadlessWay {
    const char* name;
    const char* display;
    bool option;
};

const HeadlessWay HEADLESS_WAYS[] = {
    {"DISPLAY unset", nullptr, false},
    {"DISPLAY empty", "", false},
    {"--headless beside a display no server answers", NO_SERVER_DISPLAY, true},
};

// Runs the renderer with the arguments on this process's private X server.
ChildResult renderOnXServer(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command = {RENDER_PROGRAM};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return runChild(command, {{"DISPLAY", privateDisplay()}}, 150);
}

// Runs the renderer with the arguments in the way given, with the environment changes after it.
ChildResult renderHeadless(const HeadlessWay& way, const std::vector<std::string>& arguments,
                           std::vector<EnvironmentChange> environment = {})
{
    std::vector<std::string> command = {RENDER_PROGRAM};
    command.insert(command.end(), arguments.begin(), arguments.end());
    if (way.option)
        command.push_back("--headless");
    environment.insert(environment.begin(), way.display == nullptr ? EnvironmentChange{"DISPLAY", "", true}
                                                                   : EnvironmentChange{"DISPLAY", way.display});
    return runChild(command, environment, 150);
}

// A folder of its own, removed with everything in it.
struct ScratchFolder {
    fs::path path;
    explicit ScratchFolder(const std::string& stem)
        : path(fs::temp_directory_path() / ("tesmorel-headless-" + stem + "-" + std::to_string(getpid())))
    {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~ScratchFolder() { fs::remove_all(path); }
};

// Pictures of the scene that touch every part of the frame: the default pair and object, the cube
// map on the sphere at another size and camera, the 2D texture in wireframe, animation by Time,
// and textures of the pair's own.
const std::vector<std::string> PICTURE_CASES[] = {
    {"phong"},
    {"reflect", "--object", "sphere", "--size", "320x240", "--camera", "30,10,15", "--light", "40,150,8"},
    {"crate", "--object", "cube", "--wireframe"},
    {"wobble", "--time", "0.7"},
    {"bump", "--texture", "NormalMap=textures/bumps.png", "--texture", "Sky=textures/uffizi"},
};

// Each picture drawn without an X server is, pixel for pixel, the one drawn on an X server.
TEST(Headless, PicturesAreTheXServers)
{
    const ScratchFolder folder("pictures");
    for (const std::vector<std::string>& arguments : PICTURE_CASES) {
        SCOPED_TRACE(arguments.front());
        const std::string onServer = (folder.path / "x.png").string();
        std::vector<std::string> withOutput = arguments;
        withOutput.insert(withOutput.end(), {"-o", onServer});
        const ChildResult drawn = renderOnXServer(withOutput);
        ASSERT_EQ(drawn.exitStatus, 0) << drawn.out << drawn.err;
        const Image reference = readPicture(onServer);
        ASSERT_TRUE(showsSomething(reference));

        for (const HeadlessWay& way : HEADLESS_WAYS) {
            SCOPED_TRACE(way.name);
            const std::string headless = (folder.path / "headless.png").string();
            withOutput.back() = headless;
            const ChildResult result = renderHeadless(way, withOutput);
            ASSERT_EQ(result.exitStatus, 0) << result.out << result.err;
            // The same build report and Wrote line, and nothing on standard error.
            std::string expected = drawn.out;
            expected.replace(expected.find(onServer), onServer.size(), headless);
            EXPECT_EQ(result.out, expected);
            EXPECT_EQ(result.err, "");
            EXPECT_TRUE(samePicture(readPicture(headless), reference));
            fs::remove(headless);
        }
    }
}

// The names of the files in a folder, sorted.
std::vector<std::string> fileNames(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A PNG sequence with an orbit is frame for frame the X server's, and a video is made whole.
TEST(Headless, SequencesAreTheXServers)
{
    const std::vector<std::string> sequence = {"wobble", "--frames", "4", "--orbit", "90", "--light-orbit", "45",
                                               "--size", "160x120", "-o"};
    const ScratchFolder onServer("sequence-x");
    std::vector<std::string> arguments = sequence;
    arguments.push_back((onServer.path / "f_%02d.png").string());
    const ChildResult drawn = renderOnXServer(arguments);
    ASSERT_EQ(drawn.exitStatus, 0) << drawn.out << drawn.err;
    const std::vector<std::string> frames = fileNames(onServer.path);
    ASSERT_EQ(frames.size(), 4u);

    for (const HeadlessWay& way : HEADLESS_WAYS) {
        SCOPED_TRACE(way.name);
        const ScratchFolder headless("sequence");
        arguments.back() = (headless.path / "f_%02d.png").string();
        const ChildResult result = renderHeadless(way, arguments);
        ASSERT_EQ(result.exitStatus, 0) << result.out << result.err;
        ASSERT_EQ(fileNames(headless.path), frames);
        for (const std::string& frame : frames)
            EXPECT_TRUE(samePicture(readPicture((headless.path / frame).string()), readPicture((onServer.path / frame).string())))
                << frame;
    }

    const ScratchFolder video("video");
    arguments.back() = (video.path / "clip.mp4").string();
    const ChildResult made = renderHeadless(HEADLESS_WAYS[0], arguments);
    EXPECT_EQ(made.exitStatus, 0) << made.out << made.err;
    EXPECT_EQ(fileNames(video.path), std::vector<std::string>{"clip.mp4"});
    EXPECT_GT(fs::file_size(video.path / "clip.mp4"), 0u);
}

// --check of a clean pair, one that does not compile and one with a warning: the same reports,
// diagnostics and exit status as on an X server.
TEST(Headless, ChecksAreTheXServers)
{
    const std::vector<std::string> arguments = {"--check", "phong", "../tests/gallery/fixtures/compile_error",
                                                "../tests/gallery/fixtures/warning"};
    const ChildResult onServer = renderOnXServer(arguments);
    EXPECT_EQ(onServer.exitStatus, 1);
    EXPECT_NE(onServer.err.find("shaders/../tests/gallery/fixtures/compile_error.fs:6:"), std::string::npos) << onServer.err;
    EXPECT_NE(onServer.err.find(": warning: "), std::string::npos) << onServer.err;
    for (const HeadlessWay& way : HEADLESS_WAYS) {
        SCOPED_TRACE(way.name);
        const ChildResult result = renderHeadless(way, arguments);
        EXPECT_EQ(result.exitStatus, onServer.exitStatus);
        EXPECT_EQ(result.out, onServer.out);
        EXPECT_EQ(result.err, onServer.err);
    }
}

// Where there is neither an X display to use nor Mesa's EGL: what is missing and what brings it,
// as glvnd's and Mesa's own variables make a machine without Mesa's EGL driver or its GL drivers.
struct MissingCase {
    const char* name;
    HeadlessWay way;
    EnvironmentChange missing;
    std::vector<std::string> lineHas;
};

const MissingCase MISSING_CASES[] = {
    {"no display, no EGL driver", {"DISPLAY unset", nullptr, false},
     {"__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/egl_vendor.json"},
     {"no X display (DISPLAY is not set)", "install libegl-mesa0"}},
    {"no display, no GL driver", {"DISPLAY unset", nullptr, false}, {"LIBGL_DRIVERS_PATH", "/nonexistent"},
     {"no X display (DISPLAY is not set)", "install libgl1-mesa-dri"}},
    {"--headless, no EGL driver", {"--headless", NO_SERVER_DISPLAY, true},
     {"__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/egl_vendor.json"}, {"--headless: ", "install libegl-mesa0"}},
};

// One line on standard error (after any of Mesa's own), exit status 1, and no work done: no build
// report, no picture.
TEST(Headless, WithoutEglSaysWhatToInstall)
{
    const ScratchFolder folder("missing");
    const std::string picture = (folder.path / "out.png").string();
    for (const MissingCase& entry : MISSING_CASES) {
        SCOPED_TRACE(entry.name);
        const ChildResult result = renderHeadless(entry.way, {"phong", "-o", picture}, {entry.missing});
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_FALSE(fs::exists(picture));
        ASSERT_FALSE(result.err.empty());
        ASSERT_EQ(result.err.back(), '\n');
        const std::string line = result.err.substr(result.err.rfind('\n', result.err.size() - 2) + 1);
        EXPECT_EQ(line.rfind("tesmorel-render: ", 0), 0u) << line;
        for (const std::string& part : entry.lineHas)
            EXPECT_NE(line.find(part), std::string::npos) << part << " in " << line;
    }
}

} // namespace
