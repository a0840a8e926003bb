// The one program-wide record: every handler reads and writes it directly.
#pragma once

#include "options/options.h"

#include <GL/glew.h>

#include <cstdint>
#include <string>
#include <vector>

// One --texture image: the unit its sampler reads, the target the latest build's sampler wants
// (0: none, the sampler is not used), and the textures made of it so far, one per target.
struct AuthorTexture {
    GLint unit = 0;
    GLenum target = 0;
    GLuint texture2D = 0;
    GLuint cubeMap = 0;

    bool operator==(const AuthorTexture&) const = default;
};

struct AppState {
    // Drawing area, pixels, as the latest reshape reported it.
    std::int32_t windowWidth = 512;
    std::int32_t windowHeight = 512;

    // The command line: argv[0] and the three positional arguments.
    std::string programName;
    std::string shaderName = "toon";
    std::string texture2DPath = "textures/crate.jpg";
    std::string cubeMapBase = "textures/uffizi";

    // The command line's options: rebuild on save, the author's uniforms, textures and model.
    bool watch = false;
    std::vector<NamedValue> uniformSettings;
    std::vector<NamedValue> textureSettings;
    std::string modelPath;
    // Whether the model of modelPath loaded at graphics start-up: the fourth object.
    bool modelLoaded = false;

    // The --texture images, one per textureSettings entry, and how many --uniform and --texture
    // settings the latest build refused.
    std::vector<AuthorTexture> authorTextures;
    std::int32_t refusedSettings = 0;

    // Camera and light: angles in degrees, distances in scene units.
    double cameraDistance = 0.0;
    double cameraPitch = 0.0;
    double cameraYaw = 0.0;
    double lightDistance = 0.0;
    double lightYaw = 0.0;
    double lightPitch = 0.0;

    // Pointer, normalised to the drawing area (0 left and bottom, 1 right and top).
    double mouseX = 0.0;
    double mouseY = 0.0;
    double prevMouseX = 0.0;
    double prevMouseY = 0.0;
    double mouseDX = 0.0;
    double mouseDY = 0.0;

    // Buttons and modifiers as the latest button event left them, and the drag code built from them.
    std::int32_t leftDown = 0;
    std::int32_t middleDown = 0;
    std::int32_t rightDown = 0;
    std::int32_t shiftDown = 0;
    std::int32_t ctrlDown = 0;
    std::int32_t altDown = 0;
    std::int32_t dragState = 0;

    // Display toggles and the animation time handed to the shaders as "Time".
    unsigned char wireframe = 0;
    std::int32_t objectIndex = 0;
    float shaderTime = 0.0f;

    // GL objects, and whether the one-time graphics start-up has run.
    GLhandleARB program = 0;
    GLuint texture2D = 0;
    GLuint cubeMapTexture = 0;
    std::int32_t graphicsStarted = 0;

    bool operator==(const AppState&) const = default;
};

// The objects that objectIndex names: 0 teapot, 1 cube, 2 sphere.
constexpr std::int32_t OBJECT_COUNT = 3;
// The objectIndex of the model, after the built-in objects, when one is loaded.
constexpr std::int32_t MODEL_OBJECT = OBJECT_COUNT;

extern AppState app;

// The camera and light that main sets before the loop starts.
void setViewerDefaults();
