// The scene's quantities for one frame, and the pointer as shaders see it.
#include "conventions/scene.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {
// The texture units given to sampler uniforms: the cube map's sampler gets 0 and the 2D texture's
// sampler gets 1.
constexpr GLint CUBE_MAP_UNIT = 0;
constexpr GLint TEXTURE_2D_UNIT = 1;
// dateOf uses this to split a count of seconds into whole days and the remainder past the last
// midnight.
constexpr double SECONDS_PER_DAY = 86400.0;
// The sound's sample rate Shadertoy's shaders are given; no sound is played here.
constexpr float SOUND_SAMPLE_RATE = 44100.0f;
const glm::dvec3 X_AXIS{1.0, 0.0, 0.0};
const glm::dvec3 Y_AXIS{0.0, 1.0, 0.0};
// The light's point in its own frame, as the viewer's frame places light 0.
const glm::dvec4 LIGHT_POINT{0.0, 0.0, 1.0, 1.0};

// Copies column by column into a column-major array at index column * 4 + row, so matrix[3][2],
// the translation's z, lands at index 14.
Matrix4 toFloats(const glm::dmat4& matrix)
{
    Matrix4 out{};
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            out[static_cast<std::size_t>(column * 4 + row)] = static_cast<float>(matrix[column][row]);
    return out;
}

// Uses the same column-major layout with stride 3, so matrix[2][1] lands at index 7.
Matrix3 toFloats(const glm::dmat3& matrix)
{
    Matrix3 out{};
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            out[static_cast<std::size_t>(column * 3 + row)] = static_cast<float>(matrix[column][row]);
    return out;
}

// Divides by w to turn homogeneous coordinates into a position, e.g. (2, 4, 6, 2) becomes (1, 2,
// 3). The points passed here are made by affine matrices, so their w is 1.
std::array<float, 3> toFloats(const glm::dvec4& point)
{
    return {static_cast<float>(point.x / point.w), static_cast<float>(point.y / point.w),
            static_cast<float>(point.z / point.w)};
}

// The date of a civil day plus seconds since its midnight, the seconds past a day carried over.
SceneDate dateOf(std::chrono::sys_days day, double seconds)
{
    // floor makes negative seconds borrow a day. For example, -10 s gives wholeDays -1 and a
    // remainder of 86390, while 90000 s gives 1 day and 3600 s.
    const double wholeDays = std::floor(seconds / SECONDS_PER_DAY);
    day += std::chrono::days(static_cast<long>(wholeDays));
    const std::chrono::year_month_day date{day};
    return {static_cast<float>(static_cast<int>(date.year())),
            static_cast<float>(static_cast<unsigned>(date.month()) - 1u),
            static_cast<float>(static_cast<unsigned>(date.day())),
            static_cast<float>(seconds - wholeDays * SECONDS_PER_DAY)};
}

template <std::size_t N>
void putFloats(SceneValue& value, const std::array<float, N>& numbers, std::size_t count)
{
    // Copies only the first min(count, N) numbers, so asking for four from a three-element
    // position copies three and leaves the fourth to putVector.
    value.floats.assign(numbers.begin(), numbers.begin() + static_cast<std::ptrdiff_t>(std::min(count, N)));
}

// A point or colour as three or four floats; a fourth made up is 1.
template <std::size_t N>
void putVector(SceneValue& value, const std::array<float, N>& numbers, GLenum type)
{
    // Any type other than vec4 or vec3 takes two floats. The padding then makes a vec4 camera
    // position (x, y, z, 1) and a vec3 resolution (w, h, 1).
    const std::size_t count = type == GL_FLOAT_VEC4 ? 4 : type == GL_FLOAT_VEC3 ? 3 : 2;
    putFloats(value, numbers, count);
    while (value.floats.size() < count)
        value.floats.push_back(1.0f);
}

// A matrix as a mat4, or its upper left as a mat3.
void putMatrix(SceneValue& value, const Matrix4& matrix, GLenum type)
{
    // For a mat3 it keeps the upper left by skipping each column's fourth entry, taking indices 0,
    // 1, 2, 4, 5, 6, 8, 9, 10. It appends, so it relies on sceneUniformValue having cleared value.
    if (type == GL_FLOAT_MAT4) {
        value.floats.assign(matrix.begin(), matrix.end());
        return;
    }
    for (std::size_t column = 0; column < 3; ++column)
        for (std::size_t row = 0; row < 3; ++row)
            value.floats.push_back(matrix[column * 4 + row]);
}

void putMatrix(SceneValue& value, const Matrix3& matrix, GLenum type)
{
    if (type == GL_FLOAT_MAT3) {
        value.floats.assign(matrix.begin(), matrix.end());
        return;
    }
    // Widens to a mat4 by moving column * 3 + row to column * 4 + row. The fourth row and column
    // stay zero except wide[15] = 1, so the extra dimension passes w through.
    Matrix4 wide{};
    for (std::size_t column = 0; column < 3; ++column)
        for (std::size_t row = 0; row < 3; ++row)
            wide[column * 4 + row] = matrix[column * 3 + row];
    wide[15] = 1.0f;
    value.floats.assign(wide.begin(), wide.end());
}
} // namespace

SceneDate localDate(double secondsSinceEpoch)
{
    // localtime_r takes whole seconds, so the fraction is added back to the seconds since
    // midnight. tm_year counts from 1900 and tm_mon from 0, as SceneDate expects.
    const double whole = std::floor(secondsSinceEpoch);
    const std::time_t moment = static_cast<std::time_t>(whole);
    std::tm local{};
    localtime_r(&moment, &local);
    return {static_cast<float>(local.tm_year + 1900), static_cast<float>(local.tm_mon),
            static_cast<float>(local.tm_mday),
            static_cast<float>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec
                               + (secondsSinceEpoch - whole))};
}

SceneDate renderDate(double seconds)
{
    using namespace std::chrono;
    // The fixed start makes 0 s give (2000, 0, 1, 0) and 90000 s give (2000, 0, 2, 3600).
    return dateOf(sys_days{year{2000} / January / 1}, seconds);
}

void PointerState::moveTo(float x, float y)
{
    // u_mouse follows every move, but iMouse's xy changes only while the left button is held.
    pointer = {x, y};
    if (leftDown) {
        shadertoy[0] = x;
        shadertoy[1] = y;
    }
}

void PointerState::leftButton(bool down, float x, float y)
{
    pointer = {x, y};
    // Only a change of button state counts, so a repeated press or release leaves iMouse alone. A
    // press at (10, 20) gives (10, 20, 10, 20). Releasing at (30, 40) then gives (30, 40, -10,
    // -20). fabs keeps the signs negative however often this runs.
    if (down && !leftDown)
        shadertoy = {x, y, x, y};
    else if (!down && leftDown) {
        shadertoy[0] = x;
        shadertoy[1] = y;
        shadertoy[2] = -std::fabs(shadertoy[2]);
        shadertoy[3] = -std::fabs(shadertoy[3]);
    }
    leftDown = down;
}

void PointerState::frameDrawn()
{
    // Makes w negative after the click's first drawn frame. fabs makes repeated calls harmless.
    shadertoy[3] = -std::fabs(shadertoy[3]);
}

std::array<float, 2> pixelsFromBottomLeft(int x, int y, int windowHeight)
{
    // GLUT counts y from the top, so in a 600-pixel window y = 0 becomes 600.
    return {static_cast<float>(x), static_cast<float>(windowHeight - y)};
}

SceneQuantities computeSceneQuantities(const SceneInputs& inputs)
{
    // A zero side counts as 1, so an 800 by 0 area gives an aspect of 800 instead of a division by
    // zero.
    const double aspect = static_cast<double>(std::max(inputs.width, 1))
        / static_cast<double>(std::max(inputs.height, 1));
    const glm::dmat4 identity(1.0);

    // The camera, as the frame moves the model-view matrix before drawing.
    glm::dmat4 view = glm::translate(identity, glm::dvec3(0.0, 0.0, -inputs.cameraDistance));
    view = glm::rotate(view, glm::radians(inputs.cameraPitch), X_AXIS);
    view = glm::rotate(view, glm::radians(inputs.cameraYaw), Y_AXIS);
    const glm::dmat4 projection = glm::perspective(glm::radians(SCENE_FIELD_OF_VIEW), aspect,
                                                   SCENE_NEAR_PLANE, SCENE_FAR_PLANE);
    // The model is the identity, so modelView equals view and worldNormalMatrix is the identity.
    const glm::dmat4 model = identity;
    const glm::dmat4 modelView = view * model;

    // The light's frame, in world space: the marker's place.
    glm::dmat4 light = glm::rotate(identity, glm::radians(inputs.lightYaw), Y_AXIS);
    light = glm::rotate(light, glm::radians(inputs.lightPitch), X_AXIS);
    light = glm::translate(light, glm::dvec3(0.0, 0.0, -inputs.lightDistance));

    // Computed once because it gives both inverseView and the camera's world position, which is
    // the view's inverse applied to the origin.
    const glm::dmat4 inverseView = glm::inverse(view);
    SceneQuantities scene;
    scene.model = toFloats(model);
    scene.view = toFloats(view);
    scene.projection = toFloats(projection);
    scene.modelView = toFloats(modelView);
    scene.viewProjection = toFloats(projection * view);
    scene.modelViewProjection = toFloats(projection * modelView);
    scene.normalMatrix = toFloats(glm::transpose(glm::inverse(glm::dmat3(modelView))));
    scene.worldNormalMatrix = toFloats(glm::transpose(glm::inverse(model)));
    scene.inverseView = toFloats(inverseView);
    scene.inverseProjection = toFloats(glm::inverse(projection));
    scene.cameraPosition = toFloats(inverseView * glm::dvec4(0.0, 0.0, 0.0, 1.0));
    scene.lightPosition = toFloats(light * LIGHT_POINT);
    scene.lightColor = inputs.lightColor;
    scene.materialColor = {1.0f, 1.0f, 1.0f, 1.0f};
    scene.time = static_cast<float>(inputs.time);
    scene.delta = static_cast<float>(inputs.delta);
    scene.frame = inputs.frame;
    // The rate is 0 when delta is not positive, as before the first delta; a delta of 0.016 s
    // gives 62.5.
    scene.frameRate = inputs.delta > 0.0 ? static_cast<float>(1.0 / inputs.delta) : 0.0f;
    scene.date = inputs.date;
    scene.resolution = {static_cast<float>(inputs.width), static_cast<float>(inputs.height)};
    scene.mouse = inputs.mouse;
    scene.shadertoyMouse = inputs.shadertoyMouse;
    return scene;
}

bool sceneUniformValue(const SceneQuantities& scene, SceneQuantity quantity, GLenum type,
                       SceneValue& value)
{
    // Clearing first gives the appending putMatrix an empty start and leaves value empty when the
    // type is refused.
    value = {};
    if (!quantityAcceptsType(quantity, type))
        return false;
    using Q = SceneQuantity;
    switch (quantity) {
    case Q::Model: putMatrix(value, scene.model, type); break;
    case Q::View: putMatrix(value, scene.view, type); break;
    case Q::Projection: putMatrix(value, scene.projection, type); break;
    case Q::ModelView: putMatrix(value, scene.modelView, type); break;
    case Q::ViewProjection: putMatrix(value, scene.viewProjection, type); break;
    case Q::ModelViewProjection: putMatrix(value, scene.modelViewProjection, type); break;
    case Q::NormalMatrix: putMatrix(value, scene.normalMatrix, type); break;
    case Q::WorldNormalMatrix: putMatrix(value, scene.worldNormalMatrix, type); break;
    case Q::InverseView: putMatrix(value, scene.inverseView, type); break;
    case Q::InverseProjection: putMatrix(value, scene.inverseProjection, type); break;
    case Q::CameraPosition: putVector(value, scene.cameraPosition, type); break;
    case Q::LightPosition: putVector(value, scene.lightPosition, type); break;
    case Q::LightColor: putVector(value, scene.lightColor, type); break;
    case Q::MaterialColor: putVector(value, scene.materialColor, type); break;
    case Q::Time: value.floats = {scene.time}; break;
    case Q::Delta: value.floats = {scene.delta}; break;
    case Q::Frame:
        // An int uniform gets the frame count as an integer; otherwise it is passed as a float.
        if (type == GL_INT)
            value.integers = {scene.frame};
        else
            value.floats = {static_cast<float>(scene.frame)};
        break;
    case Q::FrameRate: value.floats = {scene.frameRate}; break;
    case Q::SampleRate: value.floats = {SOUND_SAMPLE_RATE}; break;
    // The date always fills all four floats, with the month counted from 0.
    case Q::Date: value.floats.assign(scene.date.begin(), scene.date.end()); break;
    case Q::Resolution: putVector(value, scene.resolution, type); break;
    case Q::Mouse: putVector(value, scene.mouse, type); break;
    case Q::ShadertoyMouse: putVector(value, scene.shadertoyMouse, type); break;
    case Q::CubeMap: value.integers = {CUBE_MAP_UNIT}; break;
    case Q::Texture2D: value.integers = {TEXTURE_2D_UNIT}; break;
    }
    return true;
}
