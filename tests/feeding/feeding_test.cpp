// Pairs written for today's tutorials, engines and peers, drawn by tesmorel-render as real
// processes on a real GL: their attributes and uniforms fed by name, by location, by --attribute
// and by --uniform NAME=@QUANTITY, uniform blocks set, the "Fed:" line, and the refusals.
#include "child_process.h"
#include "rgb_picture.h"
#include "scratch_files.h"
#include "x_server.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {
constexpr const char* RENDER_PROGRAM = TESMOREL_RENDER_PROGRAM;
// Fixture pairs, named from shaders/.
const std::string FIXTURES = "../tests/feeding/fixtures/";
// The same folder, from the repository root.
const std::string FIXTURES_FROM_ROOT = "tests/feeding/fixtures/";
// Levels per channel that the rasteriser's rounding may move a pixel.
constexpr int PIXEL_TOLERANCE = 3;
// The share of pixels two silhouettes of the same object may differ in: edge pixels only.
constexpr double SILHOUETTE_MISMATCH = 0.003;

// Runs tesmorel-render on this process's private display, from the repository root.
ChildResult render(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), RENDER_PROGRAM);
    return runChild(arguments, {{"DISPLAY", privateDisplay()}}, 150);
}

// Draws the fixture pair with the arguments into the file and reads the picture back.
Image drawn(const std::string& pair, std::vector<std::string> arguments, const std::string& path,
            std::string* report = nullptr)
{
    arguments.insert(arguments.begin(), FIXTURES + pair);
    arguments.insert(arguments.end(), {"-o", path});
    const ChildResult result = render(arguments);
    EXPECT_EQ(result.exitStatus, 0) << pair << "\n" << result.out << result.err;
    if (report != nullptr)
        *report = result.out;
    return readPicture(path);
}

const Rgb& pixel(const Image& image, int x, int y)
{
    return image.pixels[static_cast<std::size_t>(y * image.width + x)];
}

bool isBackground(const Rgb& colour)
{
    return colour.r == 0 && colour.g == 0 && colour.b == 0;
}

// The share of pixels that are background in one picture and not in the other.
double silhouetteMismatch(const Image& a, const Image& b)
{
    if (a.width != b.width || a.height != b.height || a.pixels.empty())
        return 1.0;
    std::size_t differ = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        differ += isBackground(a.pixels[i]) != isBackground(b.pixels[i]) ? 1 : 0;
    return static_cast<double>(differ) / static_cast<double>(a.pixels.size());
}

// The count of pixels that are not background.
std::size_t coveredPixels(const Image& image)
{
    std::size_t covered = 0;
    for (const Rgb& colour : image.pixels)
        covered += isBackground(colour) ? 0 : 1;
    return covered;
}

// The report's line that starts with the prefix; empty when there is none.
std::string lineStarting(const std::string& report, const std::string& prefix)
{
    for (std::size_t at = 0; at < report.size();) {
        const std::size_t end = std::min(report.find('\n', at), report.size());
        if (report.compare(at, prefix.size(), prefix) == 0)
            return report.substr(at, end - at);
        at = end + 1;
    }
    return {};
}

std::string described(const Rgb& colour)
{
    return std::to_string(colour.r) + "," + std::to_string(colour.g) + "," + std::to_string(colour.b);
}

bool near(int a, int b)
{
    return std::abs(a - b) <= PIXEL_TOLERANCE;
}

class FeedingTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(privateDisplay().empty()) << "no X server for the test"; }
    ScratchFolder folder{"tesmorel-feeding"};
};

// A tutorial's #version 330 core pair, and a WebGL-style one, draw the object where the classic
// pair draws it, on every object; the tutorial's is lit (bright and dark parts of its blue).
TEST_F(FeedingTest, TodaysPairsDrawEachObjectWhereTheClassicPairDoes)
{
    for (const char* object : {"teapot", "cube", "sphere"}) {
        SCOPED_TRACE(object);
        const Image classic = drawn("classic_flat", {"--object", object}, folder / "classic.png");
        const Image tutorial = drawn("tutorial_lit", {"--object", object}, folder / "tutorial.png");
        const Image web = drawn("web_style", {"--object", object}, folder / "web.png");
        ASSERT_GT(coveredPixels(classic), 2000u);
        EXPECT_LT(silhouetteMismatch(classic, tutorial), SILHOUETTE_MISMATCH);
        // The colour attribute is the material's white: the same picture as the classic white.
        EXPECT_GT(comparePictures(classic, web, PIXEL_TOLERANCE).shareWithinTolerance, 0.997);

        int darkest = 255;
        int brightest = 0;
        for (const Rgb& colour : tutorial.pixels) {
            if (isBackground(colour))
                continue;
            EXPECT_GE(colour.b, colour.r);
            darkest = std::min<int>(darkest, colour.b);
            brightest = std::max<int>(brightest, colour.b);
        }
        EXPECT_GT(brightest - darkest, 100) << "not lit: blue from " << darkest << " to " << brightest;
    }
}

// A material written as for three.js (no #version, the library's names undeclared, a mat3 made of
// modelMatrix) builds and draws each object where the classic pair does, lit from the eye: its
// light worked out in view space (red) and in world space (green) agree, bright where the object
// faces the camera and dark at its rims; its texture coordinates arrive (blue's stripes).
TEST_F(FeedingTest, AThreeJsMaterialDrawsPlacedAndLit)
{
    constexpr int LIGHTS_AGREE = 8;
    for (const char* object : {"teapot", "sphere"}) {
        SCOPED_TRACE(object);
        const Image classic = drawn("classic_flat", {"--object", object}, folder / "classic.png");
        std::string report;
        const Image material = drawn("material_lit", {"--object", object}, folder / "material.png", &report);
        EXPECT_EQ(lineStarting(report, "Fed:"),
                  "Fed: position normal uv modelMatrix modelViewMatrix projectionMatrix normalMatrix cameraPosition");
        ASSERT_GT(coveredPixels(material), 2000u);
        EXPECT_LT(silhouetteMismatch(classic, material), SILHOUETTE_MISMATCH);

        std::size_t covered = 0;
        std::size_t agreeing = 0;
        int darkest = 255, brightest = 0, leastBlue = 255, mostBlue = 0;
        for (const Rgb& colour : material.pixels) {
            if (isBackground(colour) || (colour.r == 255 && colour.g == 255 && colour.b == 255))
                continue; // the light's marker is white
            ++covered;
            agreeing += std::abs(colour.r - colour.g) <= LIGHTS_AGREE ? 1 : 0;
            darkest = std::min<int>(darkest, colour.r);
            brightest = std::max<int>(brightest, colour.r);
            leastBlue = std::min<int>(leastBlue, colour.b);
            mostBlue = std::max<int>(mostBlue, colour.b);
        }
        EXPECT_GT(static_cast<double>(agreeing), 0.99 * static_cast<double>(covered));
        EXPECT_GT(brightest, 240);
        EXPECT_LT(darkest, 80);
        EXPECT_GT(mostBlue - leastBlue, 80);
    }
}

// An error in such a material is reported on the author's own line, the declarations added before
// it notwithstanding.
TEST_F(FeedingTest, AThreeJsMaterialsErrorIsOnTheAuthorsLine)
{
    fs::copy_file(FIXTURES_FROM_ROOT + "material_lit.fs", folder / "broken.fs");
    {
        std::ifstream vertex(FIXTURES_FROM_ROOT + "material_lit.vs");
        std::ofstream broken(folder / "broken.vs");
        std::string line;
        for (int number = 1; std::getline(vertex, line); ++number)
            broken << (number == 16 ? "    vUv = uv + undeclaredThing;" : line) << "\n";
    }
    const std::string pair = fs::relative(folder / "broken", "shaders").string();
    const ChildResult result = render({pair, "-o", folder / "broken.png"});
    EXPECT_NE(result.exitStatus, 0);
    EXPECT_NE(result.out.find("broken.vs:16:"), std::string::npos) << result.out;
}

// What was fed is said once, after the build: the active names in the GL's order; a classic pair
// says nothing new; the author's value wins over the scene's and is not listed.
TEST_F(FeedingTest, TheFedLineNamesWhatWasFed)
{
    std::string report;
    drawn("tutorial_lit", {}, folder / "a.png", &report);
    EXPECT_EQ(lineStarting(report, "Fed:"), "Fed: aPos aNormal model view projection lightPos viewPos objectColor");

    const Image red = drawn("tutorial_lit", {"--uniform", "objectColor=1,0,0"}, folder / "b.png", &report);
    EXPECT_EQ(lineStarting(report, "Fed:"), "Fed: aPos aNormal model view projection lightPos viewPos");
    for (const Rgb& colour : red.pixels)
        EXPECT_EQ(colour.b, colour.g) << "the author's red times the shader's blue tint gives no green or blue";

    drawn("classic_flat", {}, folder / "c.png", &report);
    EXPECT_EQ(report.find("Fed"), std::string::npos) << report;
    EXPECT_EQ(report.find("not fed"), std::string::npos) << report;
}

// Uniform blocks: the camera's matrices fed into a block with an instance name, the author's tint
// set by Block.member, by Instance.member and by a member's own name.
TEST_F(FeedingTest, UniformBlocksAreFedAndSetByTheAuthor)
{
    const Image classic = drawn("classic_flat", {}, folder / "classic.png");
    struct Case {
        const char* what;
        std::vector<std::string> settings;
        Rgb expected;
    } const cases[] = {
        {"Block.member", {"--uniform", "Tint.tint=0,1,0,1", "--uniform", "Tint.gain=1"}, {0, 255, 0}},
        {"member alone", {"--uniform", "tint=1,0,1,1", "--uniform", "gain=0.5"}, {128, 0, 128}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        std::string report;
        const Image picture = drawn("blocks", test.settings, folder / "blocks.png", &report);
        EXPECT_EQ(lineStarting(report, "Fed:"), "Fed: inPosition inNormal Camera.projectionMatrix Camera.viewMatrix");
        EXPECT_LT(silhouetteMismatch(classic, picture), SILHOUETTE_MISMATCH);
        const Rgb& centre = pixel(picture, picture.width / 2, picture.height / 2);
        EXPECT_TRUE(near(centre.r, test.expected.r) && near(centre.g, test.expected.g)
                    && near(centre.b, test.expected.b))
            << described(centre);
    }
}

// The camera's block read by its instance name: the author's view, nearer than the orbit camera's,
// wins over the scene's and makes the object larger.
TEST_F(FeedingTest, AnInstanceMemberIsSetByItsInstanceName)
{
    const std::string nearer = "1,0,0,0,0,1,0,0,0,0,1,0,0,0,-8,1";
    const Image picture = drawn("blocks",
                                {"--uniform", "Tint.tint=1,1,1,1", "--uniform", "gain=1", "--uniform",
                                 "camera.viewMatrix=" + nearer, "--object", "sphere"},
                                folder / "instance.png");
    const Image fed = drawn("blocks", {"--uniform", "Tint.tint=1,1,1,1", "--uniform", "gain=1", "--object", "sphere"},
                            folder / "fed.png");
    // At 8 units rather than 20 the sphere covers far more of the picture.
    EXPECT_GT(coveredPixels(picture), coveredPixels(fed) * 2);
}

// Names of the author's own: --attribute feeds the position, @ binds matrices, the clock and the
// frame; a known name of the wrong type gets its line and is left alone.
TEST_F(FeedingTest, AttributeAndQuantitySettingsFeedTheAuthorsNames)
{
    const Image classic = drawn("classic_flat", {}, folder / "classic.png");
    const std::vector<std::string> settings = {
        "--attribute", "corner=position",          "--uniform", "camera=@viewProjection",
        "--uniform",   "placement=@model",         "--uniform", "clock=@time",
        "--uniform",   "frameCount=@frame",        "--time",    "0.25",
    };
    std::string report;
    const Image picture = drawn("own_names", settings, folder / "own.png", &report);
    EXPECT_EQ(lineStarting(report, "Uniform model"), "Uniform model is a float: not fed as model");
    EXPECT_LT(silhouetteMismatch(classic, picture), SILHOUETTE_MISMATCH);
    const Rgb& centre = pixel(picture, picture.width / 2, picture.height / 2);
    EXPECT_TRUE(near(centre.r, 64) && centre.g == 0 && centre.b == 0) << described(centre);

    // Frame 2 of a sequence at 4 frames a second: the time is --time + 2 / 4, the frame 2.
    std::vector<std::string> sequence = {FIXTURES + "own_names", "--frames", "3", "--fps", "4",
                                         "-o", folder / "f_%02d.png"};
    sequence.insert(sequence.end(), settings.begin(), settings.end());
    const ChildResult result = render(sequence);
    ASSERT_EQ(result.exitStatus, 0) << result.out << result.err;
    const Image third = readPicture(folder / "f_02.png");
    const Rgb& later = pixel(third, third.width / 2, third.height / 2);
    EXPECT_TRUE(near(later.r, 191) && near(later.g, 128)) << described(later);

    // Without --attribute the position does not arrive: the line says so, nothing is drawn.
    const Image unfed = drawn("own_names", {"--uniform", "camera=@viewProjection"}, folder / "unfed.png", &report);
    EXPECT_EQ(lineStarting(report, "Attribute"), "Attribute corner is not fed: no known name (--attribute NAME=QUANTITY feeds one)");
    EXPECT_LT(coveredPixels(unfed), 200u);
}

// Unknown names at the tutorials' locations 0 and 1 get position and normal, each with a line;
// a position under two names feeds both; a name at no explicit location is named as not fed.
TEST_F(FeedingTest, ExplicitLocationsAndTwoNamesForOneQuantity)
{
    const Image classic = drawn("classic_flat", {}, folder / "classic.png");
    std::string report;
    const Image picture = drawn("by_location", {}, folder / "located.png", &report);
    EXPECT_LT(silhouetteMismatch(classic, picture), SILHOUETTE_MISMATCH);
    EXPECT_NE(report.find("Attribute where at location 0 is fed the position, by its location"), std::string::npos)
        << report;
    EXPECT_NE(report.find("Attribute facing at location 1 is fed the normal, by its location"), std::string::npos)
        << report;
    EXPECT_NE(report.find("Attribute spare is not fed"), std::string::npos) << report;
    const std::string fed = lineStarting(report, "Fed:");
    for (const char* name : {" where", " facing", " aPos", " MVP"})
        EXPECT_NE(fed.find(name), std::string::npos) << fed;
}

// A sampler bound to the cube map's unit by its layout is moved, with a line, and reads nothing;
// the author's --texture for it is honoured: the object shows the picture.
TEST_F(FeedingTest, ASamplerBoundToAViewerUnitIsMovedUnlessTheAuthorGivesIt)
{
    Image red;
    red.width = red.height = 4;
    red.pixels.assign(16, Rgb{255, 0, 0});
    ASSERT_TRUE(saveImage(red, folder / "red.png"));
    std::string report;
    const Image moved = drawn("bound_sampler", {"--object", "cube"}, folder / "moved.png", &report);
    EXPECT_EQ(lineStarting(report, "Sampler"), "Sampler picture is bound to unit 0, the cube map's: moved to unit 2");
    const Image given = drawn("bound_sampler", {"--object", "cube", "--texture", "picture=" + folder / "red.png"},
                              folder / "given.png", &report);
    EXPECT_EQ(lineStarting(report, "Sampler"), "");
    const Rgb& centre = pixel(given, given.width / 2, given.height / 2);
    EXPECT_TRUE(near(centre.r, 255) && centre.g < 5 && centre.b < 5) << described(centre);
    // Nothing is bound on the unit it was moved to: the cube reads black, the marker alone shows.
    EXPECT_LT(coveredPixels(moved), 200u);
}

// What cannot be fed gets its line and draws on: an array of blocks, and an @ setting for a name
// the program does not use.
TEST_F(FeedingTest, AnArrayOfBlocksAndAnUnusedNameGetTheirLines)
{
    std::string report;
    const Image picture = drawn("block_array", {"--uniform", "nowhere=@time"}, folder / "array.png", &report);
    EXPECT_NE(report.find("Uniform block Light[0] is one of an array of blocks: it is not fed"), std::string::npos)
        << report;
    EXPECT_NE(report.find("Uniform nowhere is not used by shaders/../tests/feeding/fixtures/block_array"), std::string::npos)
        << report;
    EXPECT_EQ(lineStarting(report, "Fed:"), "Fed: aPos MVP");
    const Rgb& centre = pixel(picture, picture.width / 2, picture.height / 2);
    EXPECT_TRUE(near(centre.r, 51) && near(centre.g, 51) && near(centre.b, 51)) << described(centre);
}

// tesmorel-render reads the directives: the channel's image relative to the pair's file (its
// 512-pixel width in green), the #iUniform default in red, and --uniform over it.
TEST_F(FeedingTest, DirectivesGiveTheChannelAndTheDefaultUnlessTheUniformOption)
{
    std::string report;
    const Image annotated = drawn("directives", {"--object", "cube"}, folder / "default.png", &report);
    EXPECT_EQ(report.find("directives.fs:"), std::string::npos) << report;
    const Rgb& centre = pixel(annotated, annotated.width / 2, annotated.height / 2);
    EXPECT_TRUE(near(centre.r, 64) && near(centre.g, 128) && centre.b == 0) << described(centre);

    const Image set = drawn("directives", {"--object", "cube", "--uniform", "Gain=0.75"}, folder / "set.png");
    const Rgb& setCentre = pixel(set, set.width / 2, set.height / 2);
    EXPECT_TRUE(near(setCentre.r, 191) && near(setCentre.g, 128)) << described(setCentre);
}

// A directive's image that does not load is said in a line, and the picture is drawn with that
// channel black: exit 0, unlike an image an option asked for.
TEST_F(FeedingTest, AChannelImageThatDoesNotLoadSamplesBlack)
{
    std::string report;
    const Image picture = drawn("missing_channel", {"--object", "cube"}, folder / "black.png", &report);
    EXPECT_NE(report.find("Could not load image"), std::string::npos) << report;
    EXPECT_NE(report.find("no_such_image.png"), std::string::npos) << report;
    const Rgb& centre = pixel(picture, picture.width / 2, picture.height / 2);
    EXPECT_TRUE(centre.r == 0 && centre.g == 0 && near(centre.b, 128)) << described(centre);

    const ChildResult asked = render({FIXTURES + "missing_channel", "--object", "cube", "--texture",
                                      "iChannel0=" + folder / "absent.png", "-o", folder / "asked.png"});
    EXPECT_EQ(asked.exitStatus, 1) << asked.out << asked.err;
}

// Uniform blocks the viewer cannot set whole: each gets one line and nothing crashes. A block
// larger than the GL allows is refused (by Mesa's linker, else by the feed); a packed block whose
// unused members the GL dropped names them when the scene feeds the rest; a block whose members
// the GL keeps (std140, or an instance's in Mesa) says nothing.
TEST_F(FeedingTest, BlocksThatCannotBeSetWholeGetALineEach)
{
    const std::string vertex = "#version 330 core\nin vec3 aPos;\nuniform mat4 MVP;\n"
                               "void main() { gl_Position = MVP * vec4(aPos, 1.0); }\n";
    const struct {
        const char* what;
        const char* fragment;
        int exitStatus;
        std::vector<std::string> lineParts; // all in one line of the report; none: no block line
    } cases[] = {
        {"larger than the GL allows",
         "uniform Big {\n    vec4 lightColor;\n    vec4 rest[5000];\n};\n"
         "void main() { colour = lightColor + rest[int(gl_FragCoord.x) % 5000]; }\n",
         1, {"Big", "big"}},
        {"packed, partly active",
         "layout(packed) uniform Scene {\n    vec4 lightColor;\n    vec4 unusedTint; // never read\n"
         "    float unusedGain, unusedBias[2];\n};\nvoid main() { colour = vec4(0.2) + lightColor; }\n",
         0, {"Uniform block Scene is only partly active: its members unusedTint unusedGain unusedBias are not used and not fed"}},
        {"with an instance name, whose members the GL lists as Scene.member: Mesa keeps them all",
         "layout(packed) uniform Scene {\n    vec4 lightColor;\n    vec4 unusedTint;\n} scene;\n"
         "void main() { colour = vec4(0.2) + scene.lightColor; }\n",
         0, {}},
        {"std140: every member active",
         "layout(std140) uniform Scene {\n    vec4 lightColor;\n    vec4 unusedTint;\n};\n"
         "void main() { colour = vec4(0.2) + lightColor; }\n",
         0, {}},
    };
    const std::string pair = fs::relative(folder / "block", "shaders").string();
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        std::ofstream(folder / "block.vs") << vertex;
        std::ofstream(folder / "block.fs") << "#version 330 core\nout vec4 colour;\n" << entry.fragment;
        const ChildResult result = render({pair, "-o", folder / "block.png"});
        EXPECT_EQ(result.exitStatus, entry.exitStatus) << result.out << result.err;
        std::size_t matching = 0;
        std::size_t blockLines = 0;
        std::istringstream lines(result.out);
        for (std::string line; std::getline(lines, line);) {
            blockLines += line.starts_with("Uniform block") ? 1 : 0;
            bool all = true;
            for (const std::string& part : entry.lineParts)
                all = all && line.find(part) != std::string::npos;
            matching += all ? 1 : 0;
        }
        if (entry.lineParts.empty())
            EXPECT_EQ(blockLines, 0u) << result.out;
        else
            EXPECT_EQ(matching, 1u) << result.out;
    }
}

// A quantity that does not exist, or a malformed --attribute, refuses the command line.
TEST_F(FeedingTest, UnknownQuantitiesRefuseTheCommandLine)
{
    const std::vector<std::string> refused[] = {
        {"--attribute", "corner=elbow"},
        {"--attribute", "corner"},
        {"--attribute", "1corner=position"},
        {"--uniform", "camera=@nowhere"},
        {"--uniform", "camera=@"},
    };
    for (const std::vector<std::string>& settings : refused) {
        std::vector<std::string> arguments = {FIXTURES + "own_names", "-o", folder / "x.png"};
        arguments.insert(arguments.end(), settings.begin(), settings.end());
        const ChildResult result = render(arguments);
        EXPECT_EQ(result.exitStatus, 2) << settings[1] << "\n" << result.err;
        EXPECT_FALSE(fs::exists(folder / "x.png"));
    }
}
} // namespace
