// A --screen frame of a fragment-only shader (drawScene with the built-in vertex shader, the scene's
// uniforms fed by name) beside a bare GL frame that draws one full-screen rectangle with the same
// program, its uniform locations looked up once.
#include "bench_screen.h"

#include "bench_support.h"

#include "app/app_state.h"
#include "render/render.h"
#include "resources/shader_program.h"

#include <benchmark/benchmark.h>

#include <GL/freeglut.h>

#include <array>
#include <string>

namespace {
// The test's fixtures, from the repository root: Shadertoy's form and the Book of Shaders'.
const struct {
    const char* name;
    const char* path;
} SHADERS[] = {
    {"mainImage", "tests/screen/fixtures/toy.glsl"},
    {"book", "tests/screen/fixtures/book.frag"},
};
constexpr const char* DEFAULT_PAIR = "toon";

// What the bare frame draws with: the program, its uniforms' locations and the rectangle's buffer.
struct BareScreen {
    GLuint program = 0;
    GLint resolution3 = -1; // iResolution
    GLint resolution2 = -1; // u_resolution
    GLint time = -1;        // iTime, u_time
    GLint frame = -1;       // iFrame
    GLuint position = 0;
    GLuint corners = 0;
};

// Builds the shader file into the record with --screen, as the viewer's start-up does, silently;
// an empty path goes back to the default pair without it.
void useShader(const std::string& path)
{
    SilencedStdout silenced;
    app.shaderName = path.empty() ? DEFAULT_PAIR : path;
    app.shaderFile = readShaderArgument(app.shaderName);
    app.screen = !path.empty();
    buildShaderProgram();
}

// The program's locations, and the rectangle's four corners in a buffer of its own.
BareScreen makeBareScreen()
{
    BareScreen bare;
    bare.program = static_cast<GLuint>(app.program.get());
    bare.resolution3 = glGetUniformLocation(bare.program, "iResolution");
    bare.resolution2 = glGetUniformLocation(bare.program, "u_resolution");
    bare.time = glGetUniformLocation(bare.program, "iTime");
    if (bare.time < 0)
        bare.time = glGetUniformLocation(bare.program, "u_time");
    bare.frame = glGetUniformLocation(bare.program, "iFrame");
    bare.position = static_cast<GLuint>(glGetAttribLocation(bare.program, "a_position"));
    const std::array<GLfloat, 12> corners = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
    glGenBuffers(1, &bare.corners);
    glBindBuffer(GL_ARRAY_BUFFER, bare.corners);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return bare;
}

// One bare frame: the program, its uniforms, one rectangle over the viewport.
[[gnu::noinline]] void bareScreenFrame(const BareScreen& bare, int frame)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUseProgram(bare.program);
    const GLfloat width = static_cast<GLfloat>(app.windowWidth);
    const GLfloat height = static_cast<GLfloat>(app.windowHeight);
    glUniform3f(bare.resolution3, width, height, 1.0f);
    glUniform2f(bare.resolution2, width, height);
    glUniform1f(bare.time, static_cast<GLfloat>(frame) / 30.0f);
    glUniform1i(bare.frame, frame);
    glBindBuffer(GL_ARRAY_BUFFER, bare.corners);
    glVertexAttribPointer(bare.position, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(bare.position);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glDisableVertexAttribArray(bare.position);
    glFlush();
    glutSwapBuffers();
    glFinish();
}

// One --screen frame of the viewer: drawScene with a frame time, the swap, glFinish.
[[gnu::noinline]] void viewerScreenFrame(int frame)
{
    drawScene(renderFrameTime(0.0, 30.0, frame));
    glutSwapBuffers();
    glFinish();
}

// The two frames in turn (interleave), after a check that they draw the same picture. Counters:
// screen_ms, bare_ms (means) and their ratio.
void screenBesideBare(benchmark::State& state, const std::string& path)
{
    useShader(path);
    const BareScreen bare = makeBareScreen();
    viewerScreenFrame(0);
    const std::vector<std::uint8_t> viewer = readSwappedFrame();
    bareScreenFrame(bare, 0);
    const std::size_t different = countDifferentPixels(viewer, readSwappedFrame());
    if (!app.lastBuild.built() || !frameIsLit(viewer) || different != 0) {
        failBenchmark(state, "the bare screen frame differs from the viewer's in " + std::to_string(different) + " pixels");
    } else {
        int frame = 0;
        interleave(state, "screen", [&] { viewerScreenFrame(++frame); }, "bare", [&] { bareScreenFrame(bare, frame); });
    }
    glDeleteBuffers(1, &bare.corners);
    useShader({});
}
} // namespace

void registerScreenBenchmarks()
{
    for (const auto& shader : SHADERS) {
        const std::string path = shader.path;
        benchmark::RegisterBenchmark((std::string("ScreenBesideBare/") + shader.name).c_str(),
                                     [path](benchmark::State& s) { screenBesideBare(s, path); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
    }
}
