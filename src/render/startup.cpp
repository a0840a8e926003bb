// One-time graphics start-up, run by the first display callback before its clear.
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
    if (app.modelPath.empty())
        return;
    std::string problem;
    app.modelLoaded = loadModel(app.modelPath, problem);
    if (!app.modelLoaded)
        printLine("Could not load model " + app.modelPath + ": " + problem);
}
} // namespace

// Initialises GLEW, loads the textures and the model of --model, builds the shader program and sets
// the lasting GL state.
void startGraphics()
{
    // Entry points and extension flags; the viewer goes on whatever GLEW reports.
    glewInit();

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
