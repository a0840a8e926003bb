// The frame's quantities against the fixed-function transforms composed by hand, the dates of a
// render, the pointer by glslCanvas's and Shadertoy's rules, and the values given to uniforms.
#include "conventions/scene.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// Turns degrees into radians in the rotations and the perspective.
constexpr double PI = 3.14159265358979323846;
// Compared to the float matrices; expectNear scales it by the size of the expected value, while
// the other checks use it as an absolute bound.
constexpr float TOLERANCE = 1e-4f;

// A row-major 4x4 matrix of the test's own, built as glRotate and glTranslate build theirs.
struct Mat {
    // Starts as the identity, so the builders below set only the entries that differ from it.
    double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

// Row times column, so a * b applied to a column vector applies b first, as consecutive
// glTranslate and glRotate calls do.
Mat operator*(const Mat& a, const Mat& b)
{
    Mat out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // Cleared first because a new Mat starts as the identity, not as zeros.
            out.m[r][c] = 0.0;
            for (int k = 0; k < 4; ++k)
                out.m[r][c] += a.m[r][k] * b.m[k][c];
        }
    return out;
}

Mat rotateX(double degrees)
{
    const double c = std::cos(degrees * PI / 180.0), s = std::sin(degrees * PI / 180.0);
    Mat out;
    // Right-handed turn about x: at 90 degrees m[2][1] = 1 takes (0, 1, 0) to (0, 0, 1).
    out.m[1][1] = c, out.m[1][2] = -s, out.m[2][1] = s, out.m[2][2] = c;
    return out;
}

Mat rotateY(double degrees)
{
    const double c = std::cos(degrees * PI / 180.0), s = std::sin(degrees * PI / 180.0);
    Mat out;
    // Turn about y: at 90 degrees m[2][0] = -1 takes (1, 0, 0) to (0, 0, -1).
    out.m[0][0] = c, out.m[0][2] = s, out.m[2][0] = -s, out.m[2][2] = c;
    return out;
}

Mat translate(double x, double y, double z)
{
    Mat out;
    // Only the last column is set, so points with w = 1 move and directions with w = 0 do not.
    out.m[0][3] = x, out.m[1][3] = y, out.m[2][3] = z;
    return out;
}

// gluPerspective's matrix, from its manual page.
Mat perspective(double fovy, double aspect, double zNear, double zFar)
{
    // fovy * PI / 360 is half the angle in radians, so f is the cotangent of half the field; 45
    // degrees gives f of about 2.414.
    const double f = 1.0 / std::tan(fovy * PI / 360.0);
    Mat out;
    out.m[0][0] = f / aspect;
    out.m[1][1] = f;
    // With these two entries and w = -z, z = -zNear ends at -1 and z = -zFar at 1 after the divide
    // by w.
    out.m[2][2] = (zFar + zNear) / (zNear - zFar);
    out.m[2][3] = 2.0 * zFar * zNear / (zNear - zFar);
    out.m[3][2] = -1.0;
    out.m[3][3] = 0.0;
    return out;
}

using Point = std::array<double, 4>;

// For the test's row-major Mat: out[r] sums m[r][c] * p[c].
Point transformed(const Mat& matrix, const Point& p)
{
    Point out{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[static_cast<std::size_t>(r)] += matrix.m[r][c] * p[static_cast<std::size_t>(c)];
    return out;
}

// A column-major matrix of the quantities applied to a point.
Point transformed(const Matrix4& matrix, const Point& p)
{
    // Reads entry (r, c) at c * 4 + r, the column-major order of the scene's matrices, so both
    // overloads apply a matrix the same way.
    Point out{};
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c)
            out[r] += matrix[c * 4 + r] * p[c];
    return out;
}

// The bound grows with the expected value: an expected 1000 allows 0.1, anything below 1 in size
// allows 1e-4.
void expectNear(const Point& actual, const Point& expected, const char* what)
{
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], TOLERANCE * std::max(1.0, std::fabs(expected[i]))) << what << " [" << i << "]";
}

// The viewer's camera and light placements, and the window's shape.
struct Placement {
    // All angles are in degrees, as rotateX and rotateY take them.
    double distance, pitch, yaw, lightDistance, lightYaw, lightPitch;
    int width, height;
};

// The last placement reaches the edges: pitch 90, yaw beyond a full half turn, and a 1x1000 window
// with an aspect of 0.001.
const Placement PLACEMENTS[] = {
    {20.0, 20.0, 0.0, 10.0, 0.0, 180.0, 512, 512}, // the viewer's start
    {7.5, -35.0, 125.0, 3.0, 60.0, 15.0, 640, 480},
    {1.0, 90.0, -270.0, 0.5, -45.0, -90.0, 1, 1000},
};

TEST(SceneQuantities, MatricesMoveAPointAsTheFixedFunctionFrameDoes)
{
    // The last point has w = 0, a direction, which checks the matrices' turning part without their
    // translation.
    const Point points[] = {{0, 0, 0, 1}, {1, 2, 3, 1}, {-4, 0.5, 2, 1}, {0, 1, 0, 0}};
    for (const Placement& p : PLACEMENTS) {
        SCOPED_TRACE(::testing::Message() << p.distance << "," << p.pitch << "," << p.yaw);
        SceneInputs inputs;
        inputs.cameraDistance = p.distance, inputs.cameraPitch = p.pitch, inputs.cameraYaw = p.yaw;
        inputs.lightDistance = p.lightDistance, inputs.lightYaw = p.lightYaw, inputs.lightPitch = p.lightPitch;
        inputs.width = p.width, inputs.height = p.height;
        const SceneQuantities scene = computeSceneQuantities(inputs);

        // Yaw turns first, then pitch, then the scene is moved back by the distance along z.
        const Mat view = translate(0, 0, -p.distance) * rotateX(p.pitch) * rotateY(p.yaw);
        // The expected projection uses a 45 degree field with near 0.1 and far 10000 for every
        // placement.
        const Mat projection = perspective(45.0, double(p.width) / p.height, 0.1, 10000.0);
        for (const Point& point : points) {
            // The model is the identity, so model-view and the full product must equal view and
            // view-projection.
            expectNear(transformed(scene.model, point), point, "model");
            expectNear(transformed(scene.view, point), transformed(view, point), "view");
            expectNear(transformed(scene.modelView, point), transformed(view, point), "modelView");
            expectNear(transformed(scene.projection, point), transformed(projection, point), "projection");
            expectNear(transformed(scene.viewProjection, point), transformed(projection * view, point), "viewProjection");
            expectNear(transformed(scene.modelViewProjection, point), transformed(projection * view, point), "mvp");
            // Each inverse must undo its matrix: the point moved by view or projection and taken
            // back lands where it started.
            expectNear(transformed(scene.inverseView, transformed(view, point)), point, "inverseView");
            expectNear(transformed(scene.inverseProjection, transformed(projection, point)), point, "inverseProjection");
        }

        // The camera sits where the view takes the eye's origin from.
        const Mat cameraToWorld = rotateY(-p.yaw) * rotateX(-p.pitch) * translate(0, 0, p.distance);
        // The view's steps undone in reverse order with negated angles; for the first placement
        // (distance 20, pitch 20, yaw 0) the camera comes out at about (0, 6.84, 18.79).
        const Point camera = transformed(cameraToWorld, {0, 0, 0, 1});
        expectNear({scene.cameraPosition[0], scene.cameraPosition[1], scene.cameraPosition[2], 1}, camera, "camera");

        // The light's marker: its frame turned by yaw then pitch, moved out, at its point (0, 0, 1).
        const Mat lightFrame = rotateY(p.lightYaw) * rotateX(p.lightPitch) * translate(0, 0, -p.lightDistance);
        // For the first placement, (0, 0, 1) moved by -10 is (0, 0, -9), and a pitch of 180 turns
        // it to (0, 0, 9).
        const Point light = transformed(lightFrame, {0, 0, 1, 1});
        expectNear({scene.lightPosition[0], scene.lightPosition[1], scene.lightPosition[2], 1}, light, "light");

        // A normal turned by the normal matrix stays perpendicular to a turned tangent.
        const Point normal{0.6, 0.8, 0, 0}, tangent{-0.8, 0.6, 0, 0};
        const Point turnedTangent = transformed(view, tangent);
        double dot = 0.0;
        for (std::size_t r = 0; r < 3; ++r) {
            double turned = 0.0;
            for (std::size_t c = 0; c < 3; ++c)
                turned += scene.normalMatrix[c * 3 + r] * normal[c];
            dot += turned * turnedTangent[r];
            // The view only turns and moves, so its normal matrix must turn a normal exactly as
            // the view does.
            EXPECT_NEAR(turned, transformed(view, normal)[r], TOLERANCE) << "normal [" << r << "]";
        }
        EXPECT_NEAR(dot, 0.0, TOLERANCE);
        // raylib's matNormal is the model's, and the model is the identity.
        expectNear(transformed(scene.worldNormalMatrix, normal), normal, "matNormal");
    }
}

TEST(SceneQuantities, AViewWithoutDistanceIsItsOwnNormalMatrix)
{
    // A view at 0 distance is a pure rotation, whose inverse transpose is itself; a window of no
    // size still gives a finite projection.
    SceneInputs inputs;
    // Only the camera angles are set; the zero-sized window checks that the projection stays
    // finite when the aspect has no meaningful value.
    inputs.cameraPitch = 30.0, inputs.cameraYaw = 40.0;
    inputs.width = 0, inputs.height = 0;
    const SceneQuantities scene = computeSceneQuantities(inputs);
    for (float number : scene.projection)
        EXPECT_TRUE(std::isfinite(number));
    // The upper-left 3x3 of the column-major 4x4 view, entry (r, c) at c * 4 + r, against the 3x3
    // normal matrix.
    for (std::size_t c = 0; c < 3; ++c)
        for (std::size_t r = 0; r < 3; ++r)
            EXPECT_NEAR(scene.normalMatrix[c * 3 + r], scene.view[c * 4 + r], TOLERANCE);
}

TEST(SceneQuantities, RenderDatesStartAtTheMillenniumAndCarryOverDays)
{
    // A SceneDate holds the year, the month counted from 0, the day of the month and the seconds
    // into that day; 59 days is 31 for January plus 28, so the 29th of month 1.
    const struct {
        double seconds;
        SceneDate date;
    } cases[] = {
        {0.0, {2000, 0, 1, 0}},
        {90.5, {2000, 0, 1, 90.5f}},
        {86400.0 * 31 + 5, {2000, 1, 1, 5}},
        {86400.0 * 59 + 1.5, {2000, 1, 29, 1.5f}}, // 2000 is a leap year
        {86400.0 * 366, {2001, 0, 1, 0}},
    };
    for (const auto& entry : cases) {
        const SceneDate date = renderDate(entry.seconds);
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(date[i], entry.date[i], 1e-3f) << entry.seconds << " [" << i << "]";
    }
    // Only the year and the fraction of a second are checked, since a time zone offset of whole
    // seconds leaves the 0.25 fraction in place.
    const SceneDate local = localDate(1e9 + 0.25);
    EXPECT_EQ(local[0], 2001.0f);
    EXPECT_NEAR(std::fmod(local[3], 1.0f), 0.25f, 1e-3f);
}

// A pointer event and the values after it.
struct PointerStep {
    // The coordinates feed Move, Down and Up; mouse and shadertoy are the values expected once the
    // event is applied.
    enum { Move, Down, Up, Frame } event;
    float x, y;
    std::array<float, 2> mouse;
    std::array<float, 4> shadertoy;
};

TEST(SceneQuantities, PointerFollowsGlslCanvasAndShadertoyRules)
{
    // All steps share one PointerState in order, so each expectation depends on the steps before
    // it.
    const PointerStep steps[] = {
        // Moving without a button: u_mouse follows, iMouse stays at zero.
        {PointerStep::Move, 10, 20, {10, 20}, {0, 0, 0, 0}},
        // The click: zw where it went down, w positive on its first frame only.
        {PointerStep::Down, 30, 40, {30, 40}, {30, 40, 30, 40}},
        {PointerStep::Frame, 0, 0, {30, 40}, {30, 40, 30, -40}},
        {PointerStep::Move, 35, 45, {35, 45}, {35, 45, 30, -40}},
        {PointerStep::Frame, 0, 0, {35, 45}, {35, 45, 30, -40}},
        // Released: xy kept, z negative; moving on changes u_mouse only.
        {PointerStep::Up, 36, 46, {36, 46}, {36, 46, -30, -40}},
        {PointerStep::Move, 90, 90, {90, 90}, {36, 46, -30, -40}},
        // A second click starts afresh, even before any frame.
        {PointerStep::Down, 5, 6, {5, 6}, {5, 6, 5, 6}},
        {PointerStep::Up, 5, 6, {5, 6}, {5, 6, -5, -6}},
    };
    PointerState pointer;
    int index = 0;
    for (const PointerStep& step : steps) {
        SCOPED_TRACE(index++);
        switch (step.event) {
        case PointerStep::Move: pointer.moveTo(step.x, step.y); break;
        case PointerStep::Down: pointer.leftButton(true, step.x, step.y); break;
        case PointerStep::Up: pointer.leftButton(false, step.x, step.y); break;
        // A frame takes no coordinates; it only ends the click's first frame, after which w turns
        // negative.
        case PointerStep::Frame: pointer.frameDrawn(); break;
        }
        EXPECT_EQ(pointer.mouse(), step.mouse);
        EXPECT_EQ(pointer.shadertoyMouse(), step.shadertoy);
    }
    // The row is flipped as height - y: row 0 of a 480-high window becomes 480, row 479 becomes 1.
    EXPECT_EQ(pixelsFromBottomLeft(10, 0, 480), (std::array<float, 2>{10, 480}));
    EXPECT_EQ(pixelsFromBottomLeft(0, 479, 480), (std::array<float, 2>{0, 1}));
}

TEST(SceneQuantities, UniformValuesTakeTheUniformsType)
{
    SceneInputs inputs;
    inputs.cameraDistance = 5.0;
    inputs.width = 800, inputs.height = 600;
    // A delta of 0.02 is what the frame rate of 50 below comes from, as 1 / 0.02.
    inputs.time = 2.5, inputs.delta = 0.02, inputs.frame = 7;
    inputs.lightColor = {0.7f, 0.3f, 0.3f, 1.0f};
    const SceneQuantities scene = computeSceneQuantities(inputs);
    // Each entry asks for one quantity in one GL type and expects the values in floats or in
    // integers, never both; Resolution as a vec3 gains 1 as its z, and Frame goes to integers as
    // GL_INT but to floats as GL_FLOAT.
    const struct {
        SceneQuantity quantity;
        GLenum type;
        std::vector<GLfloat> floats;
        std::vector<GLint> integers;
    } cases[] = {
        {SceneQuantity::Resolution, GL_FLOAT_VEC2, {800, 600}, {}},
        {SceneQuantity::Resolution, GL_FLOAT_VEC3, {800, 600, 1}, {}},
        {SceneQuantity::CameraPosition, GL_FLOAT_VEC4, {0, 0, 5, 1}, {}},
        {SceneQuantity::LightColor, GL_FLOAT_VEC3, {0.7f, 0.3f, 0.3f}, {}},
        {SceneQuantity::MaterialColor, GL_FLOAT_VEC4, {1, 1, 1, 1}, {}},
        {SceneQuantity::Time, GL_FLOAT, {2.5f}, {}},
        {SceneQuantity::Frame, GL_INT, {}, {7}},
        {SceneQuantity::Frame, GL_FLOAT, {7}, {}},
        {SceneQuantity::FrameRate, GL_FLOAT, {50}, {}},
        {SceneQuantity::SampleRate, GL_FLOAT, {44100}, {}},
        {SceneQuantity::CubeMap, GL_SAMPLER_CUBE, {}, {0}},
        {SceneQuantity::Texture2D, GL_SAMPLER_2D, {}, {1}},
        {SceneQuantity::NormalMatrix, GL_FLOAT_MAT4, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {}},
        {SceneQuantity::View, GL_FLOAT_MAT4, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1}, {}},
    };
    for (const auto& entry : cases) {
        SceneValue value;
        ASSERT_TRUE(sceneUniformValue(scene, entry.quantity, entry.type, value)) << sceneQuantityInfo(entry.quantity).name;
        ASSERT_EQ(value.floats.size(), entry.floats.size()) << sceneQuantityInfo(entry.quantity).name;
        for (std::size_t i = 0; i < entry.floats.size(); ++i)
            EXPECT_NEAR(value.floats[i], entry.floats[i], TOLERANCE) << sceneQuantityInfo(entry.quantity).name;
        EXPECT_EQ(value.integers, entry.integers) << sceneQuantityInfo(entry.quantity).name;
    }
    SceneValue refused;
    // A type that does not fit the quantity is refused, and no values are written into the result.
    EXPECT_FALSE(sceneUniformValue(scene, SceneQuantity::Time, GL_FLOAT_VEC3, refused));
    EXPECT_TRUE(refused.floats.empty());
}

} // namespace
