// The author's model on Mesa's software rasteriser: each format's cube where its silhouette
// predicts, made and kept normals, texture coordinates and the white material reaching the shaders,
// and outlines in wireframe.
#include "render_harness.h"

#include "app/app_state.h"
#include "model/model.h"
#include "model_files.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {
constexpr double PI = 3.14159265358979323846;
constexpr double FIELD_OF_VIEW = 45.0;
constexpr double CAMERA_DISTANCE = 20.0;

const char* const FLAT_COLOUR = "vec4(0.0, 0.8, 0.2, 1.0)";
const Rgb FLAT = {0, 204, 51};

// Pixels from the window's centre of a point on a plane facing the camera, straight on.
std::pair<double, double> offsetOnScreen(double x, double y, double z)
{
    const double focal = 1.0 / std::tan(FIELD_OF_VIEW / 2.0 * PI / 180.0);
    const double depth = CAMERA_DISTANCE - z;
    return {focal * x / depth * WINDOW_HEIGHT / 2.0, focal * y / depth * WINDOW_HEIGHT / 2.0};
}

// The colour at a point given in pixels from the window's centre.
Rgb probe(const Frame& frame, const std::pair<double, double>& offset)
{
    return frame.at(static_cast<int>(std::floor(WINDOW_WIDTH / 2.0 + offset.first)),
                    static_cast<int>(std::floor(WINDOW_HEIGHT / 2.0 + offset.second)));
}

// Whether every point on the plane z of the model is the expected colour.
::testing::AssertionResult pointsAre(const Frame& frame, double z, const std::vector<std::pair<double, double>>& points,
                                     const Rgb& expected)
{
    for (const auto& [x, y] : points) {
        const ::testing::AssertionResult near = colourNear(probe(frame, offsetOnScreen(x, y, z)), expected);
        if (!near)
            return ::testing::AssertionFailure() << "at (" << x << ", " << y << ", " << z << "): " << near.message();
    }
    return ::testing::AssertionSuccess();
}

// The fixture cube's half side once fitted: its corner's distance from the centre becomes 4.
const double FITTED_HALF = 4.0 / std::sqrt(3.0);

// Points at the given fraction of a half side from the centre (cx, 0) of a cube's front square:
// towards its corners and its sides' middles.
std::vector<std::pair<double, double>> squarePoints(double cx, double half, double fraction)
{
    const double d = half * fraction;
    return {{cx + d, d}, {cx - d, d}, {cx + d, -d}, {cx - d, -d}, {cx + d, 0}, {cx - d, 0}, {cx, d}, {cx, -d}};
}

// Shaders and the straight-on camera the model tests share; each test starts the graphics afresh.
class ModelTest : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        if (HasFatalFailure())
            return;
        useFixtureTextures();
        writeFragmentColourShader("flat", FLAT_COLOUR);
        app.shaderName = "flat";
        app.objectIndex = MODEL_OBJECT;
        app.cameraPitch = 0.0;
        // The light and its marker at the origin, hidden inside the model.
        app.lightDistance = 1.0;
        app.options = &options_;
    }
    void TearDown() override { unloadModel(); }

    // The command line's --model.
    Options options_;

    // Writes the model and draws the first frame with it, which loads it.
    Frame drawModelFrame(const std::string& name, const std::string& path)
    {
        options_.modelPath = path;
        std::string output;
        Frame frame;
        output = captureStdout([&] { frame = drawFrame(name); });
        EXPECT_TRUE(app.modelLoaded) << output;
        return frame;
    }
};

// A format, and how its file is written: one cube, or two cubes placed by two nodes of a scene.
struct FormatCase {
    const char* extension;
    void (*write)(const std::string& path);
    bool twoNodes;
};

std::ostream& operator<<(std::ostream& out, const FormatCase& c)
{
    return out << c.extension;
}

const std::vector<FixtureNode> TWO_NODES = {{{-2, 0, 0}}, {{2, 0, 0}}};

const FormatCase FORMATS[] = {
    {"obj", [](const std::string& p) { writeObj(p, sharedCornerCube()); }, false},
    {"ply", [](const std::string& p) { writePly(p, sharedCornerCube()); }, false},
    {"stl", [](const std::string& p) { writeStl(p, sharedCornerCube()); }, false},
    {"fbx", [](const std::string& p) { writeFbx(p, sharedCornerCube()); }, false},
    {"gltf", [](const std::string& p) { writeGltf(p, sharedCornerCube(), TWO_NODES); }, true},
    {"glb", [](const std::string& p) { writeGlb(p, sharedCornerCube(), TWO_NODES); }, true},
};

class ModelFormatTest : public ModelTest, public ::testing::WithParamInterface<FormatCase> {};

// Seen straight on, one cube is the square of its front face, centred and 4/sqrt(3) across each
// half; two cubes placed 4 apart by their nodes are two squares with background between them,
// scaled so that the outer corners reach 4 from the centre.
TEST_P(ModelFormatTest, ShowsTheSilhouetteTheFitPredicts)
{
    const std::string path = std::string("cube.") + GetParam().extension;
    GetParam().write(path);
    // Corners at x = +-3, y and z = +-1 before the fit of two cubes.
    const double s = 4.0 / std::sqrt(11.0);
    if (GetParam().twoNodes) {
        // The light's marker inside the right-hand cube rather than in the gap.
        app.lightPitch = 0.0;
        app.lightYaw = 90.0;
        app.lightDistance = 1.0 - 2.0 * s;
    }
    const Frame frame = drawModelFrame(std::string("model_") + GetParam().extension, path);
    if (!GetParam().twoNodes) {
        const double h = FITTED_HALF;
        EXPECT_TRUE(pointsAre(frame, h, {{0, 0}}, FLAT));
        EXPECT_TRUE(pointsAre(frame, h, squarePoints(0, h, 0.95), FLAT));
        EXPECT_TRUE(pointsAre(frame, h, squarePoints(0, h, 1.05), BACKGROUND) << "beyond the square");
        return;
    }
    for (double side : {-1.0, 1.0}) {
        EXPECT_TRUE(pointsAre(frame, s, squarePoints(2 * s * side, s, 0.95), FLAT)) << "cube at " << side;
        EXPECT_TRUE(pointsAre(frame, s, {{3.05 * s * side, 0}, {2 * s * side, 1.05 * s}, {2 * s * side, -1.05 * s}},
                              BACKGROUND))
            << "beyond the cube at " << side;
    }
    EXPECT_TRUE(pointsAre(frame, s, {{0, 0}, {0.8 * s, 0}, {-0.8 * s, 0}}, BACKGROUND))
        << "between the cubes, short of their inner sides, which the camera sees";
}

INSTANTIATE_TEST_SUITE_P(Formats, ModelFormatTest, ::testing::ValuesIn(FORMATS),
                         [](const auto& named) { return std::string(named.param.extension); });

// The eye-space normal as a colour; straight on, it is the model's own normal.
void writeNormalShader()
{
    writeShaderPair("normal",
                    "varying vec3 normal;\n"
                    "void main() { normal = gl_NormalMatrix * gl_Normal; gl_Position = ftransform(); }\n",
                    "varying vec3 normal;\n"
                    "void main() { gl_FragColor = vec4(normalize(normal) * 0.5 + 0.5, 1.0); }\n");
    app.shaderName = "normal";
}

// Facing the camera: (0, 0, 1) as a colour.
const Rgb FACING = {128, 128, 255};

// A cube without normals in its file gets smooth ones: its front face faces the camera in the
// middle and turns towards each corner's diagonal near it, so the colour changes across the face.
TEST_F(ModelTest, NormalsAreMadeSmoothWhereTheFileHasNone)
{
    writeNormalShader();
    writeObj("smooth.obj", sharedCornerCube());
    const Frame frame = drawModelFrame("model_smooth_normals", "smooth.obj");
    const double h = FITTED_HALF;
    EXPECT_TRUE(pointsAre(frame, h, {{0, 0}}, FACING));
    for (double sx : {-1.0, 1.0}) {
        for (double sy : {-1.0, 1.0}) {
            const Rgb near = probe(frame, offsetOnScreen(0.9 * h * sx, 0.9 * h * sy, h));
            SCOPED_TRACE(::testing::Message() << "near corner " << sx << ", " << sy << ": " << near);
            EXPECT_GT((near.r - 128) * sx, 50);
            EXPECT_GT((near.g - 128) * sy, 50);
            EXPECT_LT(near.b, 230);
        }
    }
}

// A cube with a normal per face in its file keeps them: the front face faces the camera all over.
TEST_F(ModelTest, NormalsInTheFileAreKept)
{
    writeNormalShader();
    FixtureMesh cube = faceCornerCube();
    cube.texCoords.clear();
    writeObj("flat.obj", cube);
    const Frame frame = drawModelFrame("model_file_normals", "flat.obj");
    EXPECT_TRUE(pointsAre(frame, FITTED_HALF, squarePoints(0, FITTED_HALF, 0.9), FACING));
}

// Texture coordinates from the file reach gl_MultiTexCoord0: on the front face s grows to the
// right and t upwards, one quadrant per combination; a file without them gives 0 everywhere.
TEST_F(ModelTest, TextureCoordinatesReachTheShader)
{
    writeShaderPair("uv",
                    "varying vec2 uv;\n"
                    "void main() { uv = gl_MultiTexCoord0.st; gl_Position = ftransform(); }\n",
                    "varying vec2 uv;\n"
                    "void main() { gl_FragColor = vec4(step(0.5, uv.s), step(0.5, uv.t), 1.0, 1.0); }\n");
    app.shaderName = "uv";
    writeObj("uv.obj", faceCornerCube());
    const Frame frame = drawModelFrame("model_uv", "uv.obj");
    const double q = FITTED_HALF / 2;
    EXPECT_TRUE(pointsAre(frame, FITTED_HALF, {{q, q}}, {255, 255, 255}));
    EXPECT_TRUE(pointsAre(frame, FITTED_HALF, {{-q, q}}, {0, 255, 255}));
    EXPECT_TRUE(pointsAre(frame, FITTED_HALF, {{q, -q}}, {255, 0, 255}));
    EXPECT_TRUE(pointsAre(frame, FITTED_HALF, {{-q, -q}}, {0, 0, 255}));

    unloadModel();
    writeObj("no_uv.obj", sharedCornerCube());
    app.graphicsStarted = 0;
    const Frame without = drawModelFrame("model_no_uv", "no_uv.obj");
    EXPECT_TRUE(pointsAre(without, FITTED_HALF, squarePoints(0, FITTED_HALF, 0.5), {0, 0, 255}));
}

// The model is drawn in the current colour, white, which colour material makes its material too.
TEST_F(ModelTest, MaterialIsWhite)
{
    writeShaderPair("material",
                    "void main() { gl_FrontColor = gl_Color; gl_Position = ftransform(); }\n",
                    "void main() { gl_FragColor = gl_Color * gl_FrontMaterial.diffuse; }\n");
    app.shaderName = "material";
    writeObj("cube.obj", sharedCornerCube());
    const Frame frame = drawModelFrame("model_material", "cube.obj");
    EXPECT_TRUE(pointsAre(frame, FITTED_HALF, squarePoints(0, FITTED_HALF, 0.9), {255, 255, 255}));
}

// In wireframe the front square is an outline with background inside, and the faces turned away
// leave no lines.
TEST_F(ModelTest, WireframeOutlinesTheModel)
{
    app.wireframe = 1;
    writeObj("cube.obj", sharedCornerCube());
    const Frame frame = drawModelFrame("model_wireframe", "cube.obj");
    const double h = FITTED_HALF;
    // Inside the square, off its diagonal (an edge of the two triangles), nothing is drawn.
    EXPECT_TRUE(pointsAre(frame, h, {{0.5 * h, -0.3 * h}, {-0.5 * h, 0.3 * h}, {0.3 * h, -0.6 * h}}, BACKGROUND));
    const double half = offsetOnScreen(h, 0, h).first;
    EXPECT_GT(frame.count(FLAT), static_cast<int>(4 * 2 * half)) << "the square's four sides";
    EXPECT_LT(frame.count(FLAT), static_cast<int>(4 * 2 * half * 1.5 + 3 * half)) << "more than the outline";
}
} // namespace
