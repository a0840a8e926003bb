// The frame: one graphics start-up for every path, then the scene drawn without GLUT into the
// bound framebuffer, by the viewer's display callback and by tesmorel-render alike.
#pragma once

#include "conventions/scene.h"

#include <GL/glew.h>

#include <cstdint>
#include <string>

struct MeshBuffers;

// Light 0's diffuse colour, RGBA.
extern const GLfloat LIGHT_DIFFUSE[4];
// Light 0 and its marker in the light's own frame: the point (0, 0, 1).
extern const GLfloat LIGHT_POSITION[4];

// What a start-up prepares: the whole scene, or only what building shader pairs needs.
enum class StartFor {
    Scene,  // the textures, the model of --model, the pair the record names, the lasting GL state
    Builds, // GLEW's entry points alone, for the build check
};

// Loads GLEW's entry points and extension flags into the current GL context, the first time in
// the process only (later calls do nothing); the program goes on whatever GLEW reports.
void loadGlEntryPoints();

// The one graphics start-up, for every path of both programs: the entry points, then for the
// scene the textures, the model of --model (one line when it does not load), the pair the record
// names (with its report) and the lasting GL state. Runs once per record: it sets
// app.graphicsStarted, and does nothing when that is already set.
void startGraphics(StartFor what = StartFor::Scene);

// The clock of one frame, as shaders read it through the scene's time, delta, frame and date.
struct FrameTime {
    double seconds = 0.0; // since the start
    double delta = 0.0;   // since the previous frame
    int frame = 0;        // frames drawn before this one
    SceneDate date{};
};

// What a frame's scene quantities are computed from: the record's camera, light, drawing area and
// pointer, and the frame's clock.
SceneInputs sceneInputs(const FrameTime& time);

// The frame time of tesmorel-render's frame index: --time plus index / --fps seconds, the date
// 1 January 2000, 0 h, plus those seconds, so that runs repeat exactly.
FrameTime renderFrameTime(double startSeconds, double framesPerSecond, int index);

// Draws one frame of the record's scene into the bound framebuffer and viewport: projection from
// the record's drawing area, camera, light and marker, textures, program and object (with
// --screen: no marker, and the rectangle through identity matrices instead of the object), the scene's
// quantities computed once for the frame and fed to the program. No GLUT; the scene's start-up
// must have run.
void drawScene(const FrameTime& time = {});

// The GLUT display callback: the start-up on the first call, then drawScene, its commands fenced
// and handed to the GL without waiting for them. An earlier frame the GL has finished is shown
// first (showFinishedFrame); while one is still in the GL nothing is drawn.
void displayFrame();

// Shows the frame that displayFrame drew once the GL has finished it (waiting a few milliseconds
// at most), and judges its program: a frame that took longer than the frame limit prints
// slowFrameReason and the build drawn instead, the last that drew within the limit or none. True
// when no frame is left unshown, so that the next may be asked for.
bool showFinishedFrame();

// "Frame took longer than LIMIT s: shaders/NAME is too slow to draw at this size", for the pair
// the record names.
std::string slowFrameReason(double limitSeconds);

// Binds each --texture image on its unit to the target its sampler wants, making the texture at
// the first frame that wants it; the active unit is left changed.
void bindAuthorTextures();

// Binds each iChannel's image on its unit to the target its sampler reads; a channel without an
// image gets none and samples black. The active unit is left changed.
void bindChannelTextures();

// Puts the teapot, the cube and the sphere into buffer objects, freeing those made before; the
// reason when they could not be made (the objects draw nothing then), else empty. Needs a
// current GL context.
std::string makeObjectBuffers();

// The buffers of the object that the index names (teapot, cube, sphere or the loaded model), for
// drawing it with attributes of the caller's; none when the index names nothing drawn.
const MeshBuffers* objectBuffers(std::int32_t objectIndex);

// Draws the object that app.objectIndex names: teapot, cube, sphere or the loaded model, feeding
// the latest build's generic attributes from its buffers.
void drawObject();

// Draws the rectangle of --screen, from (-1, -1, 0) to (1, 1, 0) with texture coordinates 0 to 1,
// feeding the latest build's generic attributes from it as drawObject does; the matrices are the
// caller's.
void drawScreenRectangle();
