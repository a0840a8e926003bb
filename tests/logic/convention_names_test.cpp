// The names fed by convention: lookups by the names the GL lists, the location rule, and that no
// name is claimed by two quantities.
#include "conventions/names.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Several spellings lead to one quantity: a_position and aPos both give Position, while
// a_Position, differing only in one letter's case, gives none. The empty name and the GL's own
// gl_Vertex give none too.
TEST(ConventionNames, AttributesAreFoundByExactName)
{
    const struct {
        const char* name;
        // Optional, so that names no convention knows sit in the same table as the known ones.
        std::optional<AttributeQuantity> quantity;
    } cases[] = {
        {"a_position", AttributeQuantity::Position}, {"aPos", AttributeQuantity::Position},
        {"in_Normal", AttributeQuantity::Normal},    {"aTexCoords", AttributeQuantity::Texcoord},
        {"uv", AttributeQuantity::Texcoord},         {"VertexColor", AttributeQuantity::Color},
        {"Tangent", AttributeQuantity::Tangent},
        // Case and spelling matter: these are the author's own names.
        {"APOS", std::nullopt}, {"a_Position", std::nullopt}, {"gl_Vertex", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(conventionAttribute(entry.name), entry.quantity) << entry.name;
}

// Only locations 0, 1 and 2 carry a quantity, in the order position, normal, texcoord; anything
// past them, and -1, gives none.
TEST(ConventionNames, ExplicitLocationsFollowTheTutorialOrder)
{
    EXPECT_EQ(attributeForLocation(0), AttributeQuantity::Position);
    EXPECT_EQ(attributeForLocation(1), AttributeQuantity::Normal);
    EXPECT_EQ(attributeForLocation(2), AttributeQuantity::Texcoord);
    EXPECT_EQ(attributeForLocation(3), std::nullopt);
    EXPECT_EQ(attributeForLocation(-1), std::nullopt);
}

// Names come as the GL lists active uniforms: block members after their block's name
// (Matrices.projection), struct members by their dotted path (scene.camera.viewPos), and an array
// by its first element (time[0] gives Time, while plain Time gives none). A block name with
// nothing after its dot, Matrices., is no member and gives none.
TEST(ConventionNames, UniformsAreFoundAsPlainStructAndBlockMembers)
{
    const struct {
        const char* activeName;
        std::optional<SceneQuantity> quantity;
    } cases[] = {
        {"u_modelViewProjectionMatrix", SceneQuantity::ModelViewProjection},
        {"MVP", SceneQuantity::ModelViewProjection},
        {"matNormal", SceneQuantity::WorldNormalMatrix},
        {"normalMatrix", SceneQuantity::NormalMatrix},
        {"Matrices.projection", SceneQuantity::Projection},
        {"scene.camera.viewPos", SceneQuantity::CameraPosition},
        {"iResolution", SceneQuantity::Resolution},
        {"iMouse", SceneQuantity::ShadertoyMouse},
        {"iTime", SceneQuantity::Time},
        {"iTimeDelta", SceneQuantity::Delta},
        {"skybox", SceneQuantity::CubeMap},
        {"u_tex0", SceneQuantity::Texture2D},
        {"time[0]", SceneQuantity::Time},
        // The classic names stay the viewer's own, and unknown ones are nobody's.
        {"Time", std::nullopt}, {"TexCube", std::nullopt}, {"lightpos", std::nullopt},
        {"Matrices.", std::nullopt},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(conventionUniform(entry.activeName), entry.quantity) << entry.activeName;
}

TEST(ConventionNames, NoNameBelongsToTwoQuantities)
{
    std::map<std::string, int> attributes;
    // The count of a name reaches 2 the second time it appears, and the failure names it.
    for (const AttributeName& row : attributeNames())
        EXPECT_EQ(++attributes[row.name], 1) << row.name;
    // Uniform names are counted apart from attribute names, so one name may stand in both tables.
    std::map<std::string, int> uniforms;
    for (const UniformName& row : uniformNames())
        EXPECT_EQ(++uniforms[row.name], 1) << row.name;
    // The quantities' table lists them in the enum's order, which sceneQuantityInfo relies on.
    for (std::size_t i = 0; i < sceneQuantities().size(); ++i)
        EXPECT_EQ(static_cast<std::size_t>(sceneQuantities()[i].quantity), i) << sceneQuantities()[i].name;
}

// NormalMatrix takes a mat3 or a mat4, Resolution a vec2 or a vec3, Frame an int while Time takes
// only a float; a type of 0 is refused by every quantity tried.
TEST(ConventionNames, QuantitiesAcceptTheirTypesOnly)
{
    const struct {
        SceneQuantity quantity;
        GLenum type;
        bool accepted;
    } cases[] = {
        {SceneQuantity::NormalMatrix, GL_FLOAT_MAT3, true},  {SceneQuantity::NormalMatrix, GL_FLOAT_MAT4, true},
        {SceneQuantity::NormalMatrix, GL_FLOAT_VEC3, false}, {SceneQuantity::ModelViewProjection, GL_FLOAT_MAT3, false},
        {SceneQuantity::Resolution, GL_FLOAT_VEC2, true},    {SceneQuantity::Resolution, GL_FLOAT_VEC3, true},
        {SceneQuantity::Resolution, GL_FLOAT, false},        {SceneQuantity::Time, GL_FLOAT, true},
        {SceneQuantity::Time, GL_INT, false},                {SceneQuantity::Frame, GL_INT, true},
        {SceneQuantity::CubeMap, GL_SAMPLER_CUBE, true},     {SceneQuantity::CubeMap, GL_SAMPLER_2D, false},
        {SceneQuantity::Time, 0, false},
    };
    // The message gives the quantity's name through sceneQuantityInfo and the type as a number.
    for (const auto& entry : cases)
        EXPECT_EQ(quantityAcceptsType(entry.quantity, entry.type), entry.accepted)
            << sceneQuantityInfo(entry.quantity).name << " " << entry.type;
}

TEST(ConventionNames, QuantityReferencesAndAttributeBindingsAreRead)
{
    // Overwritten by each successful read; the second read replaces ModelViewProjection with
    // ShadertoyMouse.
    SceneQuantity quantity{};
    std::string why;
    EXPECT_TRUE(readQuantityReference("@modelViewProjection", quantity, why));
    EXPECT_EQ(quantity, SceneQuantity::ModelViewProjection);
    EXPECT_TRUE(readQuantityReference("@shadertoyMouse", quantity, why));
    EXPECT_EQ(quantity, SceneQuantity::ShadertoyMouse);
    // A quantity reference takes the camelCase spelling of the quantities' list; MVP, a convention
    // uniform name above, is no quantity.
    EXPECT_FALSE(readQuantityReference("@MVP", quantity, why));
    // Only the start of the reason is checked here; the whole list is checked in the command-line
    // test below.
    EXPECT_EQ(why.rfind("unknown quantity 'MVP': one of model, view,", 0), 0u) << why;
    EXPECT_FALSE(isQuantityReference("1,2,3"));

    AttributeBinding binding;
    // A binding is split at the equals sign: the name on the left is the author's own and need not
    // be a convention name, and the quantity on the right is read in lower case, as
    // attributeQuantityName gives it back.
    EXPECT_TRUE(readAttributeBinding("in_Bitangent=tangent", binding, why));
    EXPECT_EQ(binding.name, "in_Bitangent");
    EXPECT_EQ(binding.quantity, AttributeQuantity::Tangent);
    EXPECT_STREQ(attributeQuantityName(binding.quantity), "tangent");
}

} // namespace

namespace {

// Command lines read by the option parser, then checked against the tables.
TEST(ConventionNames, SettingsOfTheCommandLineAreCheckedAgainstTheTables)
{
    const struct {
        std::vector<std::string> arguments;
        // Empty when the whole command line fits the tables.
        std::vector<std::string> problems;
    } cases[] = {
        {{"--uniform", "camera=@viewProjection", "--attribute", "inPos=position", "--uniform", "tint=1,0,0"}, {}},
        {{"--uniform", "camera=@"}, {"bad value 'camera=@' for option '--uniform': expected @QUANTITY"}},
        {{"--uniform", "camera=@viewProj"},
         {"bad value 'camera=@viewProj' for option '--uniform': unknown quantity 'viewProj': one of model, view, "
          "projection, modelView, viewProjection, modelViewProjection, normalMatrix, worldNormalMatrix, "
          "inverseView, inverseProjection, cameraPosition, lightPosition, lightColor, materialColor, time, "
          "delta, frame, frameRate, sampleRate, date, resolution, mouse, shadertoyMouse, cubeMap, texture2D"}},
        {{"--attribute", "2x=normal"}, {"bad value '2x=normal' for option '--attribute': '2x' is not an attribute name"}},
        {{"--attribute", "inPos=uv", "--attribute", "a.b=color"},
         {"bad value 'inPos=uv' for option '--attribute': unknown quantity 'uv': one of position, normal, texcoord, color, tangent",
          "bad value 'a.b=color' for option '--attribute': 'a.b' is not an attribute name"}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(::testing::PrintToString(entry.arguments));
        const ParsedOptions parsed = parseOptions(RENDERER, entry.arguments);
        // The parser takes every one of these lines: the settings' values are only checked against
        // the tables afterwards, so even camera=@ passes it. A parser problem ends that case at
        // once.
        ASSERT_TRUE(parsed.problems.empty());
        // One problem for each bad setting, in command-line order, and none for a plain value such
        // as tint=1,0,0.
        EXPECT_EQ(conventionSettingProblems(parsed.options), entry.problems);
    }
}

} // namespace
