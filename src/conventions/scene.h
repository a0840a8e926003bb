// The scene's quantities for one frame, computed once from the camera, the light, the drawing
// area, the clock and the pointer, as the viewer places them; and the pointer as glslCanvas and
// Shadertoy hand it to shaders. Matrices are column-major floats, ready for glUniformMatrix.
#pragma once

#include "conventions/names.h"

#include <array>
#include <ctime>
#include <vector>

// year, month (0 for January, as Shadertoy counts), day of the month, seconds since midnight.
using SceneDate = std::array<float, 4>;

// The date of a moment given as seconds since the epoch, in the machine's time zone.
SceneDate localDate(double secondsSinceEpoch);

// 1 January 2000, 0 h, plus the seconds: the date of tesmorel-render's frames, so runs repeat.
SceneDate renderDate(double seconds);

// The pointer as shaders see it: u_mouse follows it (glslCanvas), iMouse by Shadertoy's rules.
// Positions are pixels from the bottom left of the drawing area.
class PointerState {
public:
    // The pointer moved (with or without a button held).
    void moveTo(float x, float y);
    // The left button went down or up at the position.
    void leftButton(bool down, float x, float y);
    // A frame was drawn with the current values: the click's first frame is over.
    void frameDrawn();

    std::array<float, 2> mouse() const { return pointer; }
    // xy the pointer while the left button is down (kept after), zw where it went down; z
    // negative once released, w negative after the click's first frame.
    std::array<float, 4> shadertoyMouse() const { return shadertoy; }

private:
    std::array<float, 2> pointer{};
    std::array<float, 4> shadertoy{};
    bool leftDown = false;
};

// Converts a window position as GLUT gives it (from the top left) to pixels from the bottom left.
std::array<float, 2> pixelsFromBottomLeft(int x, int y, int windowHeight);

// What a frame's quantities are computed from.
struct SceneInputs {
    // The camera and the light: angles in degrees, distances in scene units.
    double cameraDistance = 0.0;
    double cameraPitch = 0.0;
    double cameraYaw = 0.0;
    double lightDistance = 0.0;
    double lightYaw = 0.0;
    double lightPitch = 0.0;
    // The drawing area, pixels; a side of 0 counts as 1 for the aspect.
    int width = 1;
    int height = 1;
    // Seconds since the start, seconds since the previous frame, frames drawn before this one.
    double time = 0.0;
    double delta = 0.0;
    int frame = 0;
    SceneDate date{};
    std::array<float, 2> mouse{};
    std::array<float, 4> shadertoyMouse{};
    std::array<float, 4> lightColor{};
};

using Matrix4 = std::array<float, 16>;
using Matrix3 = std::array<float, 9>;

// Every quantity a uniform can be fed with, for one frame.
struct SceneQuantities {
    Matrix4 model{};
    Matrix4 view{};
    Matrix4 projection{};
    Matrix4 modelView{};
    Matrix4 viewProjection{};
    Matrix4 modelViewProjection{};
    Matrix3 normalMatrix{};      // inverse transpose of modelView's 3x3
    Matrix4 worldNormalMatrix{}; // inverse transpose of model
    Matrix4 inverseView{};
    Matrix4 inverseProjection{};
    std::array<float, 3> cameraPosition{}; // world space
    std::array<float, 3> lightPosition{};  // world space, where the light's marker is drawn
    std::array<float, 4> lightColor{};
    std::array<float, 4> materialColor{};
    float time = 0.0f;
    float delta = 0.0f;
    int frame = 0;
    float frameRate = 0.0f; // 1 / delta; 0 before the first delta
    SceneDate date{};
    std::array<float, 2> resolution{};
    std::array<float, 2> mouse{};
    std::array<float, 4> shadertoyMouse{};
};

// The perspective's field of view (degrees, vertical) and planes, as the viewer's frame sets them.
constexpr double SCENE_FIELD_OF_VIEW = 45.0;
constexpr double SCENE_NEAR_PLANE = 0.1;
constexpr double SCENE_FAR_PLANE = 10000.0;

// The frame's quantities. The view is translate(0, 0, -distance), then the pitch about X, then
// the yaw about Y; the projection is gluPerspective's; the light is turned by its yaw about Y and
// pitch about X, then moved to (0, 0, -lightDistance), and sits at its point (0, 0, 1) there.
SceneQuantities computeSceneQuantities(const SceneInputs& inputs);

// A value for a uniform: floats for the float, vector and matrix types, integers for int and
// samplers.
struct SceneValue {
    std::vector<GLfloat> floats;
    std::vector<GLint> integers;
};

// The quantity's value for a uniform of the GL type: floats for float, vector and matrix types,
// integers for int (a sampler's unit: 0 for the cube map, 1 for the 2D texture); false when the
// type does not fit the quantity. A mat4 normal matrix holds the mat3 in its upper left; a vec4
// position has w = 1; a vec3 resolution has z = 1.
bool sceneUniformValue(const SceneQuantities& scene, SceneQuantity quantity, GLenum type,
                       SceneValue& value);
