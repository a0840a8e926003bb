// A normal map for the bump example: rounded studs on a flat plate, as tangent-space normals.
#pragma once

#include "rgb_image.h"

// A square normal map of the given size in pixels that tiles seamlessly: a grid of domed studs,
// each of its own height and a little off its cell's centre. A normal (x, y, z) with z towards
// the viewer is stored as the colour (x, y, z) / 2 + 1/2, so a flat texel is (0.5, 0.5, 1).
RgbImage renderBumpsTexture(int size);
