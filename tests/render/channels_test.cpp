// The extension's directives on real frames: #iChannel images and --texture iChannelN sampled by
// the pair, their wrap modes and sizes, an unset or missing image sampling black, #iUniform
// defaults and --uniform over them, and the report's line for each directive problem.
#include "render_harness.h"
#include "png_writer.h"

#include "app/app_state.h"
#include "render/render.h"
#include "resources/shader_program.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {
constexpr const char* REPORT_HEADER = "-Compiling-------------------------------------";

// The middle of the window, where the sphere always is.
constexpr int MIDDLE_X = WINDOW_WIDTH / 2;
constexpr int MIDDLE_Y = WINDOW_HEIGHT / 2;

// Writes tex/<name>.png: one row of texels, left to right.
void writeRow(const std::string& name, const std::vector<Rgb>& texels)
{
    PngImage image;
    image.width = static_cast<std::uint32_t>(texels.size());
    image.height = 1;
    for (const Rgb& texel : texels)
        image.samples.insert(image.samples.end(), {static_cast<std::uint8_t>(texel.r),
                                                   static_cast<std::uint8_t>(texel.g),
                                                   static_cast<std::uint8_t>(texel.b)});
    ASSERT_TRUE(writeBytes("tex/" + name + ".png", encodePng(image)));
}

// Draws the sphere straight on with the viewer's white fixture textures; the first frame of a test
// builds its pair, whose fragments all take one colour.
class ChannelsTest : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        if (HasFatalFailure())
            return;
        writeRow("red", {{255, 0, 0}, {255, 0, 0}});
        writeRow("green", {{0, 255, 0}, {0, 255, 0}});
        writeRow("red_green", {{255, 0, 0}, {0, 255, 0}});
        aimAtSphere();
    }

    // The white fixture textures and the sphere straight on, drawn with the test's options.
    void aimAtSphere()
    {
        useFixtureTextures();
        app.objectIndex = 2;
        app.cameraPitch = 0.0;
        app.lightDistance = 1.0;
        app.options = &options_;
    }

    // The record as a viewer just started has it again, for a second pair in the same window.
    void restart()
    {
        resetApp();
        aimAtSphere();
    }

    // Draws the pair "probe" of the fragment source; the console's lines, the middle pixel in
    // colour_.
    std::vector<std::string> draw(const std::string& label, const std::string& fragment,
                                  const std::string& vertex = PLAIN_VERTEX_SHADER)
    {
        writeShaderPair("probe", vertex, fragment);
        app.shaderName = "probe";
        Frame frame;
        const std::vector<std::string> lines = drawFrameLines(label, frame);
        colour_ = frame.at(MIDDLE_X, MIDDLE_Y);
        return lines;
    }

    Rgb colour_;
    Options options_;
};

bool hasLine(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The channel's texel at the middle, with the channel's size in blue (2 texels wide: 128).
const std::string SAMPLE_CHANNEL = "void main()\n{\n"
                                   "    gl_FragColor = vec4(texture2D(iChannel0, vec2(0.25, 0.5)).rg,\n"
                                   "                        iChannelResolution[0].x / 4.0, 1.0);\n}\n";

// The image comes from the directive, relative to the shader's file, unless --texture iChannel0
// names one; the size follows the image either way.
TEST_F(ChannelsTest, ChannelImageFromTheDirectiveOrTheTextureOption)
{
    const std::string source = "#iChannel0 \"file://../tex/red.png\"\n" + SAMPLE_CHANNEL;
    std::vector<std::string> lines = draw("directive", source);
    EXPECT_EQ(lines, (std::vector<std::string>{REPORT_HEADER, "Fragment shader Ok", "Vertex shader Ok", "Link Ok"}));
    EXPECT_TRUE(colourNear(colour_, {255, 0, 128}));

    restart();
    options_.textures = {{"iChannel0", "tex/green.png"}};
    lines = draw("texture option", source);
    EXPECT_TRUE(colourNear(colour_, {0, 255, 128}));
    EXPECT_EQ(app.lastBuild.refusedSettings, 0);
}

// A pair that never names iChannel0 and a directive whose image does not load both sample black;
// the missing image is said on one line.
TEST_F(ChannelsTest, UnsetOrMissingChannelSamplesBlack)
{
    const std::string black = "void main() { gl_FragColor = vec4(texture2D(iChannel0, vec2(0.5)).rgb + vec3(0.0, 0.0, 0.5), 1.0); }\n";
    draw("unset", black);
    EXPECT_TRUE(colourNear(colour_, {0, 0, 128}));

    restart();
    const std::vector<std::string> lines = draw("missing", "#iChannel0 \"../tex/none.png\"\n" + black);
    EXPECT_TRUE(colourNear(colour_, {0, 0, 128}));
    const bool said = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.starts_with("Could not load image shaders/../tex/none.png");
    });
    EXPECT_TRUE(said) << testing::PrintToString(lines);
}

// The wrap mode seen past the image's right edge, nearest texels of a red and a green one: at
// u = 1.25 and 1.75, repeat gives red then green, clamp green twice, mirror green then red; the
// red of each sample is written to red and green, blue full.
struct WrapCase {
    const char* mode;
    Rgb expected;
};

void PrintTo(const WrapCase& c, std::ostream* out)
{
    *out << c.mode;
}

class ChannelWrapTest : public ChannelsTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(ChannelWrapTest, WrapModeShowsPastTheEdge)
{
    const WrapCase& c = GetParam();
    const std::string source = std::string("#iChannel0 \"../tex/red_green.png\"\n#iChannel0::WrapMode \"") + c.mode
        + "\"\n#iChannel0::Filter \"Nearest\"\nvoid main()\n{\n"
          "    gl_FragColor = vec4(texture2D(iChannel0, vec2(1.25, 0.5)).r, texture2D(iChannel0, vec2(1.75, 0.5)).r,"
          " 1.0, 1.0);\n}\n";
    draw(c.mode, source);
    EXPECT_TRUE(colourNear(colour_, c.expected));
}

INSTANTIATE_TEST_SUITE_P(Modes, ChannelWrapTest,
                         ::testing::Values(WrapCase{"Repeat", {255, 0, 255}}, WrapCase{"Clamp", {0, 0, 255}},
                                           WrapCase{"Mirror", {0, 255, 255}}),
                         [](const auto& named) { return std::string(named.param.mode); });

// A cube map's base given as --texture iChannel0 makes the channel a samplerCube: the sphere's
// middle looks along +Z, at the front face.
TEST_F(ChannelsTest, CubeMapBaseMakesTheChannelACubeMap)
{
    writeCubeFaces("tex/faces", FACE_COLOURS);
    options_.textures = {{"iChannel0", "tex/faces"}};
    const std::vector<std::string> lines
        = draw("cube", "void main() { gl_FragColor = textureCube(iChannel0, vec3(0.0, 0.0, 1.0)); }\n");
    EXPECT_TRUE(hasLine(lines, "Link Ok")) << testing::PrintToString(lines);
    EXPECT_TRUE(colourNear(colour_, FACE_COLOURS[0]));
}

// #iUniform declares the uniform with its default, in a GLSL 1.10 pair and in a GLSL ES 3.00 one
// (declared with a precision there); --uniform sets it over the default.
TEST_F(ChannelsTest, AnnotationDefaultsAndTheUniformOption)
{
    const std::string classic = "#iUniform float Level = 0.4 in {0.0, 1.0} step 0.1\n"
                                "#iUniform color3 Tint = color3(0.0, 1.0, 0.5)\n"
                                "void main() { gl_FragColor = vec4(Level, Tint.gb, 1.0); }\n";
    draw("defaults", classic);
    EXPECT_TRUE(colourNear(colour_, {102, 255, 128}));

    restart();
    options_.uniforms = {{"Level", "0.8"}};
    draw("option over default", classic);
    EXPECT_TRUE(colourNear(colour_, {204, 255, 128}));

    restart();
    options_.uniforms = {};
    const std::string esVertex = "#version 300 es\nin vec4 a_position;\nuniform mat4 u_modelViewProjectionMatrix;\n"
                                 "void main() { gl_Position = u_modelViewProjectionMatrix * a_position; }\n";
    const std::string esFragment = "#version 300 es\nprecision mediump float;\n#iUniform vec2 Pair = vec2(0.2, 0.6)\n"
                                   "out vec4 colour;\nvoid main() { colour = vec4(Pair, 0.0, 1.0); }\n";
    const std::vector<std::string> lines = draw("es", esFragment, esVertex);
    EXPECT_TRUE(hasLine(lines, "Link Ok")) << testing::PrintToString(lines);
    EXPECT_TRUE(colourNear(colour_, {51, 153, 0}));
}

// Each directive problem is one line naming file:line, before the compile's; the rest of the
// source builds, a refused range's uniform still declared with its default.
TEST_F(ChannelsTest, DirectiveProblemsAreOneLineEach)
{
    const std::string source = "#iChannel0 ../tex/red.png\n"
                               "#iChannel1 \"https://example.org/a.png\"\n"
                               "#iKeyboard\n"
                               "#iUniform float Level = 0.6 in {1.0, 0.0}\n"
                               "#iUniform half Other = 1.0\n"
                               "void main() { gl_FragColor = vec4(Level, 0.0, 0.0, 1.0); }\n";
    const std::vector<std::string> lines = draw("problems", source);
    const std::vector<std::string> expected = {
        REPORT_HEADER,
        "shaders/probe.fs:1: malformed #iChannel0 directive: expected a quoted value",
        "shaders/probe.fs:2: #iChannel1 \"https://example.org/a.png\": web addresses are not loaded (no network)",
        "shaders/probe.fs:3: unknown directive #iKeyboard ignored",
        "shaders/probe.fs:4: #iUniform Level: its minimum exceeds its maximum",
        "shaders/probe.fs:5: #iUniform: unknown type 'half'",
        "Fragment shader Ok",
        "Vertex shader Ok",
        "Link Ok",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(colourNear(colour_, {153, 0, 0}));
}

// A compiler's error after directive lines is at the author's line.
TEST_F(ChannelsTest, CompileErrorsKeepTheAuthorsLines)
{
    const std::string source = "#iChannel0 \"../tex/red.png\"\n#iUniform float Level = 0.5\n"
                               "void main() { gl_FragColor = vec4(Level, undeclaredName, 0.0, 1.0); }\n";
    const std::vector<std::string> lines = draw("error", source);
    const bool atLineThree = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("0:3(") != std::string::npos && line.find("undeclaredName") != std::string::npos;
    });
    EXPECT_TRUE(atLineThree) << testing::PrintToString(lines);
}
// Directives kept in a shared include file, included twice behind a guard and by both stages: the
// channel's image is found beside the include, the uniforms are declared once with their defaults,
// a problem names the include's own file and line (once for the pair), and a compiler's error after
// the directive lines is at the include's line.
TEST_F(ChannelsTest, DirectivesInAnIncludedFile)
{
    std::filesystem::create_directories("shaders/lib");
    writeTextFile("shaders/lib/knobs.glsl", "#ifndef KNOBS\n#define KNOBS\n#iChannel0 \"file://../../tex/green.png\"\n"
                                            "#iUniform float Gain = 0.4 in {0.0, 1.0}\n"
                                            "#iUniform float Loud = 2.0 in {0.0, 1.0}\n#endif\n");
    const std::vector<std::string> lines
        = draw("include", "#include \"lib/knobs.glsl\"\n#include \"lib/knobs.glsl\"\nvoid main()\n{\n"
                          "    gl_FragColor = vec4(Gain, texture2D(iChannel0, vec2(0.25, 0.5)).g, Loud * 0.25, 1.0);\n}\n",
               "#include \"lib/knobs.glsl\"\n" + std::string(PLAIN_VERTEX_SHADER));
    const std::vector<std::string> expected = {
        REPORT_HEADER,
        "shaders/lib/knobs.glsl:5: #iUniform Loud: its default lies outside its range",
        "Fragment shader Ok",
        "Vertex shader Ok",
        "Link Ok",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(colourNear(colour_, {102, 255, 128}));
    EXPECT_EQ(app.lastBuild.annotations.size(), 2u);

    restart();
    writeTextFile("shaders/lib/broken.glsl", "#iUniform float Gain = 0.4\n#iChannel0 \"../../tex/red.png\"\n"
                                             "float level() { return Gain * undeclaredName; }\n");
    const std::vector<std::string> broken
        = draw("include error", "#include \"lib/broken.glsl\"\nvoid main() { gl_FragColor = vec4(level()); }\n");
    const bool atTheIncludesLine = std::any_of(broken.begin(), broken.end(), [](const std::string& line) {
        return line.starts_with("shaders/lib/broken.glsl:3:") && line.find("undeclaredName") != std::string::npos;
    });
    EXPECT_TRUE(atTheIncludesLine) << testing::PrintToString(broken);
}
// A build whose frame outlasts the limit gives way to the last good build, which draws with the
// channel images of its own build, not those of the build that replaced it.
TEST_F(ChannelsTest, TheKeptBuildDrawsWithItsOwnChannels)
{
    draw("kept", "#iChannel0 \"file://../tex/red.png\"\n" + SAMPLE_CHANNEL);
    ASSERT_TRUE(colourNear(colour_, {255, 0, 128}));
    ASSERT_TRUE(app.programProven);

    // A newer build with another image, whose first frame is judged too slow once finished.
    writeTextFile("shaders/probe.fs", "#iChannel0 \"file://../tex/green.png\"\n" + SAMPLE_CHANNEL);
    captureStdout(buildShaderProgram);
    displayFrame();
    app.frameTooSlow = true;
    const std::vector<std::string> lines = splitLines(captureStdout([] {
        while (!showFinishedFrame()) {
        }
    }));
    EXPECT_TRUE(colourNear(readFrame().at(MIDDLE_X, MIDDLE_Y), {0, 255, 128}));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].ends_with("drawing the last good build")) << lines[0];

    EXPECT_TRUE(colourNear(drawFrame("kept again").at(MIDDLE_X, MIDDLE_Y), {255, 0, 128}));
}
} // namespace
