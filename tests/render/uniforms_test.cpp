// The author's --uniform and --texture settings on real frames: each kind of value written by a
// fixture pair as a colour, images on samplers of the author's own beside the viewer's two, and the
// line that each setting the program cannot take prints after the build report.
#include "render_harness.h"

#include "app/app_state.h"
#include "render/render.h"
#include "resources/shader_program.h"

#include <string>
#include <vector>

namespace {
constexpr const char* REPORT_HEADER = "-Compiling-------------------------------------";
const std::vector<std::string> CLEAN_REPORT = {REPORT_HEADER, "Fragment shader Ok", "Vertex shader Ok", "Link Ok"};

// The middle of the window, where the sphere always is.
constexpr int MIDDLE_X = WINDOW_WIDTH / 2;
constexpr int MIDDLE_Y = WINDOW_HEIGHT / 2;

// A colour probe: within tolerance in every channel.
constexpr Rgb RED = {255, 0, 0};

// Writes the pair <name> whose fragments all take the colour expression, after the declarations.
void writeProbePair(const std::string& name, const std::string& declarations, const std::string& colour)
{
    writeShaderPair(name, PLAIN_VERTEX_SHADER,
                    "#version 120\n" + declarations + "\nvoid main() { gl_FragColor = " + colour + "; }\n");
}

// Draws the sphere straight on with the viewer's white fixture textures; the first frame of a test
// builds its pair.
class UniformsTest : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        if (HasFatalFailure())
            return;
        useFixtureTextures();
        app.objectIndex = 2;
        app.cameraPitch = 0.0;
        app.lightDistance = 1.0;
        app.options = &options_;
    }

    // The first frame's console lines, and its middle pixel in colour_.
    std::vector<std::string> firstFrame(const std::string& label)
    {
        Frame frame;
        const std::vector<std::string> lines = drawFrameLines(label, frame);
        colour_ = frame.at(MIDDLE_X, MIDDLE_Y);
        return lines;
    }

    Rgb colour_;
    // The command line's settings of the test.
    Options options_;
};

// One kind of value: the fixture's declarations and colour, the settings, and the colour they give.
struct ValueCase {
    const char* label;
    const char* declarations;
    const char* colour;
    std::vector<NamedValue> settings;
    Rgb expected;
};

void PrintTo(const ValueCase& c, std::ostream* out)
{
    *out << c.label;
}

class UniformValueTest : public UniformsTest, public ::testing::WithParamInterface<ValueCase> {};

// Every uniform starts at 0 (black); the settings alone give the expected colour. The matrices
// show their columns, so a transposed upload shows another colour.
TEST_P(UniformValueTest, SettingShowsInThePicture)
{
    const ValueCase& c = GetParam();
    writeProbePair("probe", c.declarations, c.colour);
    app.shaderName = "probe";
    options_.uniforms = c.settings;

    EXPECT_EQ(firstFrame(c.label), CLEAN_REPORT);
    EXPECT_EQ(app.lastBuild.refusedSettings, 0);
    EXPECT_TRUE(colourNear(colour_, c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, UniformValueTest,
    ::testing::Values(
        ValueCase{"float", "uniform float Level;", "vec4(Level, 0.0, 0.0, 1.0)", {{"Level", "0.6"}}, {153, 0, 0}},
        ValueCase{"vec3", "uniform vec3 Tint;", "vec4(Tint, 1.0)", {{"Tint", "0.2, 0.4,0.8"}}, {51, 102, 204}},
        ValueCase{"int", "uniform int Steps;", "vec4(float(Steps) / 10.0, 0.0, 0.0, 1.0)", {{"Steps", "7"}},
                  {178, 0, 0}},
        ValueCase{"ivec2", "uniform ivec2 Cells;", "vec4(vec2(Cells) / 4.0, 0.0, 1.0)", {{"Cells", "1,3"}},
                  {64, 191, 0}},
        ValueCase{"bool", "uniform bool Lit;", "Lit ? vec4(0.0, 1.0, 0.0, 1.0) : vec4(1.0, 0.0, 0.0, 1.0)",
                  {{"Lit", "true"}}, {0, 255, 0}},
        ValueCase{"mat2", "uniform mat2 Turn;", "vec4(Turn * vec2(1.0, 0.0), Turn[1][0], 1.0)",
                  {{"Turn", "0.1,0.2,0.3,0.4"}}, {26, 51, 77}},
        ValueCase{"mat4", "uniform mat4 Place;", "vec4(Place[3].xyz, 1.0)",
                  {{"Place", "1,0,0,0, 0,1,0,0, 0,0,1,0, 0.2,0.4,0.6,1"}}, {51, 102, 153}},
        ValueCase{"mat3x2", "uniform mat3x2 Frame;", "vec4(Frame[2], Frame[0].y, 1.0)",
                  {{"Frame", "0.1,0.2,0.3,0.4,0.5,0.6"}}, {128, 153, 51}},
        ValueCase{"array elements", "uniform float Weights[3];", "vec4(Weights[0], Weights[1], Weights[2], 1.0)",
                  {{"Weights[1]", "0.5"}, {"Weights[2]", "0.25"}, {"Weights", "0.2"}}, {51, 128, 64}}),
    [](const auto& named) {
        std::string name = named.param.label;
        for (char& ch : name)
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

// A 2D image and a cube map of the author's own, each on its own unit from 2 up, while the
// viewer's white 2D texture and cube map stay on units 1 and 0: blue is their mean, which any
// image of the author's bound over them would darken.
TEST_F(UniformsTest, TexturesGoOnUnitsOfTheirOwnBesideTheViewers)
{
    writeSolidPng("tex/pattern.png", {200, 40, 60});
    writeCubeFaces("tex/sky", {Rgb{30, 150, 90}, {30, 150, 90}, {30, 150, 90}, {30, 150, 90}, {30, 150, 90},
                               {30, 150, 90}});
    writeProbePair("textured",
                   "uniform sampler2D Pattern;\nuniform samplerCube Sky;\n"
                   "uniform sampler2D Tex2D;\nuniform samplerCube TexCube;",
                   "vec4(texture2D(Pattern, vec2(0.5)).r, textureCube(Sky, vec3(0.0, 0.0, 1.0)).g,"
                   " 0.5 * texture2D(Tex2D, vec2(0.5)).b + 0.5 * textureCube(TexCube, vec3(0.0, 0.0, 1.0)).b, 1.0)");
    app.shaderName = "textured";
    options_.textures = {{"Pattern", "tex/pattern.png"}, {"Sky", "tex/sky"}};

    EXPECT_EQ(firstFrame("author_textures"), CLEAN_REPORT);
    EXPECT_TRUE(colourNear(colour_, {200, 150, 255}));
    ASSERT_EQ(app.authorTextures.size(), 2u);
    EXPECT_EQ(app.authorTextures[0].unit, 2);
    EXPECT_EQ(app.authorTextures[1].unit, 3);
}

// The values live on the program: a rebuild of a changed pair sets them again, and the frames
// after it show them through the new program.
TEST_F(UniformsTest, ValuesAreSetAgainOnEveryBuild)
{
    writeProbePair("swap", "uniform vec3 Tint;", "vec4(Tint, 1.0)");
    app.shaderName = "swap";
    options_.uniforms = {{"Tint", "1,0,0"}};
    firstFrame("before_rebuild");
    ASSERT_TRUE(colourNear(colour_, RED));

    writeProbePair("swap", "uniform vec3 Tint;", "vec4(Tint.zxy, 1.0)");
    EXPECT_EQ(splitLines(captureStdout(buildShaderProgram)), CLEAN_REPORT);
    EXPECT_TRUE(colourNear(drawFrame("after_rebuild").at(MIDDLE_X, MIDDLE_Y), {0, 255, 0}));
}

// A setting the program cannot take: its line after the report, and whether it counts as refused
// (the renderer then exits 2); the frame goes on without it.
struct ProblemCase {
    const char* label;
    std::vector<NamedValue> uniforms;
    std::vector<NamedValue> textures;
    std::vector<std::string> lines;
    int refused;
};

void PrintTo(const ProblemCase& c, std::ostream* out)
{
    *out << c.label;
}

class SettingProblemTest : public UniformsTest, public ::testing::WithParamInterface<ProblemCase> {};

// The pair reads a vec3, a float array and a sampler: red from Tint and black from Pattern, which
// every case sets well first, so the picture shows that the good settings stay and the bad one
// changes nothing.
TEST_P(SettingProblemTest, PrintsOneLineAfterTheReportAndGoesOn)
{
    const ProblemCase& c = GetParam();
    writeProbePair("brick", "uniform vec3 Tint;\nuniform float Weights[2];\nuniform sampler2D Pattern;",
                   "vec4(Tint, 0.0) + vec4(0.0, Weights[0] + Weights[1], texture2D(Pattern, vec2(0.5)).b, 1.0)");
    app.shaderName = "brick";
    options_.uniforms = {{"Tint", "1,0,0"}};
    options_.uniforms.insert(options_.uniforms.end(), c.uniforms.begin(), c.uniforms.end());
    writeSolidPng("tex/black.png", BACKGROUND);
    options_.textures = {{"Pattern", "tex/black.png"}};
    options_.textures.insert(options_.textures.end(), c.textures.begin(), c.textures.end());

    std::vector<std::string> expected = CLEAN_REPORT;
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(firstFrame(c.label), expected);
    EXPECT_EQ(app.lastBuild.refusedSettings, c.refused);
    EXPECT_TRUE(colourNear(colour_, RED));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingProblemTest,
    ::testing::Values(
        ProblemCase{"unused", {{"BrickColor", "1,0,0"}}, {}, {"Uniform BrickColor is not used by shaders/brick"}, 0},
        ProblemCase{"unused texture", {}, {{"Bumps", "tex/white.png"}}, {"Uniform Bumps is not used by shaders/brick"}, 0},
        ProblemCase{"malformed",
                    {{"Tint", "1,x,0"}},
                    {},
                    {"Uniform Tint: bad value '1,x,0' for a vec3, which takes 3 numbers separated by commas"},
                    1},
        ProblemCase{"wrong count",
                    {{"Weights[1]", "1,1"}},
                    {},
                    {"Uniform Weights[1]: 2 values given in '1,1' for a float, which takes a number"},
                    1},
        ProblemCase{"out of range",
                    {{"Weights[2]", "1"}},
                    {},
                    {"Uniform Weights[2] is out of range: the array has 2 elements"},
                    1},
        ProblemCase{"sampler given a value",
                    {{"Pattern", "3"}},
                    {},
                    {"Uniform Pattern: a sampler2D takes an image, given with --texture"},
                    1},
        ProblemCase{"image on a vector",
                    {},
                    {{"Tint", "tex/white.png"}},
                    {"Uniform Tint is a vec3: --texture takes a sampler2D or a samplerCube"},
                    1},
        ProblemCase{"image that does not load", {}, {{"Pattern", "tex/none.png"}}, {"Could not load image tex/none.png"}, 0}),
    [](const auto& named) {
        std::string name = named.param.label;
        for (char& ch : name)
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

} // namespace
