// The author's --uniform and --texture settings: their cost at each build and at each frame.
#pragma once

// Registers the settings applied to a built program, and the author's textures bound in a frame.
void registerUniformBenchmarks();
