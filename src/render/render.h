// The frame: one-time graphics start-up, then the scene drawn at every display callback.
#pragma once

#include <GL/glew.h>

#include <cstdint>
#include <string>

struct MeshBuffers;

// Light 0's diffuse colour, RGBA.
extern const GLfloat LIGHT_DIFFUSE[4];
// Light 0 and its marker in the light's own frame: the point (0, 0, 1).
extern const GLfloat LIGHT_POSITION[4];

// Initialises GLEW, loads the textures and the model of --model, builds the shader program and sets
// the lasting GL state.
void startGraphics();

// The GLUT display callback: start-up on the first call, then one frame and the buffer swap.
void displayFrame();

// Binds each --texture image on its unit to the target its sampler wants, making the texture at
// the first frame that wants it; the active unit is left changed.
void bindAuthorTextures();

// Puts the teapot, the cube and the sphere into buffer objects, freeing those made before; the
// reason when they could not be made (the objects draw nothing then), else empty. Needs a
// current GL context.
std::string makeObjectBuffers();

// The buffers of the object that the index names (teapot, cube, sphere or the loaded model), for
// drawing it with attributes of the caller's; none when the index names nothing drawn.
const MeshBuffers* objectBuffers(std::int32_t objectIndex);

// Draws the object that app.objectIndex names: teapot, cube, sphere or the loaded model.
void drawObject();
