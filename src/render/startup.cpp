// The one graphics start-up of both programs: entry points, textures, model, program, lasting state.
#include "render/render.h"

#include "app/app_state.h"
#include "app/console.h"
#include "model/model.h"
#include "resources/shader_program.h"
#include "resources/textures.h"

#include <string>

namespace {
// The author's model, when --model names one; one line says why it did not load, and the
// viewer goes on with the three built-in objects.
void loadGivenModel()
{
    const std::string& path = app.options->modelPath;
    if (path.empty())
        return;
    std::string problem;
    app.modelLoaded = loadModel(path, problem);
    if (!app.modelLoaded)
        printLine("Could not load model " + path + ": " + problem);
}
} // namespace

// GLEW's entry points, once per process: every GL context of the process is Mesa's, so the
// entry points GLEW found for the first serve the later ones as well. Its status is not read: under
// an EGL context it reports that there is no GLX display (GLEW_ERROR_NO_GLX_DISPLAY), which it
// looks for only after it has loaded the GL's entry points and extension flags.
void loadGlEntryPoints()
{
    static const bool loaded = [] {
        glewInit();
        return true;
    }();
    (void)loaded;
}

// The entry points, then, for the scene, its resources and lasting state, once per record.
void startGraphics(StartFor what)
{
    if (app.graphicsStarted)
        return;
    app.graphicsStarted = 1;
    loadGlEntryPoints();
    if (what == StartFor::Builds)
        return;

    // The scene's resources. Buffers of an earlier start-up go first, while the context, which may
    // be a new one, holds none that their release could hit.
    unloadModel();
    const std::string objectsProblem = makeObjectBuffers();
    if (!objectsProblem.empty())
        printLine("Could not make the objects: " + objectsProblem);
    loadTextures();
    loadGivenModel();
    buildShaderProgram();

    // Lasting state: back faces culled, depth tested, the current colour as the material.
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
}
