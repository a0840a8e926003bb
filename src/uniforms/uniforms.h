// The author's own uniforms and textures from the command line, set on every program built.
#pragma once

#include "options/options.h"
#include "uniforms/uniform_value.h"

#include <GL/glew.h>

#include <string>
#include <vector>

// The first texture unit of the --texture images, one unit per setting in their order; units 0
// and 1 hold the viewer's cube map and 2D texture.
constexpr GLint FIRST_AUTHOR_TEXTURE_UNIT = 2;

// What the settings gave on one program: a line for each setting that could not be made, in their
// order, how many were refused, and the texture target each --texture sampler wants (0: none).
struct AuthorSettingsResult {
    std::vector<std::string> lines;
    int refused = 0;
    std::vector<GLenum> samplerTargets;
};

// Sets every --uniform value and every --texture sampler's unit on the program, just linked, with
// their locations looked up once; a setting that cannot be made gets a line naming the pair by
// pairPath ("shaders/<name>"). The program in use before is in use after.
AuthorSettingsResult applyAuthorSettings(GLhandleARB program, const std::string& pairPath,
                                         const std::vector<NamedValue>& uniforms,
                                         const std::vector<NamedValue>& textures);

// The program's active uniforms, as the GL lists them after the link.
std::vector<ActiveUniform> programUniforms(GLhandleARB program);

// Hands a value of the type to the GL at a location of the program in use; a type --uniform
// cannot set is left alone.
void setUniformValue(GLint location, GLenum type, const UniformValue& value);
