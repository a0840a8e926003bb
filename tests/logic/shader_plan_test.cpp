// Sources read for their dialect and names, and the pieces planned for them: versions, the
// declarations of exactly the names used and lacking, glslViewer's macros, Shadertoy's main and
// the built-in vertex shader of --screen.
#include "conventions/shader_plan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {
using Lines = std::vector<std::string>;

// Each row gives a source and the facts scanSource must read from it; version 0 means the source
// has no #version line.
TEST(SourceFacts, DialectIsReadPastComments)
{
    // The rows show the rules: spaces before and after '#' are allowed ("  #  version 330 core"
    // reads 330), version 100 counts as ES without the es word, and a write to gl_FragData counts
    // as using gl_FragColor.
    const struct {
        const char* source;
        int version;
        bool es, main, mainImage, fragColor, outVec4, barePrecision;
    } cases[] = {
        {"void main() { gl_FragColor = vec4(1.0); }", 0, false, true, false, true, false, false},
        {"#version 300 es\nprecision highp float;\nout vec4 color;\nvoid main() { color = vec4(1.0); }",
         300, true, true, false, false, true, true},
        {"  #  version 330 core\nlayout(location = 0) out vec4 FragColor;\nvoid main() {}", 330, false, true, false, false, true, false},
        {"#version 100\nvoid main() {}", 100, true, true, false, false, false, false},
        {"void mainImage(out vec4 fragColor, in vec2 fragCoord) { fragColor = vec4(0.0); }",
         0, false, false, true, false, false, false},
        // Guarded precision is not bare; commented code is not code; a local out is not file scope.
        {"#ifdef GL_ES\nprecision mediump float;\n#endif\n// void main() {}\n/* void mainImage(\n) */",
         0, false, false, false, false, false, false},
        {"#if defined(GL_ES)\nprecision mediump float;\n#else\n#endif\nprecision lowp int;", 0, false, false, false, false, false, true},
        {"void f(out vec4 c) { c = vec4(0.0); }\nvoid main() { vec4 c; f(c); gl_FragData[0] = c; }",
         0, false, true, false, true, false, false},
    };
    // SCOPED_TRACE puts the source into any failure message, so a failing row can be found in the
    // table.
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.source);
        const SourceFacts facts = scanSource(entry.source);
        EXPECT_EQ(facts.version.number, entry.version);
        EXPECT_EQ(facts.version.es, entry.es);
        EXPECT_EQ(facts.definesMain, entry.main);
        EXPECT_EQ(facts.definesMainImage, entry.mainImage);
        EXPECT_EQ(facts.usesFragColor, entry.fragColor);
        EXPECT_EQ(facts.hasOutVec4, entry.outVec4);
        EXPECT_EQ(facts.barePrecision, entry.barePrecision);
    }
}

// One source holds every declaration form the scanner must find: layout-qualified inputs, a comma
// list of inputs, a uniform block's members, a struct-typed uniform, a macro and functions.
TEST(SourceFacts, DeclarationsInputsAndLocationsAreTold)
{
    const SourceFacts facts = scanSource(
        "#version 330 core\n"
        "layout(location = 0) in vec3 aPos;\n"
        "layout (location=2) in vec2 aTex, aExtra;\n"
        "in vec3 position;\n"
        "uniform Matrices { mat4 projection; mat4 view; };\n"
        "struct Light { vec3 color; };\n"
        "uniform Light light;\n"
        "#define SCALE uScale * 2.0\n"
        "float shade(vec3 normal) { return normal.y; }\n"
        "void main() { vec3 tangent = cross(aPos, position); gl_Position = projection * view * vec4(light.color * SCALE, 1.0);\n"
        "  const float a = 1.0, normalMatrix = 2.0; float m = max(vec2(a), viewMatrix).x, uv; }\n");
    // The members of the uniform block, projection and view, count as file-scope names, while the
    // member color of struct Light does not, as the next loop checks.
    for (const char* name : {"aPos", "aTex", "aExtra", "position", "projection", "view", "light", "SCALE", "shade", "main"})
        EXPECT_EQ(facts.declared.count(name), 1u) << name;
    // A struct's member, a parameter and a local are not file-scope declarations.
    for (const char* name : {"color", "normal", "tangent", "uScale"})
        EXPECT_EQ(facts.declared.count(name), 0u) << name;
    // Parameters and locals are absent from declared yet are not lacking; uScale, named only
    // inside the SCALE macro that the source uses, is lacking.
    EXPECT_TRUE(lacksDeclaration(facts, "uScale"));
    EXPECT_FALSE(lacksDeclaration(facts, "normal"));
    EXPECT_FALSE(lacksDeclaration(facts, "tangent"));
    // Locals after a comma are declared; an argument after a constructor's comma is not.
    EXPECT_FALSE(lacksDeclaration(facts, "normalMatrix"));
    EXPECT_FALSE(lacksDeclaration(facts, "uv"));
    EXPECT_TRUE(lacksDeclaration(facts, "viewMatrix"));
    // A struct member is neither declared at file scope nor lacking a declaration.
    EXPECT_FALSE(lacksDeclaration(facts, "color"));
    // inputs maps each stage input to its type; a comma list gives every name the list's type, so
    // aExtra is vec2 like aTex.
    EXPECT_EQ(facts.inputs, (std::map<std::string, std::string>{
                                {"aPos", "vec3"}, {"aTex", "vec2"}, {"aExtra", "vec2"}, {"position", "vec3"}}));
    // Only names with a layout location appear here: aExtra shares location 2 with aTex from the
    // same declaration, and position, declared without layout, is absent.
    EXPECT_EQ(facts.explicitLocations, (std::map<std::string, int>{{"aPos", 0}, {"aTex", 2}, {"aExtra", 2}}));
    // directive keeps the whole #version line as written, profile word included.
    EXPECT_EQ(facts.version.directive, "#version 330 core");
}

// A source, its stage and the pieces it must get with the version it implies.
struct PlanCase {
    // Labels the case in failure traces.
    const char* what;
    ShaderStage stage;
    const char* source;
    // The line planStage must put first, or empty where the source's own #version is kept or no
    // version line is needed, as in the last row.
    const char* version;
    // Compared as a whole vector, so the order of the lines matters.
    Lines prelude;
    // Text placed after the source; the rows use it for a generated main.
    const char* appended;
};

// Each case runs the chain the build uses, scanSource, then impliedVersion for the stage, then
// planStage, with one context shared by every row.
TEST(ShaderPlan, EachHomeProgramsFormGetsWhatItLacks)
{
    // The generated main passes the output declared in the prelude and gl_FragCoord.xy to
    // mainImage; the GLSL 1.10 row instead goes through a local color and gl_FragColor, as that
    // version has no out variables.
    const char* shadertoyMain = "\nvoid main()\n{\n    mainImage(tesmorel_fragColor, gl_FragCoord.xy);\n}\n";
    // The rows show that only names the source uses and lacks are declared, in an order of the
    // planner's own rather than the order of use, and that the ES 3.00 form gets precision lines
    // and highp qualifiers while the #version 330 form gets neither.
    const PlanCase cases[] = {
        {"three.js vertex shader, GLSL 1.20", ShaderStage::Vertex,
         "varying vec2 vUv;\nvoid main() { vec3 n = normalMatrix * normal; vUv = uv;\n"
         "  gl_Position = projectionMatrix * modelViewMatrix * vec4(position + n * 0.0, 1.0); }",
         "#version 120",
         {"attribute vec3 position;", "attribute vec3 normal;", "attribute vec2 uv;",
          "uniform mat4 modelViewMatrix;", "uniform mat4 projectionMatrix;", "uniform mat3 normalMatrix;"},
         ""},
        {"three.js fragment shader: attributes are never declared there", ShaderStage::Fragment,
         "varying vec3 vNormal;\nvoid main() { gl_FragColor = vec4(normalize(cameraPosition) + vNormal, 1.0); }",
         "#version 120", {"uniform vec3 cameraPosition;"}, ""},
        {"three.js names the author declared are left alone", ShaderStage::Vertex,
         "uniform mat4 projectionMatrix; attribute vec3 position;\n"
         "void main() { gl_Position = projectionMatrix * vec4(position, 1.0); }",
         "", {}, ""},
        {"three.js names in GLSL 3.30 are inputs", ShaderStage::Vertex,
         "#version 330\nvoid main() { gl_Position = vec4(position, 1.0); }", "", {"in vec3 position;"}, ""},
        {"Shadertoy's form", ShaderStage::Fragment,
         "void mainImage(out vec4 fragColor, in vec2 fragCoord)\n{\n"
         "    fragColor = texture(iChannel1, fragCoord / iResolution.xy) * sin(iTime) + iMouse;\n}\n",
         "#version 300 es",
         {"precision highp float;", "precision highp int;", "uniform highp vec3 iResolution;",
          "uniform highp float iTime;", "uniform highp vec4 iMouse;", "uniform sampler2D iChannel1;",
          "out highp vec4 tesmorel_fragColor;"},
         shadertoyMain},
        {"Shadertoy's form with its own #version 330", ShaderStage::Fragment,
         "#version 330\nvoid mainImage(out vec4 c, in vec2 p) { c = vec4(iChannelTime[1], iFrame, 0.0, 1.0); }",
         "", {"uniform int iFrame;", "uniform float iChannelTime[4];", "out vec4 tesmorel_fragColor;"}, shadertoyMain},
        {"Shadertoy's form in GLSL 1.10 writes gl_FragColor", ShaderStage::Fragment,
         "#version 110\nvoid mainImage(out vec4 c, in vec2 p) { c = vec4(p, 0.0, 1.0); }", "", {},
         "\nvoid main()\n{\n    vec4 color = vec4(0.0);\n    mainImage(color, gl_FragCoord.xy);\n    gl_FragColor = color;\n}\n"},
        {"the extension's form: own main, gl_FragColor, Shadertoy names", ShaderStage::Fragment,
         "void main() { gl_FragColor = vec4(iTime, iResolution.x, 0.0, 1.0); }", "",
         {"uniform vec3 iResolution;", "uniform float iTime;"}, ""},
        {"Shadertoy's template with its own main", ShaderStage::Fragment,
         "out vec4 outColor;\nvoid main() { outColor = vec4(iDate.w, 0.0, 0.0, 1.0); }", "#version 300 es",
         {"precision highp float;", "precision highp int;", "uniform highp vec4 iDate;"}, ""},
        {"a bare precision statement is WebGL 1", ShaderStage::Fragment,
         "precision mediump float;\nuniform float u_time;\nvoid main() { gl_FragColor = vec4(u_time); }",
         "#version 100", {"precision highp float;", "precision highp int;"}, ""},
        {"glslViewer's macros, for the object's feeds", ShaderStage::Vertex,
         "attribute vec4 a_position;\n#ifdef MODEL_VERTEX_TANGENT\nattribute vec4 a_tangent;\n#endif\n"
         "void main() { gl_Position = a_position; }",
         "", {"#define GLSLVIEWER 1", "#define MODEL_VERTEX_NORMAL 1", "#define MODEL_VERTEX_TEXCOORD 1"}, ""},
        {"a Book of Shaders source under #ifdef GL_ES stays GLSL 1.10", ShaderStage::Fragment,
         "#ifdef GL_ES\nprecision mediump float;\n#endif\nuniform vec2 u_resolution;\n"
         "void main() { gl_FragColor = vec4(gl_FragCoord.xy / u_resolution, 0.0, 1.0); }",
         "", {}, ""},
    };
    // With the color and tangent feeds off, the macro row gets only the normal and texcoord
    // defines, so its a_tangent attribute, guarded by MODEL_VERTEX_TANGENT, is compiled out.
    PlanContext context;
    context.feeds.color = false;
    context.feeds.tangent = false;
    for (const PlanCase& entry : cases) {
        SCOPED_TRACE(entry.what);
        const SourceFacts facts = scanSource(entry.source);
        // The version from impliedVersion decides the version line and also the form of the added
        // lines, attribute before 1.30 and in from 3.30 on.
        const SourcePieces pieces = planStage(entry.stage, facts, impliedVersion(facts, entry.stage), context);
        EXPECT_EQ(pieces.versionLine, entry.version);
        EXPECT_EQ(pieces.preludeLines, entry.prelude);
        EXPECT_EQ(pieces.appendedText, entry.appended);
    }
}

// With cubeChannels[2] set, iChannel2 is declared as samplerCube rather than the sampler2D the
// mainImage row got for iChannel1.
TEST(ShaderPlan, CubeChannelsAreDeclaredAsCubeSamplers)
{
    PlanContext context;
    context.cubeChannels[2] = true;
    const SourceFacts facts = scanSource("void mainImage(out vec4 c, in vec2 p) { c = texture(iChannel2, vec3(p, 1.0)); }");
    const SourcePieces pieces = planStage(ShaderStage::Fragment, facts, impliedVersion(facts, ShaderStage::Fragment), context);
    // Only the line's presence is checked, not its place in the prelude.
    EXPECT_NE(std::find(pieces.preludeLines.begin(), pieces.preludeLines.end(), "uniform samplerCube iChannel2;"),
              pieces.preludeLines.end());
}

// The project's own classic pairs get nothing added: they build exactly as they always have.
TEST(ShaderPlan, TheClassicPairsGetNoPieces)
{
    // TESMOREL_SHADER_DIR is a macro naming the project's shader folder; the count covers each .vs
    // and each .fs file read, so an empty or wrong folder fails instead of passing with no cases.
    std::size_t pairs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TESMOREL_SHADER_DIR)) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".vs" && extension != ".fs")
            continue;
        SCOPED_TRACE(entry.path().string());
        std::ifstream file(entry.path());
        std::ostringstream text;
        text << file.rdbuf();
        const ShaderStage stage = extension == ".vs" ? ShaderStage::Vertex : ShaderStage::Fragment;
        const SourceFacts facts = scanSource(text.str());
        // A default PlanContext stands for a plain run, and the plan must be empty so that the
        // file is compiled as written.
        EXPECT_TRUE(planStage(stage, facts, impliedVersion(facts, stage), PlanContext{}).empty());
        ++pairs;
    }
    // Fewer than two files means the folder cannot have held a pair.
    EXPECT_GE(pairs, 2u);
}

// pairVersions returns the vertex version first and the fragment version second; only the
// fragment's es flag is checked.
TEST(ShaderPlan, PairsLinkInOneVersion)
{
    const struct {
        const char* what;
        const char* vertex;
        const char* fragment;
        int vertexVersion, fragmentVersion;
        bool es;
    } cases[] = {
        {"classic", "void main() {}", "void main() {}", 0, 0, false},
        {"a bare precision in the fragment makes both WebGL 1", "void main() {}",
         "precision mediump float;\nvoid main() {}", 100, 100, true},
        {"an ES #version binds the stage without one", "#version 300 es\nvoid main() {}",
         "void main() {}", 300, 300, true},
        {"desktop versions are each the author's", "#version 120\nvoid main() {}", "void main() {}", 120, 0, false},
        {"three.js's names in the vertex stage make both GLSL 1.20",
         "varying vec3 n;\nvoid main() { n = mat3(modelMatrix) * normal; gl_Position = vec4(position, 1.0); }",
         "varying vec3 n;\nvoid main() { gl_FragColor = vec4(n, 1.0); }", 120, 120, false},
        {"three.js's names declared by the author: GLSL 1.10 as before",
         "attribute vec3 position;\nvoid main() { gl_Position = vec4(position, 1.0); }", "void main() {}", 0, 0, false},
        {"an attribute's name in a fragment stage is no three.js name there", "void main() {}",
         "void main() { float position = 1.0; gl_FragColor = vec4(normal, position); }", 0, 0, false},
        {"a bare precision makes a three.js pair WebGL 1",
         "void main() { gl_Position = vec4(position, 1.0); }",
         "precision mediump float;\nvoid main() { gl_FragColor = vec4(1.0); }", 100, 100, true},
        {"both given are kept", "#version 330\nvoid main() {}", "#version 150\nvoid main() {}", 330, 150, false},
    };
    // The rows show the rules: an ES version or a bare precision in one stage is given to both,
    // undeclared three.js names in the vertex stage raise both to 120, and a desktop #version
    // stays with its own stage, as 120 beside 0 shows.
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        const auto versions = pairVersions(scanSource(entry.vertex), scanSource(entry.fragment));
        EXPECT_EQ(versions[0].number, entry.vertexVersion);
        EXPECT_EQ(versions[1].number, entry.fragmentVersion);
        EXPECT_EQ(versions[1].es, entry.es);
    }
}

// The fragment's inputs decide the generated vertex shader: names it knows get a value computed
// from the rectangle's coordinates, and the rest are left out.
TEST(ShaderPlan, TheScreenVertexShaderMatchesTheFragmentAndFeedsItsInputs)
{
    // The bare precision makes this fragment WebGL 1, so the screen shader is #version 100 with
    // attribute and varying; unknownThing and the mat2 uv are neither declared nor fed.
    const SourceFacts webgl = scanSource(
        "precision mediump float;\nvarying vec2 v_texcoord;\nvarying vec4 vUv;\nvarying vec2 fragCoord;\n"
        "varying vec3 unknownThing;\nvarying mat2 uv;\nvoid main() { gl_FragColor = vec4(v_texcoord, fragCoord); }");
    // fragCoord is fed a_texcoord scaled by tesmorel_resolution into pixels, and vUv is the
    // texture coordinate padded with 0.0 and 1.0 to a vec4.
    EXPECT_EQ(screenVertexShader(webgl, impliedVersion(webgl, ShaderStage::Fragment)),
              "#version 100\n"
              "// Tesmorel's vertex shader for --screen: one rectangle over the drawing area.\n"
              "attribute vec4 a_position;\nattribute vec2 a_texcoord;\n"
              "varying vec2 v_texcoord;\nvarying vec4 vUv;\nvarying vec2 fragCoord;\n"
              "uniform vec2 tesmorel_resolution;\n\n"
              "void main()\n{\n    gl_Position = vec4(a_position.xy, 0.0, 1.0);\n"
              "    v_texcoord = a_texcoord;\n    vUv = vec4(a_texcoord, 0.0, 1.0);\n"
              "    fragCoord = a_texcoord * tesmorel_resolution;\n}\n");
    // The fed names come in the order the fragment declares them, the same as the varying lines
    // above.
    EXPECT_EQ(screenVaryingsFed(webgl), (Lines{"v_texcoord", "vUv", "fragCoord"}));

    // The fragment's own #version line is copied as written.
    const SourceFacts core = scanSource("#version 410 core\nin vec3 vPosition;\nout vec4 c;\nvoid main() { c = vec4(vPosition, 1.0); }");
    const std::string text = screenVertexShader(core, impliedVersion(core, ShaderStage::Fragment));
    // rfind with position 0 only matches at the start, so this checks that the text begins with
    // the fragment's version line; from 410 core the shader uses in and out, and the vec3
    // vPosition gets a_position.xy with z set to 0.
    EXPECT_EQ(text.rfind("#version 410 core\n", 0), 0u) << text;
    EXPECT_NE(text.find("in vec4 a_position;\n"), std::string::npos) << text;
    EXPECT_NE(text.find("out vec3 vPosition;\n"), std::string::npos) << text;
    EXPECT_NE(text.find("    vPosition = vec3(a_position.xy, 0.0);\n"), std::string::npos) << text;

    // A mainImage source without a version implies #version 300 es; it declares no inputs, so the
    // screen shader must declare no outputs.
    const SourceFacts shadertoy = scanSource("void mainImage(out vec4 c, in vec2 p) { c = vec4(1.0); }");
    const std::string es3 = screenVertexShader(shadertoy, impliedVersion(shadertoy, ShaderStage::Fragment));
    EXPECT_EQ(es3.rfind("#version 300 es\n", 0), 0u) << es3;
    EXPECT_EQ(es3.find("out "), std::string::npos) << es3;
}

} // namespace
