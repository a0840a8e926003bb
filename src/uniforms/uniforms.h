// The author's own uniforms and textures from the command line, set on every program built.
#pragma once

#include <string>

// Sets every --uniform value and every --texture sampler's unit (2 upwards, after the viewer's
// cube map and 2D texture on 0 and 1) on app.program, just linked, with their locations looked up
// once; records the texture target each sampler wants. Prints one line for each setting that
// cannot be made, naming the pair by pairPath ("shaders/<name>"), and counts the refused ones in
// app.refusedSettings.
void applyAuthorSettings(const std::string& pairPath);
