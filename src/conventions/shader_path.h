// Whether the shader argument of a command line names a shader file, and which file is its
// partner: the rules of "tesmorel sea.glsl" and "tesmorel phong.vert".
#pragma once

#include <string>

// What the shader argument names.
struct ShaderArgument {
    bool isFile = false;        // false: a pair's name, shaders/NAME.vs and shaders/NAME.fs
    std::string vertexPath;     // empty when the fragment file has no partner
    std::string fragmentPath;   // empty when a vertex file has no partner
    bool impliesScreen = false; // a fragment file without a partner is drawn over the window
};

// Reads the argument: the path of an existing regular file ending in .frag, .fs, .fsh (fragment),
// .vert, .vs, .vsh (vertex), or .glsl when it defines main or mainImage (a fragment; a .glsl
// without either is an #include library). The partner is the file of the same base name beside
// it: .vert, .vs, .vsh for a fragment file; .frag, .fs, .fsh, then a .glsl that defines main or
// mainImage, for a vertex file. Paths are kept as given, so that reports name them so.
ShaderArgument readShaderArgument(const std::string& argument);
