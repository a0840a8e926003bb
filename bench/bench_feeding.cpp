// A frame of a #version 330 core tutorial pair, its attributes and matrices fed by name
// (drawScene), beside a bare GL frame that draws the same buffers with the same program, its
// uniform locations looked up once and its matrices computed before the loop.
#include "bench_feeding.h"

#include "bench_support.h"

#include "app/app_state.h"
#include "model/buffers.h"
#include "render/render.h"
#include "resources/shader_program.h"

#include <benchmark/benchmark.h>

#include <GL/freeglut.h>

#include <string>

namespace {
// The tutorial pair of the tests, named from shaders/.
constexpr const char* TUTORIAL_PAIR = "../tests/feeding/fixtures/tutorial_lit";
constexpr const char* DEFAULT_PAIR = "toon";

// What the bare frame draws with: the program's locations, looked up once, and the frame's
// quantities, computed once.
struct BareFed {
    GLuint program = 0;
    GLint model = -1;
    GLint view = -1;
    GLint projection = -1;
    GLint lightPos = -1;
    GLint viewPos = -1;
    GLint objectColor = -1;
    GLuint position = 0;
    GLuint normal = 1;
    SceneQuantities scene;
};

// Builds the tutorial pair into the record, as F5 would with its name, silently.
void useTutorialPair(const char* pair)
{
    SilencedStdout silenced;
    app.shaderName = pair;
    buildShaderProgram();
}

// The light's marker and light 0 through the fixed pipeline, as the viewer places them.
void bareMarker(const BareFed& fed)
{
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(fed.scene.projection.data());
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(fed.scene.view.data());
    glUseProgram(0);
    glPushMatrix();
    glRotatef(static_cast<GLfloat>(app.lightYaw), 0.0f, 1.0f, 0.0f);
    glRotatef(static_cast<GLfloat>(app.lightPitch), 1.0f, 0.0f, 0.0f);
    glTranslatef(0.0f, 0.0f, static_cast<GLfloat>(-app.lightDistance));
    glDisable(GL_LIGHTING);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_TEXTURE_CUBE_MAP);
    glActiveTexture(GL_TEXTURE1);
    glDisable(GL_TEXTURE_2D);
    glPointSize(10.0f);
    glBegin(GL_POINTS);
    glColor3f(1.0f, 1.0f, 1.0f);
    glVertex4f(0.0f, 0.0f, 1.0f, 1.0f);
    glEnd();
    glPopMatrix();
}

// One bare frame: the marker, then the program with its uniforms and two generic attributes from
// the object's buffers, one draw call per range.
[[gnu::noinline]] void bareFedFrame(const BareFed& fed, const MeshBuffers& buffers)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    bareMarker(fed);

    glUseProgram(fed.program);
    glUniformMatrix4fv(fed.model, 1, GL_FALSE, fed.scene.model.data());
    glUniformMatrix4fv(fed.view, 1, GL_FALSE, fed.scene.view.data());
    glUniformMatrix4fv(fed.projection, 1, GL_FALSE, fed.scene.projection.data());
    glUniform3fv(fed.lightPos, 1, fed.scene.lightPosition.data());
    glUniform3fv(fed.viewPos, 1, fed.scene.cameraPosition.data());
    glUniform3f(fed.objectColor, 1.0f, 1.0f, 1.0f);

    glBindBuffer(GL_ARRAY_BUFFER, buffers.arrays[0].id());
    glVertexAttribPointer(fed.position, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(fed.position);
    glBindBuffer(GL_ARRAY_BUFFER, buffers.arrays[1].id());
    glVertexAttribPointer(fed.normal, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(fed.normal);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers.indices.id());
    for (const DrawRange& range : buffers.ranges) {
        const auto offset = static_cast<std::uintptr_t>(range.firstIndex * sizeof(std::uint32_t));
        glDrawRangeElements(buffers.faces, range.firstVertex, range.lastVertex, static_cast<GLsizei>(range.indexCount),
                            GL_UNSIGNED_INT, reinterpret_cast<const void*>(offset));
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDisableVertexAttribArray(fed.position);
    glDisableVertexAttribArray(fed.normal);
    glFlush();
    glutSwapBuffers();
    glFinish();
}

// One fed viewer frame: drawScene with a frame time, the swap, glFinish.
[[gnu::noinline]] void viewerFedFrame(int frame)
{
    drawScene(renderFrameTime(0.0, 30.0, frame));
    glutSwapBuffers();
    glFinish();
}

// The locations and quantities of the bare frame, for the program in the record.
BareFed makeBareFed()
{
    BareFed fed;
    fed.program = static_cast<GLuint>(app.program.get());
    fed.model = glGetUniformLocation(fed.program, "model");
    fed.view = glGetUniformLocation(fed.program, "view");
    fed.projection = glGetUniformLocation(fed.program, "projection");
    fed.lightPos = glGetUniformLocation(fed.program, "lightPos");
    fed.viewPos = glGetUniformLocation(fed.program, "viewPos");
    fed.objectColor = glGetUniformLocation(fed.program, "objectColor");
    fed.position = static_cast<GLuint>(glGetAttribLocation(fed.program, "aPos"));
    fed.normal = static_cast<GLuint>(glGetAttribLocation(fed.program, "aNormal"));
    fed.scene = computeSceneQuantities(sceneInputs(FrameTime{}));
    return fed;
}

// The viewer's fed frames of the object, after one untimed frame.
void fedFrames(benchmark::State& state, int object)
{
    useTutorialPair(TUTORIAL_PAIR);
    app.objectIndex = object;
    viewerFedFrame(0);
    int frame = 0;
    for (auto _ : state)
        viewerFedFrame(++frame);
    useTutorialPair(DEFAULT_PAIR);
}

// The bare frames, after a check that they draw the viewer's picture pixel for pixel.
void bareFrames(benchmark::State& state, int object)
{
    useTutorialPair(TUTORIAL_PAIR);
    app.objectIndex = object;
    const MeshBuffers* buffers = objectBuffers(object);
    const BareFed fed = makeBareFed();
    viewerFedFrame(0);
    const std::vector<std::uint8_t> viewer = readSwappedFrame();
    bareFedFrame(fed, *buffers);
    const std::vector<std::uint8_t> bare = readSwappedFrame();
    const std::size_t different = countDifferentPixels(viewer, bare);
    if (!frameIsLit(viewer) || different != 0)
        failBenchmark(state, "the bare fed frame differs from the viewer's in " + std::to_string(different) + " pixels");
    else
        for (auto _ : state)
            bareFedFrame(fed, *buffers);
    useTutorialPair(DEFAULT_PAIR);
}
// The two frames in turn (interleave). Counters: fed_ms, bare_ms (means) and their ratio.
void fedBesideBare(benchmark::State& state, int object)
{
    useTutorialPair(TUTORIAL_PAIR);
    app.objectIndex = object;
    const MeshBuffers* buffers = objectBuffers(object);
    const BareFed fed = makeBareFed();
    viewerFedFrame(0);
    bareFedFrame(fed, *buffers);
    int frame = 0;
    interleave(state, "fed", [&] { viewerFedFrame(++frame); }, "bare", [&] { bareFedFrame(fed, *buffers); });
    useTutorialPair(DEFAULT_PAIR);
}
} // namespace

void registerFeedingBenchmarks()
{
    const struct {
        int index;
        const char* name;
    } OBJECTS[] = {{TEAPOT_INDEX, "teapot"}, {CUBE_INDEX, "cube"}, {SPHERE_INDEX, "sphere"}};
    for (const auto& object : OBJECTS) {
        const int index = object.index;
        benchmark::RegisterBenchmark((std::string("FedFrame/") + object.name).c_str(),
                                     [index](benchmark::State& s) { fedFrames(s, index); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((std::string("BareFedFrame/") + object.name).c_str(),
                                     [index](benchmark::State& s) { bareFrames(s, index); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((std::string("FedBesideBare/") + object.name).c_str(),
                                     [index](benchmark::State& s) { fedBesideBare(s, index); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
    }
}
