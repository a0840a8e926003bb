// The iChannel images of a build: decoded as the other textures are, sampled as the directives say.
#pragma once

#include "shader_build/build.h"

#include <cstddef>
#include <vector>

// Makes the textures of the build's channels that the program samples or measures (through
// iChannelResolution) into the record, in place of those of the program before, each wrapped and
// filtered as its setting says (an image that does not load is reported and its channel samples
// black), and sets the program's iChannelResolution to their sizes. The program, just built from
// the result, is in use after as before. Returns the channels whose image did not load.
std::vector<std::size_t> takeChannelTextures(const BuildResult& result, GLhandleARB program);
