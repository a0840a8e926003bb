// tesmorel-render as a build check: its exit status and messages for clean, missing and broken
// shader pairs and for malformed command lines, run as a real process on a real GL.
#include "console_text.h"
#include "gallery_support.h"
#include "x_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace {
constexpr const char* FIXTURES = "../tests/gallery/fixtures/"; // relative to shaders/

// True when the path leads to a readable file.
bool fileExists(const std::string& path)
{
    return std::ifstream(path).good();
}

// One run: its arguments (an output path is added unless the case writes its own), whether the
// display is taken away, and what the run must give.
struct StatusCase {
    const char* name;
    std::vector<std::string> arguments;
    int exitStatus;
    std::string outContains;
    std::string errStartsWith;
    bool withoutDisplay = false;
};

// A case as test names and messages show it: its name.
std::ostream& operator<<(std::ostream& out, const StatusCase& entry)
{
    return out << entry.name;
}

// A fixture pair's shader name, which leads from shaders/ to tests/gallery/fixtures/.
std::string fixture(const char* pair)
{
    return std::string(FIXTURES) + pair;
}

const StatusCase STATUS_CASES[] = {
    {"CleanPairChecks", {"phong", "--check"}, 0, CLEAN_REPORT_TEXT, ""},
    {"CleanPairRenders", {"phong"}, 0, CLEAN_REPORT_TEXT, ""},
    {"MissingFragmentFile", {"no_such_pair", "--check"}, 1,
     "Could not open shaders/no_such_pair.fs for reading\n",
     "shaders/no_such_pair.fs: error: could not open the file for reading\n"},
    {"MissingVertexFile", {fixture("fragment_only"), "--check"}, 1,
     "Fragment shader Ok\nCould not open shaders/../tests/gallery/fixtures/fragment_only.vs for reading\n",
     "shaders/../tests/gallery/fixtures/fragment_only.vs: error: could not open the file for reading\n"},
    {"CompileError", {fixture("compile_error"), "--check"}, 1, "Compile log for fragment shader : \n",
     "shaders/../tests/gallery/fixtures/compile_error.fs:6:"},
    {"CompileErrorRendersNothing", {fixture("compile_error")}, 1, "Compile log for fragment shader : \n",
     "tesmorel-render: a shader did not compile; no picture written"},
    {"LinkErrorUnwrittenVarying", {fixture("unwritten_varying"), "--check"}, 1,
     "Vertex shader Ok\nCompile log for link : \n", "shaders/../tests/gallery/fixtures/unwritten_varying: error: "},
    {"LinkErrorNoMain", {fixture("no_main"), "--check"}, 1, "Vertex shader Ok\nCompile log for link : \n",
     "shaders/../tests/gallery/fixtures/no_main: error: "},
    {"LinkErrorRendersNothing", {fixture("no_main")}, 1, "Compile log for link : \n",
     "tesmorel-render: the program did not link; no picture written"},
    // An image the picture was to be drawn with that does not load: no picture, status 1.
    {"Missing2DTexture", {"phong", "textures/none.jpg"}, 1, "Could not load image textures/none.jpg\n",
     "tesmorel-render: an image did not load; no picture written\n"},
    {"MissingCubeMapFace", {"reflect", "textures/crate.jpg", "textures/none"}, 1,
     "Could not load image textures/none_front.png\n", "tesmorel-render: images did not load; no picture written\n"},
    {"MissingAuthorTexture", {"bump", "--texture", "NormalMap=textures/none.png"}, 1,
     "Could not load image textures/none.png\n", "tesmorel-render: an image did not load; no picture written\n"},
    // A frame past the frame limit ends the run: status 1, the reason, no picture.
    {"FramePastTheLimit", {fixture("endless"), "--frame-limit", "0.5"}, 1, CLEAN_REPORT_TEXT,
     "tesmorel-render: Frame took longer than 0.5 s: shaders/../tests/gallery/fixtures/endless is too slow to draw "
     "at this size; no picture written\n"},
    {"UnwritablePicture", {"phong", "-o", "/no/such/directory/out.png"}, 1, CLEAN_REPORT_TEXT,
     "tesmorel-render: cannot write /no/such/directory/out.png"},
    // Without a display the GL context comes from EGL: the check runs as on an X server.
    {"NoDisplay", {"phong", "--check"}, 0, CLEAN_REPORT_TEXT, "", true},
    {"UnknownOption", {"phong", "--colour", "red"}, 2, "",
     "tesmorel-render: unknown option --colour\nUsage: "},
    {"Typo", {"phong", "--wireframes"}, 2, "", "tesmorel-render: unknown option --wireframes (did you mean --wireframe?)\nUsage: "},
    {"ShortHelp", {"-h"}, 0, "  --check ", ""},
    {"BadValue", {"--size", "big"}, 2, "",
     "tesmorel-render: bad value 'big' for option '--size': expected WxH\nUsage: "},
    {"Help", {"--help"}, 0, "  --check ", ""},
    // Values a float cannot hold are refused like any malformed value; a denormal is a number.
    {"CameraBeyondFloat", {"phong", "--camera", "0,20,1e39"}, 2, "",
     "tesmorel-render: bad value '0,20,1e39' for option '--camera': expected YAW,PITCH,DISTANCE\nUsage: "},
    {"LightBeyondFloat", {"phong", "--light", "-3.5e38,180,10"}, 2, "",
     "tesmorel-render: bad value '-3.5e38,180,10' for option '--light': expected YAW,PITCH,DISTANCE\nUsage: "},
    {"DenormalCameraAndLight", {"phong", "--camera", "1e-320,20,20", "--light", "0,1e-320,10"}, 0,
     CLEAN_REPORT_TEXT, ""},
};

class ExitStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(ExitStatus, GivesItsStatusAndMessage)
{
    const StatusCase& entry = GetParam();
    const std::string picture = scratchPicturePath(entry.name);
    std::vector<std::string> command = {RENDER_PROGRAM};
    command.insert(command.end(), entry.arguments.begin(), entry.arguments.end());
    const bool ownOutput = std::find(command.begin(), command.end(), "-o") != command.end();
    if (!ownOutput)
        command.insert(command.end(), {"-o", picture});

    const EnvironmentChange display = entry.withoutDisplay ? EnvironmentChange{"DISPLAY", "", true}
                                                           : EnvironmentChange{"DISPLAY", privateDisplay()};
    const ChildResult result = runChild(command, {display});

    EXPECT_EQ(result.exitStatus, entry.exitStatus) << result.out << result.err;
    EXPECT_NE(result.out.find(entry.outContains), std::string::npos) << result.out;
    EXPECT_EQ(result.err.rfind(entry.errStartsWith, 0), 0u) << result.err;
    // A picture exists exactly when a render succeeded.
    const bool rendered = entry.exitStatus == 0 && std::find(command.begin(), command.end(), "--check") == command.end()
        && std::find(command.begin(), command.end(), "--help") == command.end()
        && std::find(command.begin(), command.end(), "-h") == command.end();
    EXPECT_EQ(fileExists(picture), rendered);
    std::remove(picture.c_str());
}

INSTANTIATE_TEST_SUITE_P(Renderer, ExitStatus, ::testing::ValuesIn(STATUS_CASES),
                         [](const ::testing::TestParamInfo<StatusCase>& named) { return named.param.name; });

// A clean pair's check prints exactly its four-line report and the count, and nothing on standard
// error, where only diagnostics go.
TEST(ExitStatus, CheckPrintsOnlyTheReport)
{
    const ChildResult result = runRenderer({"phong", "--check"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, CLEAN_REPORT_TEXT + "1 pair: 1 built, 0 failed\n");
    EXPECT_EQ(result.err, "");
}

} // namespace
