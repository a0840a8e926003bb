// The 2D texture and the cube map, decoded by the image library in helper processes.
#pragma once

#include "gl/gl_objects.h"

#include <GL/glew.h>

#include <string>
#include <vector>

// One cube-map face: the suffix of its file and the face of the cube map it fills.
struct CubeMapFace {
    const char* suffix;
    GLenum target;
};

// The six faces in the order they are loaded.
extern const CubeMapFace CUBE_MAP_FACES[6];

// The file of one face of a cube map: "<basePath><suffix>.png".
std::string cubeMapFaceFile(const std::string& basePath, const CubeMapFace& face);

// Loads the 2D texture and the six cube-map faces of the record's paths into the record's two
// mipmapped textures, replacing (and deleting) those it held, decoding all seven images at once.
void loadTextures();

// Makes a mipmapped 2D texture of the image at path (in the working directory, else in the
// installed data folder), left bound on the active unit; an image that does not load is reported
// and the texture stays empty.
GlTexture makeTexture2D(const std::string& path);

// Makes a mipmapped cube map of the six faces "<basePath><suffix>.png" (found as the 2D image is),
// left bound on the active unit; a face that does not load is reported and stays empty, and faces of different sizes are
// scaled to one square size.
GlTexture makeCubeMap(const std::string& basePath);

// One texture to make from image files: a 2D texture of the image at path, or a cube map of the
// six faces after it.
struct TextureImage {
    std::string path;
    bool cubeMap = false;
    // An image the picture needs: one that does not load counts in app.imagesNotLoaded, which
    // fails tesmorel-render's run; otherwise its line is all.
    bool required = true;
};

// Makes the textures of the images as makeTexture2D and makeCubeMap do, in order, decoding all
// their files at once; the last is left bound on the active unit.
std::vector<GlTexture> makeTextures(const std::vector<TextureImage>& images);
