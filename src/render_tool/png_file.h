// Pictures written as PNG files through libpng, whole or not at all: one picture flushed to the
// disk on its own, or the frames of a sequence flushed together once it ends.
#pragma once

#include <string>
#include <vector>

// How hard the encoder tries: a single picture is kept small, the frames of a sequence come fast.
enum class PngEffort {
    Small,
    Fast,
};

// Encodes rows of RGB bytes, bottom row first, as the bytes of a PNG file, the top row first in
// it; false, with the reason in problem, when the encoder fails.
bool encodePng(int width, int height, const unsigned char* rgb, PngEffort effort, std::vector<unsigned char>& png,
               std::string& problem);

// Writes rows of RGB bytes, bottom row first, as a PNG, replacing any file there only once the new
// one is whole and on the disk (a device or a pipe is written in place); false, with the path and
// the system's reason in problem, when any part of the write fails, and then no part-written file
// is left.
bool writePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgb,
              std::string& problem);

// Writes the bytes of an encoded PNG to path as writePng does, but leaves them in the system's
// cache: a reader sees the old file or the whole new one, and flushPngFiles puts it on the disk.
// The file actually written (a symbolic link followed) goes to written.
bool storePng(const std::string& path, const std::vector<unsigned char>& png, std::string& written,
              std::string& problem);

// Flushes the files and the folders they are in to the disk; false, with the first path that
// failed and the system's reason in problem, when one could not be flushed.
bool flushPngFiles(const std::vector<std::string>& files, std::string& problem);
