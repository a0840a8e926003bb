// The pieces added to an author's shader: version, declarations, macros, Shadertoy's main, and the
// built-in vertex shader of --screen.
#include "conventions/shader_plan.h"

#include <algorithm>

namespace {
// Where a home program's name lives.
enum class Storage {
    Attribute, // a vertex input: declared in vertex shaders only
    Uniform,
};

// A name a home program declares for its shaders, and how.
struct HomeDeclaration {
    const char* name;
    const char* type; // "channel" for a sampler that follows the channel's image
    Storage storage;
    int arraySize; // 0: not an array
    // The desktop GLSL a source without #version that uses the name is compiled as: the home
    // program's sources are written for a GLSL later than 1.10 (three.js's for WebGL, where
    // mat3(modelMatrix) and the like are valid); 0: GLSL 1.10 does.
    int desktopVersion;
};

// The desktop GLSL nearest WebGL's: attribute, varying and gl_FragColor, and matrices made from
// matrices.
const int THREE_JS_DESKTOP = 120;

const HomeDeclaration HOME_DECLARATIONS[] = {
    // three.js's ShaderMaterial.
    {"position", "vec3", Storage::Attribute, 0, THREE_JS_DESKTOP},
    {"normal", "vec3", Storage::Attribute, 0, THREE_JS_DESKTOP},
    {"uv", "vec2", Storage::Attribute, 0, THREE_JS_DESKTOP},
    {"modelMatrix", "mat4", Storage::Uniform, 0, THREE_JS_DESKTOP},
    {"modelViewMatrix", "mat4", Storage::Uniform, 0, THREE_JS_DESKTOP},
    {"projectionMatrix", "mat4", Storage::Uniform, 0, THREE_JS_DESKTOP},
    {"viewMatrix", "mat4", Storage::Uniform, 0, THREE_JS_DESKTOP},
    {"normalMatrix", "mat3", Storage::Uniform, 0, THREE_JS_DESKTOP},
    {"cameraPosition", "vec3", Storage::Uniform, 0, THREE_JS_DESKTOP},
    // Shadertoy.
    {"iResolution", "vec3", Storage::Uniform, 0, 0},
    {"iTime", "float", Storage::Uniform, 0, 0},
    {"iTimeDelta", "float", Storage::Uniform, 0, 0},
    {"iFrame", "int", Storage::Uniform, 0, 0},
    {"iFrameRate", "float", Storage::Uniform, 0, 0},
    {"iMouse", "vec4", Storage::Uniform, 0, 0},
    {"iDate", "vec4", Storage::Uniform, 0, 0},
    {"iChannel0", "channel", Storage::Uniform, 0, 0},
    {"iChannel1", "channel", Storage::Uniform, 0, 0},
    {"iChannel2", "channel", Storage::Uniform, 0, 0},
    {"iChannel3", "channel", Storage::Uniform, 0, 0},
    {"iChannelResolution", "vec3", Storage::Uniform, 4, 0},
    {"iChannelTime", "float", Storage::Uniform, 4, 0},
    {"iSampleRate", "float", Storage::Uniform, 0, 0},
};

// glslViewer's macros, each with what the object must feed for it to be defined.
const struct {
    const char* name;
    bool ObjectFeeds::*feed; // null: always defined
} GLSLVIEWER_MACROS[] = {
    {"GLSLVIEWER", nullptr},
    {"MODEL_VERTEX_NORMAL", &ObjectFeeds::normal},
    {"MODEL_VERTEX_COLOR", &ObjectFeeds::color},
    {"MODEL_VERTEX_TEXCOORD", &ObjectFeeds::texcoord},
    {"MODEL_VERTEX_TANGENT", &ObjectFeeds::tangent},
};

// What the built-in vertex shader writes into a fragment input.
enum class ScreenFeed {
    Texcoord,     // 0..1 across the rectangle
    ClipPosition, // -1..1 across the rectangle
    Pixels,       // pixels from the bottom left, as gl_FragCoord
};

const struct {
    const char* name;
    ScreenFeed feed;
} SCREEN_VARYINGS[] = {
    {"v_texcoord", ScreenFeed::Texcoord}, {"v_texCoord", ScreenFeed::Texcoord},
    {"vTexCoord", ScreenFeed::Texcoord}, {"vTexcoord", ScreenFeed::Texcoord},
    {"v_uv", ScreenFeed::Texcoord}, {"vUv", ScreenFeed::Texcoord}, {"vUV", ScreenFeed::Texcoord},
    {"uv", ScreenFeed::Texcoord}, {"UV", ScreenFeed::Texcoord},
    {"texCoord", ScreenFeed::Texcoord}, {"texcoord", ScreenFeed::Texcoord},
    {"TexCoord", ScreenFeed::Texcoord}, {"TexCoords", ScreenFeed::Texcoord},
    {"fragTexCoord", ScreenFeed::Texcoord},
    {"v_position", ScreenFeed::ClipPosition}, {"vPosition", ScreenFeed::ClipPosition},
    {"fragCoord", ScreenFeed::Pixels},
};

// The expressions of each feed, as a vec2.
const char* feedExpression(ScreenFeed feed)
{
    switch (feed) {
    case ScreenFeed::Texcoord: return "a_texcoord";
    case ScreenFeed::ClipPosition: return "a_position.xy";
    case ScreenFeed::Pixels: return "a_texcoord * tesmorel_resolution";
    }
    return "";
}

// A vec2 expression made into the type of the fragment's input; empty when it cannot be.
std::string converted(const std::string& expression, const std::string& type)
{
    if (type == "vec2")
        return expression;
    if (type == "vec3")
        return "vec3(" + expression + ", 0.0)";
    if (type == "vec4")
        return "vec4(" + expression + ", 0.0, 1.0)";
    if (type == "float")
        return "(" + expression + ").x";
    return {};
}

const int ES_3 = 300;

// The prefix of a declaration's type: a precision for ES sources, none for samplers.
std::string precisionFor(const GlslVersion& version, const std::string& type)
{
    if (!version.es || type.starts_with("sampler"))
        return {};
    return "highp ";
}

std::string declaration(const HomeDeclaration& home, const GlslVersion& version, const PlanContext& context)
{
    std::string type = home.type;
    if (type == "channel") {
        const int channel = home.name[std::string_view(home.name).size() - 1] - '0';
        type = context.cubeChannels[static_cast<std::size_t>(channel)] ? "samplerCube" : "sampler2D";
    }
    const std::string storage = home.storage == Storage::Uniform ? "uniform"
        : usesInOut(version) ? "in" : "attribute";
    std::string line = storage + " " + precisionFor(version, type) + type + " " + home.name;
    if (home.arraySize > 0)
        line += "[" + std::to_string(home.arraySize) + "]";
    return line + ";";
}

GlslVersion esVersion(int number)
{
    GlslVersion version;
    version.number = number;
    version.es = true;
    return version;
}

// Which of two implied versions a pair without #version lines takes: ES 3.00 over ES 1.00 (the
// author's precision statements ask for ES) over a desktop version over none.
int rank(const GlslVersion& version)
{
    if (version.es)
        return version.number == 100 ? 2 : 3;
    return version.number == 0 ? 0 : 1;
}

GlslVersion desktopVersion(int number)
{
    GlslVersion version;
    version.number = number;
    return version;
}
} // namespace

GlslVersion impliedVersion(const SourceFacts& facts, ShaderStage stage)
{
    if (!facts.version.directive.empty())
        return facts.version;
    const bool shadertoyForm = facts.definesMainImage && !facts.definesMain;
    if (stage == ShaderStage::Fragment && (shadertoyForm || facts.hasOutVec4))
        return esVersion(ES_3);
    if (facts.barePrecision)
        return esVersion(100);
    int desktop = 0;
    for (const HomeDeclaration& home : HOME_DECLARATIONS) {
        if (home.storage == Storage::Attribute && stage != ShaderStage::Vertex)
            continue;
        if (lacksDeclaration(facts, home.name))
            desktop = std::max(desktop, home.desktopVersion);
    }
    return desktopVersion(desktop);
}

std::array<GlslVersion, 2> pairVersions(const SourceFacts& vertex, const SourceFacts& fragment)
{
    const GlslVersion vertexOwn = impliedVersion(vertex, ShaderStage::Vertex);
    const GlslVersion fragmentOwn = impliedVersion(fragment, ShaderStage::Fragment);
    const bool vertexGiven = !vertex.version.directive.empty();
    const bool fragmentGiven = !fragment.version.directive.empty();
    if (vertexGiven == fragmentGiven)
        return vertexGiven ? std::array{vertexOwn, fragmentOwn}
                           : std::array{rank(vertexOwn) >= rank(fragmentOwn) ? vertexOwn : fragmentOwn,
                                        rank(vertexOwn) >= rank(fragmentOwn) ? vertexOwn : fragmentOwn};
    // One stage has its own #version: an ES one binds the other stage, which must match to link.
    const GlslVersion& given = vertexGiven ? vertexOwn : fragmentOwn;
    const GlslVersion& implied = vertexGiven ? fragmentOwn : vertexOwn;
    GlslVersion other = given.es ? given : implied;
    other.directive.clear();
    return vertexGiven ? std::array{given, other} : std::array{other, given};
}

SourcePieces planStage(ShaderStage stage, const SourceFacts& facts, const GlslVersion& version,
                       const PlanContext& context)
{
    SourcePieces pieces;
    const bool versionChosen = facts.version.directive.empty() && version.number != 0;
    if (versionChosen)
        pieces.versionLine = versionLine(version);

    // An ES fragment shader has no default float precision: the browser tools give it one.
    if (versionChosen && version.es && stage == ShaderStage::Fragment) {
        pieces.preludeLines.push_back("precision highp float;");
        pieces.preludeLines.push_back("precision highp int;");
    }

    // glslViewer's macros, for a source that tests any of them.
    const bool testsGlslViewer = std::any_of(std::begin(GLSLVIEWER_MACROS), std::end(GLSLVIEWER_MACROS),
                                             [&](const auto& macro) { return facts.macrosTested.count(macro.name) != 0; });
    if (testsGlslViewer) {
        for (const auto& macro : GLSLVIEWER_MACROS) {
            if (macro.feed == nullptr || context.feeds.*macro.feed)
                pieces.preludeLines.push_back(std::string("#define ") + macro.name + " 1");
        }
    }

    // The home programs' names the source uses and does not declare.
    for (const HomeDeclaration& home : HOME_DECLARATIONS) {
        if (home.storage == Storage::Attribute && stage != ShaderStage::Vertex)
            continue;
        if (lacksDeclaration(facts, home.name))
            pieces.preludeLines.push_back(declaration(home, version, context));
    }

    // Shadertoy's form: a main that calls mainImage with the fragment's place.
    if (stage == ShaderStage::Fragment && facts.definesMainImage && !facts.definesMain) {
        if (usesInOut(version)) {
            pieces.preludeLines.push_back("out " + precisionFor(version, "vec4") + "vec4 tesmorel_fragColor;");
            pieces.appendedText = "\nvoid main()\n{\n    mainImage(tesmorel_fragColor, gl_FragCoord.xy);\n}\n";
        } else {
            pieces.appendedText = "\nvoid main()\n{\n    vec4 color = vec4(0.0);\n"
                                  "    mainImage(color, gl_FragCoord.xy);\n    gl_FragColor = color;\n}\n";
        }
    }
    return pieces;
}

std::vector<std::string> screenVaryingsFed(const SourceFacts& fragment)
{
    std::vector<std::string> fed;
    for (const auto& varying : SCREEN_VARYINGS) {
        const auto input = fragment.inputs.find(varying.name);
        if (input != fragment.inputs.end() && !converted("v", input->second).empty())
            fed.push_back(varying.name);
    }
    return fed;
}

std::string screenVertexShader(const SourceFacts& fragment, const GlslVersion& version)
{
    const bool inOut = usesInOut(version);
    const std::string input = inOut ? "in " : "attribute ";
    const std::string output = inOut ? "out " : "varying ";
    std::string declarations = input + "vec4 a_position;\n" + input + "vec2 a_texcoord;\n";
    std::string body = "    gl_Position = vec4(a_position.xy, 0.0, 1.0);\n";
    bool pixels = false;
    for (const auto& varying : SCREEN_VARYINGS) {
        const auto found = fragment.inputs.find(varying.name);
        if (found == fragment.inputs.end())
            continue;
        const std::string value = converted(feedExpression(varying.feed), found->second);
        if (value.empty())
            continue;
        pixels = pixels || varying.feed == ScreenFeed::Pixels;
        declarations += output + found->second + " " + varying.name + ";\n";
        body += "    " + std::string(varying.name) + " = " + value + ";\n";
    }
    if (pixels)
        declarations += "uniform vec2 tesmorel_resolution;\n";

    const std::string versionText = !fragment.version.directive.empty() ? fragment.version.directive
                                                                         : versionLine(version);
    std::string text = versionText.empty() ? "" : versionText + "\n";
    return text + "// Tesmorel's vertex shader for --screen: one rectangle over the drawing area.\n"
        + declarations + "\nvoid main()\n{\n" + body + "}\n";
}
