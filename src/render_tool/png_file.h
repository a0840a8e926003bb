// The picture written as a PNG through the image library, whole or not at all.
#pragma once

#include <string>
#include <vector>

// Writes rows of RGB bytes, bottom row first, as a PNG, replacing any file there only once the new
// one is whole (a device or a pipe is written in place); false, with the path and the system's
// reason in problem, when any part of the write fails, and then no part-written file is left.
bool writePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgb,
              std::string& problem);
