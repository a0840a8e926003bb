// The names by which today's engines, tutorials and peers call the scene's quantities: vertex
// attributes and uniforms, as tables, and the readers of --attribute NAME=QUANTITY and of the
// --uniform NAME=@QUANTITY form. No GL call is made here; the GL's enums name the types.
#pragma once

#include "options/options.h"

#include <GL/glew.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// What a generic vertex attribute is fed with.
enum class AttributeQuantity {
    Position,
    Normal,
    Texcoord,
    Color,
    Tangent,
};

// One attribute name fed by default, and its quantity.
struct AttributeName {
    const char* name;
    AttributeQuantity quantity;
};

// Every attribute name fed by default, grouped by quantity.
std::span<const AttributeName> attributeNames();

// The quantity an attribute of this exact name is fed by default; none for another name.
std::optional<AttributeQuantity> conventionAttribute(std::string_view name);

// The quantity an active attribute under no known name gets from its explicit
// layout(location = N): 0 position, 1 normal, 2 texcoord; none for any other location.
std::optional<AttributeQuantity> attributeForLocation(int location);

// The quantity's name as --attribute takes it ("position", "texcoord", ...).
const char* attributeQuantityName(AttributeQuantity quantity);

// One --attribute setting.
struct AttributeBinding {
    std::string name;
    AttributeQuantity quantity = AttributeQuantity::Position;
};

// Reads NAME=QUANTITY; false with the reason, one line, for a malformed form, a name that is no
// GLSL identifier, or an unknown quantity.
bool readAttributeBinding(const std::string& text, AttributeBinding& binding, std::string& why);

// A quantity of the scene that a uniform can be fed with.
enum class SceneQuantity {
    Model,
    View,
    Projection,
    ModelView,
    ViewProjection,
    ModelViewProjection,
    NormalMatrix,      // inverse transpose of modelView's 3x3: eye space
    WorldNormalMatrix, // inverse transpose of model: world space, raylib's matNormal
    InverseView,
    InverseProjection,
    CameraPosition,
    LightPosition,
    LightColor,
    MaterialColor,
    Time,
    Delta,
    Frame,
    FrameRate,
    SampleRate,
    Date,
    Resolution,
    Mouse,
    ShadertoyMouse,
    CubeMap,
    Texture2D,
};

// A quantity: its name after '@', and the GLSL types (GL enums, 0 ending the list) it can be
// given as.
struct SceneQuantityInfo {
    SceneQuantity quantity;
    const char* name;
    GLenum types[4];
};

// Every scene quantity, in the order the documentation lists them.
std::span<const SceneQuantityInfo> sceneQuantities();

// The quantity's row.
const SceneQuantityInfo& sceneQuantityInfo(SceneQuantity quantity);

// Whether a uniform of this GL type can be given the quantity.
bool quantityAcceptsType(SceneQuantity quantity, GLenum type);

// One uniform name fed by default, and its quantity.
struct UniformName {
    const char* name;
    SceneQuantity quantity;
};

// Every uniform name fed by default, grouped by quantity.
std::span<const UniformName> uniformNames();

// The part of an active uniform's name that the tables are read with: a struct's or a block's
// member by its own name ("Matrices.projection" -> "projection"), an array without "[0]".
std::string_view conventionKey(std::string_view activeName);

// The quantity an active uniform of this name (as the GL lists it) is fed by default; none for
// another name.
std::optional<SceneQuantity> conventionUniform(std::string_view activeName);

// Whether a --uniform value is the @QUANTITY form.
bool isQuantityReference(std::string_view value);

// Reads @QUANTITY; false with the reason, one line, for an unknown or missing quantity.
bool readQuantityReference(std::string_view value, SceneQuantity& quantity, std::string& why);

// The command line's --attribute settings and @QUANTITY --uniform values checked against the
// tables, once the options are read: one line each for the refused ones, worded as the option
// parser words its refusals ("bad value 'V' for option '--attribute': ..."). The viewer prints
// them; tesmorel-render refuses its command line with them.
std::vector<std::string> conventionSettingProblems(const Options& options);
