// The one program-wide record of the viewer's state: every handler reads and writes it directly.
#pragma once

#include "app/panel_redraw.h"
#include "shader_build/build.h"
#include "conventions/scene.h"
#include "conventions/shader_path.h"
#include "cost/frame_cost.h"
#include "gl/gl_objects.h"
#include "options/options.h"
#include "values/live_values.h"

#include <GL/glew.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// One --texture image: the unit its sampler reads, the target the latest build's sampler wants
// (0: none, the sampler is not used), and the textures made of it so far, one per target.
struct AuthorTexture {
    GLint unit = 0;
    GLenum target = 0;
    GlTexture texture2D;
    GlTexture cubeMap;
};

// One iChannel of the program in use: the unit and target its sampler reads (unit -1: the program
// has no such sampler) and the texture of its image (empty: none, the channel samples black).
struct ChannelTexture {
    GLint unit = -1;
    GLenum target = 0;
    GlTexture texture;
};

// The last good build, the one place the viewer keeps it: when it was made, and its program while
// a newer one stands in for it.
struct KeptBuild {
    // The local time (HH:MM:SS) of the latest build that succeeded; empty until one does. With
    // --keep-good a later build that fails leaves the program in use drawing, said with this time.
    std::string time;
    // With --keep-good: the latest build failed, so the picture is the kept build's.
    bool showing = false;
    // The program a frame last drew within the frame limit, with what its build fed it and the
    // iChannel images of its build, set aside while a newer program in use has not yet drawn one;
    // empty otherwise.
    GlProgram program;
    FeedPlan feed;
    std::array<ChannelTexture, 4> channels;
};

// A rectangle of the panel's pixels as its latest frame left them (window pixels from the bottom
// left), kept in a texture of its size that a framebuffer of its own reads.
struct PanelPixels {
    std::int32_t left = 0;
    std::int32_t bottom = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    GlTexture texture;
    GlFramebuffer framebuffer;
};

// A GLUT subwindow: its id (0: none), its place and size as last asked for, and its size as X
// last reported it, in the parent window's pixels from the top left.
struct Subwindow {
    std::int32_t id = 0;
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t askedWidth = 0;
    std::int32_t askedHeight = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

struct AppState {
    // Drawing area, pixels, as the latest reshape reported it.
    std::int32_t windowWidth = DEFAULT_WINDOW_WIDTH;
    std::int32_t windowHeight = DEFAULT_WINDOW_HEIGHT;

    // The command line: argv[0] and the three positional arguments.
    std::string programName;
    std::string shaderName = "toon";
    // The pair's path without an extension when it was named by a file's path that shaders/ does
    // not lead to (tesmorel-render --check); empty: shaders/<shaderName>.
    std::string shaderPairPath;
    std::string texture2DPath = "textures/crate.jpg";
    std::string cubeMapBase = "textures/uffizi";
    // What the shader argument names: a pair's name, or a shader file and its partner.
    ShaderArgument shaderFile;
    // --screen, or a fragment file without a partner: one rectangle over the drawing area is
    // drawn instead of the object and the light's marker.
    bool screen = false;

    // The command line's options as parsed (rebuild on save, the author's uniforms, textures and
    // model, ...): the value main holds, never copied; the defaults until main sets it.
    const Options* options = &DEFAULT_OPTIONS;

    // Whether the model of --model loaded at graphics start-up: the fourth object.
    bool modelLoaded = false;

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

    // The pointer as shaders read it (u_mouse, iMouse), in pixels from the bottom left.
    PointerState pointer;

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

    // The viewer's clock for the scene's time: when it started, the previous frame's time on it
    // and how many frames were drawn; started by the first frame.
    std::chrono::steady_clock::time_point clockStart{};
    bool clockStarted = false;
    double previousFrameSeconds = 0.0;
    std::int32_t framesDrawn = 0;

    // GL objects: the program in use, the 2D texture and the cube map, and the --texture images,
    // one per --texture setting.
    GlProgram program;
    GlTexture texture2D;
    GlTexture cubeMapTexture;
    std::vector<AuthorTexture> authorTextures;
    // The four iChannels of the program in use, their images from its build's directives or
    // --texture iChannelN.
    std::array<ChannelTexture, 4> channelTextures;

    // The latest build, its program taken into program when it made one: what it read (the watch
    // compares saves with it), what the GL said and what the settings gave.
    BuildResult lastBuild;
    // The complete compile logs of the latest texts that compiled, for builds the shader cache
    // answers with an empty log.
    KnownLogs knownLogs;

    // The last good build (see KeptBuild); whether the program in use has drawn a frame within the
    // frame limit; and a number that changes with each program taken in, to tell the program of a
    // frame in flight from a later build.
    KeptBuild keptBuild;
    bool programProven = false;
    std::uint64_t programSerial = 0;
    // A number that changes with each build, failed or not.
    std::uint64_t buildSerial = 0;

    // The viewer's frame drawn and not yet shown: whether there is one, the program it was drawn
    // with, and whether it has outlasted the frame limit.
    bool frameUnshown = false;
    std::uint64_t frameProgramSerial = 0;
    bool frameTooSlow = false;

    // How many images asked for (the 2D texture, the cube map's faces, the --texture images) did
    // not load; they are drawn as empty textures.
    std::int32_t imagesNotLoaded = 0;

    // With --panel: whether it shows (F2), the values of the program's own uniforms, the program
    // generation they were last set on and whether one changed since, and the frame cost.
    bool panelShown = true;
    std::vector<LiveValue> liveValues;
    std::uint64_t valuesGeneration = 0;
    bool valuesChanged = false;
    FrameCost frameCost;
    // The panel's window as last drawn, window pixels from the top-left corner, and whether the
    // button press under way began over it (its drag and release stay the panel's).
    float panelLeft = 0.0f;
    float panelTop = 0.0f;
    float panelRight = 0.0f;
    float panelBottom = 0.0f;
    bool pressOnPanel = false;
    // Keys released since the panel's latest frame, held back until a frame has seen them down
    // (character keys by their code, special keys by 256 and theirs), those due at the next frame,
    // and the modifiers held after the latest release (GLUT's bits).
    std::vector<int> panelKeyReleases;
    std::vector<int> panelKeyReleasesDue;
    int panelModifiersAfterRelease = 0;
    // When ImGui last drew the panel and what came since, and the pixels it left there, one
    // rectangle per window (the panel, the last good build's mark); the frames between put them back.
    PanelRedraw panelRedraw;
    std::array<PanelPixels, 2> panelPixels;
    // The viewer's window; the panel's own GLUT subwindow of it (id 0: none, the panel is drawn in
    // the viewer's window and its pixels put back as above), which X keeps while the picture is
    // drawn again under it; the picture under the subwindow where it reaches beyond the panel's
    // window (a pop-up beside it), copied at a panel frame.
    std::int32_t viewerWindow = 0;
    Subwindow panelWindow;
    PanelPixels panelBackground;
    // The #iUniform annotations and the problems with them of the build whose program is in use.
    std::vector<UniformAnnotation> annotations;
    std::vector<std::string> annotationProblems;

    // Whether the one-time graphics start-up has run.
    std::int32_t graphicsStarted = 0;
};

extern AppState app;

// The camera and light that main sets before the loop starts.
void setViewerDefaults();

// Sets the program in use aside, with its build's feed and channels, as the kept build's program.
void keepProgramAside();

// Puts the kept build's program, with its feed and channels, back in use in place of the one in
// use; false when none is set aside.
bool restoreKeptProgram();

// Lets the program set aside go: the one in use has proven itself.
void dropKeptProgram();

// Gives up the record's GL objects without deleting them, for a GL context that is already gone.
void forgetGlObjects();
