// The pieces planned for today's fragment-only shaders, compiled and drawn by Mesa: the version
// chosen, the declarations added, Shadertoy's main and the built-in vertex shader of --screen
// together draw what the author's shader computes, across the rectangle.
#include "render_harness.h"

#include "conventions/shader_plan.h"

#include <cmath>
#include <map>

namespace {

// The source with the pieces put where the assembly puts them: the version line first (the
// author's own or the chosen one), then the prelude, the author's text, the appended text.
std::string assembled(const std::string& source, const SourcePieces& pieces)
{
    // head collects the version line and the prelude, and body is the author's text minus any
    // version line it carried. For "#version 330 core\nin vec2 vUv;…", head becomes "#version 330
    // core\n" and body starts at "in vec2 vUv;".
    std::string head;
    std::string body = source;
    // rfind at position 0 only matches at index 0, so this is a prefix test: only a #version on
    // the very first line is split off and kept ahead of the prelude.
    if (source.rfind("#version", 0) == 0) {
        const std::size_t newline = source.find('\n');
        // The version line keeps its newline, so the first prelude line starts on a line of its
        // own.
        head = source.substr(0, newline + 1);
        body = source.substr(newline + 1);
    } else if (!pieces.versionLine.empty()) {
        // A chosen version is only added when the author gave none; an empty versionLine leaves
        // the source without #version, which GLSL reads as 1.10.
        head = pieces.versionLine + "\n";
    }
    // Prelude lines go after the version line because GLSL requires #version before any other
    // token.
    for (const std::string& line : pieces.preludeLines)
        head += line + "\n";
    // Appended text comes after the author's text, so it can call functions the author defined,
    // such as mainImage.
    return head + body + pieces.appendedText;
}

// Compiles one stage; the log on failure.
GLuint compile(GLenum stage, const std::string& text, std::string& log)
{
    const GLuint shader = glCreateShader(stage);
    const char* source = text.c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    // On failure the info log and the whole assembled source are appended. The shader is still
    // returned, and the caller detects failure only through a non-empty log.
    if (!ok) {
        // The buffer is zero-filled, so the log is terminated even if the driver writes nothing;
        // longer logs are cut at 4095 characters.
        char buffer[4096] = {};
        glGetShaderInfoLog(shader, sizeof buffer, nullptr, buffer);
        log += buffer + ("\n" + text);
    }
    return shader;
}

// A fragment-only shader, the uniforms to set, and the colour expected at a pixel as a function of
// the pixel's centre in 0..1 across the window.
struct ScreenCase {
    const char* what;
    const char* fragment;
    // The number of floats picks glUniform1fv through glUniform3fv below; four or more go as a
    // vec4.
    std::map<std::string, std::vector<float>> uniforms;
    // A plain function pointer, so only capture-free lambdas fit.
    Rgb (*expected)(double u, double v);
};

int channel(double value)
{
    // Maps 0..1 onto 0..255 with rounding: 0.25 gives 63.75, which becomes 64; 0.75 gives 191;
    // values above 1 are clamped to 255.
    return static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
}

// A test window with the GL's entry points loaded, as the viewer's start-up loads them.
class ConventionsTest : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        // GLEW needs the current context that GlTest::SetUp creates, so it is initialised after
        // it; a failed ASSERT here stops the test.
        ASSERT_EQ(glewInit(), static_cast<GLenum>(GLEW_OK));
    }
};

TEST_F(ConventionsTest, FragmentOnlyShadersDrawOverTheWholeArea)
{
    const float width = WINDOW_WIDTH, height = WINDOW_HEIGHT;
    // In the template case, red and green are iMouse divided by 100: 40/100 = 0.4 gives 102 and
    // 60/100 = 0.6 gives 153 at every pixel, while blue follows x alone.
    const ScreenCase cases[] = {
        {"Shadertoy's mainImage",
         "void mainImage(out vec4 fragColor, in vec2 fragCoord)\n{\n"
         "    fragColor = vec4(fragCoord / iResolution.xy, iTime, 1.0);\n}\n",
         {{"iResolution", {width, height, 1.0f}}, {"iTime", {0.25f}}},
         [](double u, double v) { return Rgb{channel(u), channel(v), channel(0.25)}; }},
        {"Shadertoy's template with its own main and out vec4",
         "out vec4 colour;\nvoid main() { colour = vec4(iMouse.xy / 100.0, gl_FragCoord.x / iResolution.x, 1.0); }\n",
         {{"iResolution", {width, height, 1.0f}}, {"iMouse", {40.0f, 60.0f, 0.0f, 0.0f}}},
         [](double u, double) { return Rgb{channel(0.4), channel(0.6), channel(u)}; }},
        {"WebGL 1 with a bare precision and v_texcoord",
         "precision mediump float;\nvarying vec2 v_texcoord;\nuniform float u_time;\n"
         "void main() { gl_FragColor = vec4(v_texcoord, u_time, 1.0); }\n",
         {{"u_time", {0.5f}}},
         [](double u, double v) { return Rgb{channel(u), channel(v), channel(0.5)}; }},
        {"GLSL 1.10, the extension's form, fragCoord in pixels",
         "varying vec2 fragCoord;\n"
         "void main() { gl_FragColor = vec4(fragCoord / iResolution.xy, iTimeDelta, 1.0); }\n",
         {{"iResolution", {width, height, 1.0f}}, {"tesmorel_resolution", {width, height}}, {"iTimeDelta", {0.75f}}},
         [](double u, double v) { return Rgb{channel(u), channel(v), channel(0.75)}; }},
        {"GLSL 3.30 core with vUv and a position",
         "#version 330 core\nin vec2 vUv;\nin vec4 v_position;\nout vec4 FragColor;\n"
         "void main() { FragColor = vec4(vUv.x, v_position.y * 0.5 + 0.5, 0.0, 1.0); }\n",
         {},
         [](double u, double v) { return Rgb{channel(u), channel(v), 0}; }},
    };
    // Clip-space corners ordered bottom-left, bottom-right, top-left, top-right, so a four-vertex
    // triangle strip covers the viewport with two triangles.
    const GLfloat corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    // Texture coordinates for the same corners, running 0..1 across and up.
    const GLfloat texcoords[] = {0, 0, 1, 0, 0, 1, 1, 1};
    for (const ScreenCase& entry : cases) {
        SCOPED_TRACE(entry.what);
        const SourceFacts facts = scanSource(entry.fragment);
        const GlslVersion version = impliedVersion(facts, ShaderStage::Fragment);
        // The same facts and version go to the plan and to screenVertexShader below, so both
        // stages are built from one reading of the source.
        const SourcePieces pieces = planStage(ShaderStage::Fragment, facts, version, PlanContext{});

        std::string log;
        // Both stages compile before any assertion, so a single message carries both failure logs.
        const GLuint vertex = compile(GL_VERTEX_SHADER, screenVertexShader(facts, version), log);
        const GLuint fragment = compile(GL_FRAGMENT_SHADER, assembled(entry.fragment, pieces), log);
        const GLuint program = glCreateProgram();
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        // Bindings only take effect at the next link, so they must come before glLinkProgram;
        // indices 0 and 1 match the attribute arrays fed below.
        glBindAttribLocation(program, 0, "a_position");
        glBindAttribLocation(program, 1, "a_texcoord");
        glLinkProgram(program);
        GLint linked = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        // The log is checked before the link status so a compile error shows its source rather
        // than a bare link failure.
        ASSERT_TRUE(log.empty()) << log;
        ASSERT_TRUE(linked);

        // The rectangle over the whole area, fed through generic attributes.
        glViewport(0, 0, WINDOW_WIDTH, WINDOW_HEIGHT);
        glDisable(GL_DEPTH_TEST);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(program);
        for (const auto& [name, numbers] : entry.uniforms) {
            // glUniform calls act on the program in use, so this loop must follow glUseProgram.
            const GLint location = glGetUniformLocation(program, name.c_str());
            // -1 means the name is undeclared or unused in the linked program; the message names
            // it.
            ASSERT_NE(location, -1) << name;
            const GLfloat* values = numbers.data();
            switch (numbers.size()) {
            case 1: glUniform1fv(location, 1, values); break;
            case 2: glUniform2fv(location, 1, values); break;
            case 3: glUniform3fv(location, 1, values); break;
            default: glUniform4fv(location, 1, values); break;
            }
        }
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        // Stride 0 means tightly packed pairs of floats.
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, texcoords);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        // Arrays and program are released so the next case starts from the same state.
        glDisableVertexAttribArray(0);
        glDisableVertexAttribArray(1);
        glUseProgram(0);
        const Frame frame = readFrame();

        // Opposite corners test that the rectangle reaches every edge; the two inner points test
        // the gradient.
        for (const auto& [x, y] : {std::pair{0, 0}, {WINDOW_WIDTH - 1, WINDOW_HEIGHT - 1}, {60, 130}, {200, 20}}) {
            // Pixel centres: x = 0 gives u = 0.5 / WINDOW_WIDTH, matching gl_FragCoord, which is
            // sampled at the pixel centre.
            const double u = (x + 0.5) / WINDOW_WIDTH, v = (y + 0.5) / WINDOW_HEIGHT;
            EXPECT_TRUE(colourNear(frame.at(x, y), entry.expected(u, v))) << "at " << x << "," << y;
        }
        glDeleteProgram(program);
        glDeleteShader(vertex);
        glDeleteShader(fragment);
    }
}

// three.js vertex shaders get their attributes and matrices declared, and link with a fragment.
TEST_F(ConventionsTest, ThreeJsPairsBuild)
{
    // The three.js names (position, normal, uv and the matrices) are used undeclared, so only the
    // plan's declarations let this compile.
    const std::string vertexSource =
        "varying vec3 vNormal;\nvarying vec2 vUv;\n"
        "void main() { vNormal = normalMatrix * normal; vUv = uv;\n"
        "  gl_Position = projectionMatrix * viewMatrix * modelMatrix * vec4(position, 1.0); }\n";
    // The small cameraPosition term keeps that uniform in use, so its location below is not -1
    // merely from being unused.
    const std::string fragmentSource =
        "varying vec3 vNormal;\nvarying vec2 vUv;\n"
        "void main() { gl_FragColor = vec4(vNormal * 0.5 + 0.5 + normalize(cameraPosition) * 0.01, vUv.x); }\n";
    const SourceFacts vertexFacts = scanSource(vertexSource), fragmentFacts = scanSource(fragmentSource);
    // Index 0 is the vertex stage's version and index 1 the fragment stage's.
    const auto versions = pairVersions(vertexFacts, fragmentFacts);
    std::string log;
    const GLuint vertex = compile(GL_VERTEX_SHADER,
        assembled(vertexSource, planStage(ShaderStage::Vertex, vertexFacts, versions[0], PlanContext{})), log);
    const GLuint fragment = compile(GL_FRAGMENT_SHADER,
        assembled(fragmentSource, planStage(ShaderStage::Fragment, fragmentFacts, versions[1], PlanContext{})), log);
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    // No locations are bound, so the linker assigns them.
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    EXPECT_TRUE(log.empty()) << log;
    EXPECT_TRUE(linked);
    // -1 means the attribute is not active in the linked program.
    for (const char* name : {"position", "normal", "uv"})
        EXPECT_NE(glGetAttribLocation(program, name), -1) << name;
    for (const char* name : {"projectionMatrix", "viewMatrix", "modelMatrix", "normalMatrix", "cameraPosition"})
        EXPECT_NE(glGetUniformLocation(program, name), -1) << name;
    glDeleteProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
}

} // namespace
