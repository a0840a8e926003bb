// The author's own model: read from a file, fitted to the scene, kept in buffer objects and drawn.
#pragma once

#include <string>

struct MeshBuffers;

// The radius of the sphere about the origin that a loaded model is scaled and centred to fit.
constexpr float MODEL_RADIUS = 4.0f;

// Reads the model file, checks it, fits it to MODEL_RADIUS and uploads it into buffer objects,
// replacing any model loaded before; false, with a one-line reason, when it cannot be drawn (no
// model is loaded then). Needs a current GL context.
bool loadModel(const std::string& path, std::string& problem);

// The loaded model's buffers, for drawing it with attributes of the caller's; none when no model
// is loaded.
const MeshBuffers* loadedModelBuffers();

// Draws the loaded model, one indexed draw call per mesh, with the current program and state;
// draws nothing when none is loaded.
void drawModel();

// Frees the loaded model's buffer objects.
void unloadModel();
