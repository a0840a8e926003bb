// The tables of attribute and uniform names by convention, and the readers of their options.
#include "conventions/names.h"

#include <algorithm>
#include <cctype>

namespace {
using enum AttributeQuantity;

// conventionAttribute scans this table from the top and returns the first row whose name matches
// exactly and case-sensitively, so "Position" and "position" both give Position, and a name listed
// twice would only ever get its first row's quantity.
const AttributeName ATTRIBUTE_NAMES[] = {
    {"a_position", Position}, {"position", Position}, {"aPos", Position},
    {"aPosition", Position}, {"inPosition", Position}, {"in_Position", Position},
    {"vertexPosition", Position}, {"VertexPosition", Position}, {"vPosition", Position},
    {"Position", Position},
    {"a_normal", Normal}, {"normal", Normal}, {"aNormal", Normal}, {"inNormal", Normal},
    {"in_Normal", Normal}, {"vertexNormal", Normal}, {"VertexNormal", Normal},
    {"vNormal", Normal}, {"Normal", Normal},
    {"a_texcoord", Texcoord}, {"uv", Texcoord}, {"aTexCoord", Texcoord},
    {"aTexCoords", Texcoord}, {"aUV", Texcoord}, {"inTexCoord", Texcoord},
    {"in_TexCoord", Texcoord}, {"vertexTexCoord", Texcoord}, {"VertexTexCoord", Texcoord},
    {"texCoord", Texcoord}, {"texcoord", Texcoord}, {"TexCoord", Texcoord},
    {"Texcoord", Texcoord},
    {"a_color", Color}, {"color", Color}, {"aColor", Color}, {"inColor", Color},
    {"in_Color", Color}, {"vertexColor", Color}, {"VertexColor", Color},
    {"a_tangent", Tangent}, {"tangent", Tangent}, {"aTangent", Tangent},
    {"vertexTangent", Tangent}, {"VertexTangent", Tangent}, {"Tangent", Tangent},
};

// The quantities' own names, as --attribute takes them.
const struct {
    AttributeQuantity quantity;
    // This is also the text that readAttributeBinding compares against and that knownNames joins
    // into its refusal: "position, normal, texcoord, color, tangent".
    const char* name;
} ATTRIBUTE_QUANTITIES[] = {
    {Position, "position"}, {Normal, "normal"}, {Texcoord, "texcoord"},
    {Color, "color"}, {Tangent, "tangent"},
};

// The tutorial convention for attributes with an explicit location and no known name.
const AttributeQuantity LOCATION_ORDER[] = {Position, Normal, Texcoord};

using Q = SceneQuantity;

// sceneQuantityInfo indexes this array by the enum's value, so it must keep one row per enumerator
// in the enum's exact order. Each types array has four slots, and the slots left out are
// zero-filled, which ends the list.
const SceneQuantityInfo SCENE_QUANTITIES[] = {
    {Q::Model, "model", {GL_FLOAT_MAT4}},
    {Q::View, "view", {GL_FLOAT_MAT4}},
    {Q::Projection, "projection", {GL_FLOAT_MAT4}},
    {Q::ModelView, "modelView", {GL_FLOAT_MAT4}},
    {Q::ViewProjection, "viewProjection", {GL_FLOAT_MAT4}},
    {Q::ModelViewProjection, "modelViewProjection", {GL_FLOAT_MAT4}},
    {Q::NormalMatrix, "normalMatrix", {GL_FLOAT_MAT3, GL_FLOAT_MAT4}},
    {Q::WorldNormalMatrix, "worldNormalMatrix", {GL_FLOAT_MAT4, GL_FLOAT_MAT3}},
    {Q::InverseView, "inverseView", {GL_FLOAT_MAT4}},
    {Q::InverseProjection, "inverseProjection", {GL_FLOAT_MAT4}},
    {Q::CameraPosition, "cameraPosition", {GL_FLOAT_VEC3, GL_FLOAT_VEC4}},
    {Q::LightPosition, "lightPosition", {GL_FLOAT_VEC3, GL_FLOAT_VEC4}},
    {Q::LightColor, "lightColor", {GL_FLOAT_VEC3, GL_FLOAT_VEC4}},
    {Q::MaterialColor, "materialColor", {GL_FLOAT_VEC3, GL_FLOAT_VEC4}},
    {Q::Time, "time", {GL_FLOAT}},
    {Q::Delta, "delta", {GL_FLOAT}},
    {Q::Frame, "frame", {GL_INT, GL_FLOAT}},
    {Q::FrameRate, "frameRate", {GL_FLOAT}},
    {Q::SampleRate, "sampleRate", {GL_FLOAT}},
    {Q::Date, "date", {GL_FLOAT_VEC4}},
    {Q::Resolution, "resolution", {GL_FLOAT_VEC2, GL_FLOAT_VEC3}},
    {Q::Mouse, "mouse", {GL_FLOAT_VEC2}},
    {Q::ShadertoyMouse, "shadertoyMouse", {GL_FLOAT_VEC4}},
    {Q::CubeMap, "cubeMap", {GL_SAMPLER_CUBE}},
    {Q::Texture2D, "texture2D", {GL_SAMPLER_2D}},
};

// conventionUniform matches the key that conventionKey derives against these rows, exactly and
// first row first. A row's quantity need not match the group it sits in: "matNormal" gives
// WorldNormalMatrix. Names such as "model" or "time" also appear in SCENE_QUANTITIES, but that
// table is read only after an '@'.
const UniformName UNIFORM_NAMES[] = {
    {"u_modelMatrix", Q::Model}, {"modelMatrix", Q::Model}, {"model", Q::Model},
    {"matModel", Q::Model}, {"uModel", Q::Model}, {"ModelMatrix", Q::Model},
    {"u_viewMatrix", Q::View}, {"viewMatrix", Q::View}, {"view", Q::View},
    {"matView", Q::View}, {"uView", Q::View}, {"ViewMatrix", Q::View},
    {"u_projectionMatrix", Q::Projection}, {"projectionMatrix", Q::Projection},
    {"projection", Q::Projection}, {"matProjection", Q::Projection},
    {"uProjection", Q::Projection}, {"ProjectionMatrix", Q::Projection},
    {"u_modelViewMatrix", Q::ModelView}, {"modelViewMatrix", Q::ModelView},
    {"modelView", Q::ModelView}, {"ModelViewMatrix", Q::ModelView}, {"MV", Q::ModelView},
    {"u_viewProjectionMatrix", Q::ViewProjection}, {"viewProjectionMatrix", Q::ViewProjection},
    {"viewProjection", Q::ViewProjection},
    {"u_modelViewProjectionMatrix", Q::ModelViewProjection},
    {"modelViewProjectionMatrix", Q::ModelViewProjection}, {"mvp", Q::ModelViewProjection},
    {"MVP", Q::ModelViewProjection}, {"uMVP", Q::ModelViewProjection},
    {"u_normalMatrix", Q::NormalMatrix}, {"normalMatrix", Q::NormalMatrix},
    {"NormalMatrix", Q::NormalMatrix}, {"matNormal", Q::WorldNormalMatrix},
    {"u_inverseViewMatrix", Q::InverseView}, {"inverseViewMatrix", Q::InverseView},
    {"u_inverseProjectionMatrix", Q::InverseProjection},
    {"u_camera", Q::CameraPosition}, {"cameraPosition", Q::CameraPosition},
    {"viewPos", Q::CameraPosition}, {"cameraPos", Q::CameraPosition},
    {"camPos", Q::CameraPosition}, {"eyePos", Q::CameraPosition},
    {"uCameraPosition", Q::CameraPosition},
    {"u_light", Q::LightPosition}, {"lightPos", Q::LightPosition},
    {"lightPosition", Q::LightPosition}, {"uLightPosition", Q::LightPosition},
    {"u_lightColor", Q::LightColor}, {"lightColor", Q::LightColor},
    {"objectColor", Q::MaterialColor}, {"colDiffuse", Q::MaterialColor},
    {"u_color", Q::MaterialColor}, {"diffuseColor", Q::MaterialColor},
    {"u_time", Q::Time}, {"time", Q::Time}, {"uTime", Q::Time}, {"iTime", Q::Time},
    {"iGlobalTime", Q::Time},
    {"u_delta", Q::Delta}, {"iTimeDelta", Q::Delta}, {"deltaTime", Q::Delta},
    {"u_frame", Q::Frame}, {"iFrame", Q::Frame}, {"iFrameRate", Q::FrameRate},
    {"iSampleRate", Q::SampleRate},
    {"u_date", Q::Date}, {"iDate", Q::Date},
    {"u_resolution", Q::Resolution}, {"resolution", Q::Resolution},
    {"uResolution", Q::Resolution}, {"iResolution", Q::Resolution},
    // The built-in vertex shader's own, for the varyings it gives in pixels.
    {"tesmorel_resolution", Q::Resolution},
    {"u_mouse", Q::Mouse}, {"mouse", Q::Mouse}, {"uMouse", Q::Mouse},
    {"iMouse", Q::ShadertoyMouse},
    {"u_cubeMap", Q::CubeMap}, {"cubeMap", Q::CubeMap}, {"envMap", Q::CubeMap},
    {"skybox", Q::CubeMap},
    {"u_tex0", Q::Texture2D}, {"texture0", Q::Texture2D},
};

// Whether the text is a GLSL identifier: a letter or '_', then letters, digits and '_'.
bool isIdentifier(std::string_view text)
{
    // The first character is checked on its own because isalnum also accepts digits. The cast to
    // unsigned char keeps bytes above 127 from reaching <cctype> as negative values. For example,
    // "2d" is refused and "_x1" passes.
    if (text.empty() || std::isdigit(static_cast<unsigned char>(text[0])))
        return false;
    // The first character is checked again here, so '.', '[' or '=' anywhere refuses the text;
    // "a.b" is not an identifier.
    return std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

// The names of a table's rows, comma separated, for a refusal that says what is known.
template <typename Rows>
std::string knownNames(const Rows& rows)
{
    // A separator goes before every name except the first. For example, rows named a, b, c give
    // "a, b, c", and a table with no rows gives "".
    std::string names;
    for (const auto& row : rows)
        names += (names.empty() ? "" : ", ") + std::string(row.name);
    return names;
}
} // namespace

std::span<const AttributeName> attributeNames()
{
    // The span views the static array, which lives for the whole program, so callers may keep it.
    return ATTRIBUTE_NAMES;
}

std::optional<AttributeQuantity> conventionAttribute(std::string_view name)
{
    for (const AttributeName& row : ATTRIBUTE_NAMES) {
        // Comparing a string_view with a const char* compares the characters, not the pointers.
        if (name == row.name)
            return row.quantity;
    }
    return std::nullopt;
}

std::optional<AttributeQuantity> attributeForLocation(int location)
{
    // The valid range comes from LOCATION_ORDER's size, which is three. Location 2 gives Texcoord,
    // while 3 or -1 gives nullopt.
    if (location < 0 || location >= static_cast<int>(std::size(LOCATION_ORDER)))
        return std::nullopt;
    return LOCATION_ORDER[location];
}

const char* attributeQuantityName(AttributeQuantity quantity)
{
    for (const auto& row : ATTRIBUTE_QUANTITIES) {
        if (row.quantity == quantity)
            return row.name;
    }
    // Every enumerator has a row, so this return is reached only by a value cast from outside the
    // enum.
    return "";
}

bool readAttributeBinding(const std::string& text, AttributeBinding& binding, std::string& why)
{
    // The text is split at the first '='. "uv=a=b" gives the name "uv" and the quantity "a=b",
    // which is refused as unknown. "=position" gives an empty name, which isIdentifier refuses.
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) {
        why = "expected NAME=QUANTITY";
        return false;
    }
    const std::string name = text.substr(0, equals);
    const std::string quantity = text.substr(equals + 1);
    if (!isIdentifier(name)) {
        why = "'" + name + "' is not an attribute name";
        return false;
    }
    // Quantities compare case-sensitively, so "Position" is refused. binding is written only on
    // success; on any failure it stays as it was and only why is set.
    for (const auto& row : ATTRIBUTE_QUANTITIES) {
        if (quantity == row.name) {
            binding = {name, row.quantity};
            return true;
        }
    }
    why = "unknown quantity '" + quantity + "': one of " + knownNames(ATTRIBUTE_QUANTITIES);
    return false;
}

std::span<const SceneQuantityInfo> sceneQuantities()
{
    return SCENE_QUANTITIES;
}

// There is no bounds check, so this relies on the table's order and completeness.
const SceneQuantityInfo& sceneQuantityInfo(SceneQuantity quantity)
{
    // The table lists the quantities in the enum's order.
    return SCENE_QUANTITIES[static_cast<std::size_t>(quantity)];
}

bool quantityAcceptsType(SceneQuantity quantity, GLenum type)
{
    const GLenum* types = sceneQuantityInfo(quantity).types;
    // Zero is refused first because it fills the unused slots and would otherwise match. For
    // example, NormalMatrix holds {MAT3, MAT4, 0, 0]: GL_FLOAT_MAT3 gives true, and 0 gives false.
    return type != 0 && std::find(types, types + 4, type) != types + 4;
}

std::span<const UniformName> uniformNames()
{
    return UNIFORM_NAMES;
}

std::string_view conventionKey(std::string_view activeName)
{
    // "[0]" is stripped before the last '.' is sought. "lights[0].color" has no "[0]" at its end
    // and yields "color"; "bones[0]" yields "bones"; "a.b[0]" yields "b"; a plain "time" stays
    // "time".
    if (activeName.ends_with("[0]"))
        activeName.remove_suffix(3);
    const std::size_t dot = activeName.rfind('.');
    return dot == std::string_view::npos ? activeName : activeName.substr(dot + 1);
}

std::optional<SceneQuantity> conventionUniform(std::string_view activeName)
{
    const std::string_view key = conventionKey(activeName);
    for (const UniformName& row : UNIFORM_NAMES) {
        if (key == row.name)
            return row.quantity;
    }
    return std::nullopt;
}

bool isQuantityReference(std::string_view value)
{
    return value.starts_with('@');
}

bool readQuantityReference(std::string_view value, SceneQuantity& quantity, std::string& why)
{
    // Both a value without '@' and a bare "@" give the same reason.
    if (!isQuantityReference(value) || value.size() == 1) {
        why = "expected @QUANTITY";
        return false;
    }
    const std::string_view name = value.substr(1);
    for (const SceneQuantityInfo& row : SCENE_QUANTITIES) {
        if (name == row.name) {
            quantity = row.quantity;
            return true;
        }
    }
    // The refusal lists all twenty-five quantity names, in table order.
    why = "unknown quantity '" + std::string(name) + "': one of " + knownNames(SCENE_QUANTITIES);
    return false;
}

std::vector<std::string> conventionSettingProblems(const Options& options)
{
    std::vector<std::string> problems;
    // why is shared across the loop iterations. Each failed read overwrites it before it is used,
    // so a reason from an earlier setting never leaks into a later line.
    std::string why;
    for (const NamedValue& attribute : options.attributes) {
        AttributeBinding binding;
        // The pair is joined back into NAME=QUANTITY so that the one reader checks both the name
        // and the quantity. The rebuilt text is also what the message quotes.
        const std::string text = attribute.name + "=" + attribute.value;
        if (!readAttributeBinding(text, binding, why))
            problems.push_back("bad value '" + text + "' for option '--attribute': " + why);
    }
    for (const NamedValue& uniform : options.uniforms) {
        SceneQuantity quantity{};
        // Only values in the @ form are checked here; a plain value is not looked at. The quantity
        // that is read is thrown away, since only the reason matters.
        if (isQuantityReference(uniform.value) && !readQuantityReference(uniform.value, quantity, why))
            problems.push_back("bad value '" + uniform.name + "=" + uniform.value + "' for option '--uniform': " + why);
    }
    // The list is empty when every setting is accepted. Its lines follow the options' order: all
    // --attribute settings first, then the --uniform ones.
    return problems;
}
