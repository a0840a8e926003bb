// The author's own uniforms and textures from the command line, set on every program built.
#include "uniforms/uniforms.h"

#include "uniforms/uniform_value.h"

#include <vector>

namespace {
// How a value of one type is handed to the GL, at a location of the program in use.
struct UniformSetter {
    GLenum type;
    void (*set)(GLint location, const UniformValue& value);
};

// The GL call for every type --uniform can set: the vector calls, one element at a time, matrices
// in column order (not transposed).
const UniformSetter UNIFORM_SETTERS[] = {
    {GL_FLOAT, [](GLint at, const UniformValue& v) { glUniform1fvARB(at, 1, v.floats.data()); }},
    {GL_FLOAT_VEC2, [](GLint at, const UniformValue& v) { glUniform2fvARB(at, 1, v.floats.data()); }},
    {GL_FLOAT_VEC3, [](GLint at, const UniformValue& v) { glUniform3fvARB(at, 1, v.floats.data()); }},
    {GL_FLOAT_VEC4, [](GLint at, const UniformValue& v) { glUniform4fvARB(at, 1, v.floats.data()); }},
    {GL_INT, [](GLint at, const UniformValue& v) { glUniform1ivARB(at, 1, v.integers.data()); }},
    {GL_INT_VEC2, [](GLint at, const UniformValue& v) { glUniform2ivARB(at, 1, v.integers.data()); }},
    {GL_INT_VEC3, [](GLint at, const UniformValue& v) { glUniform3ivARB(at, 1, v.integers.data()); }},
    {GL_INT_VEC4, [](GLint at, const UniformValue& v) { glUniform4ivARB(at, 1, v.integers.data()); }},
    {GL_BOOL, [](GLint at, const UniformValue& v) { glUniform1ivARB(at, 1, v.integers.data()); }},
    {GL_BOOL_VEC2, [](GLint at, const UniformValue& v) { glUniform2ivARB(at, 1, v.integers.data()); }},
    {GL_BOOL_VEC3, [](GLint at, const UniformValue& v) { glUniform3ivARB(at, 1, v.integers.data()); }},
    {GL_BOOL_VEC4, [](GLint at, const UniformValue& v) { glUniform4ivARB(at, 1, v.integers.data()); }},
    {GL_FLOAT_MAT2, [](GLint at, const UniformValue& v) { glUniformMatrix2fvARB(at, 1, GL_FALSE, v.floats.data()); }},
    {GL_FLOAT_MAT3, [](GLint at, const UniformValue& v) { glUniformMatrix3fvARB(at, 1, GL_FALSE, v.floats.data()); }},
    {GL_FLOAT_MAT4, [](GLint at, const UniformValue& v) { glUniformMatrix4fvARB(at, 1, GL_FALSE, v.floats.data()); }},
    {GL_FLOAT_MAT2x3, [](GLint at, const UniformValue& v) { glUniformMatrix2x3fv(at, 1, GL_FALSE, v.floats.data()); }},
    {GL_FLOAT_MAT2x4, [](GLint at, const UniformValue& v) { glUniformMatrix2x4fv(at, 1, GL_FALSE, v.floats.data()); }},
    {GL_FLOAT_MAT3x2, [](GLint at, const UniformValue& v) { glUniformMatrix3x2fv(at, 1, GL_FALSE, v.floats.data()); }},
    {GL_FLOAT_MAT3x4, [](GLint at, const UniformValue& v) { glUniformMatrix3x4fv(at, 1, GL_FALSE, v.floats.data()); }},
    {GL_FLOAT_MAT4x2, [](GLint at, const UniformValue& v) { glUniformMatrix4x2fv(at, 1, GL_FALSE, v.floats.data()); }},
    {GL_FLOAT_MAT4x3, [](GLint at, const UniformValue& v) { glUniformMatrix4x3fv(at, 1, GL_FALSE, v.floats.data()); }},
};

// The texture target that each sampler type --texture takes is bound to.
const struct SamplerTarget {
    GLenum type;
    GLenum target;
} SAMPLER_TARGETS[] = {
    {GL_SAMPLER_2D, GL_TEXTURE_2D},
    {GL_SAMPLER_CUBE, GL_TEXTURE_CUBE_MAP},
};

// The texture units a program's samplers can read, all stages together.
GLint textureUnitCount()
{
    GLint units = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS_ARB, &units);
    return units;
}

// One setting found in the program: the active uniform's type and the location set.
struct FoundUniform {
    const UniformType* type = nullptr;
    GLint location = -1;
};

// The program's active uniforms, as the GL lists them after the link.
std::vector<ActiveUniform> activeUniforms(GLhandleARB program)
{
    GLint count = 0;
    GLint longest = 0;
    glGetObjectParameterivARB(program, GL_OBJECT_ACTIVE_UNIFORMS_ARB, &count);
    glGetObjectParameterivARB(program, GL_OBJECT_ACTIVE_UNIFORM_MAX_LENGTH_ARB, &longest);
    std::vector<GLcharARB> name(static_cast<std::size_t>(longest) + 1);
    std::vector<ActiveUniform> uniforms;
    for (GLint i = 0; i < count; ++i) {
        GLsizei length = 0;
        ActiveUniform uniform;
        glGetActiveUniformARB(program, static_cast<GLuint>(i), static_cast<GLsizei>(name.size()), &length,
                              &uniform.size, &uniform.type, name.data());
        uniform.name.assign(name.data(), static_cast<std::size_t>(length));
        uniforms.push_back(uniform);
    }
    return uniforms;
}

// Looks the setting's name up in the program: its type and location, or a line saying why not
// (refused is set when the name itself is wrong rather than merely unused).
bool findUniform(GLhandleARB program, const std::vector<ActiveUniform>& active, const std::string& name,
                 const std::string& pairPath, FoundUniform& found, bool& refused, std::vector<std::string>& lines)
{
    std::size_t entry = 0;
    GLint element = 0;
    switch (matchUniform(active, name, entry, element)) {
    case UniformMatch::NotUsed:
        lines.push_back("Uniform " + name + " is not used by " + pairPath);
        refused = false;
        return false;
    case UniformMatch::OutOfRange:
        lines.push_back("Uniform " + name + " is out of range: the array has " + std::to_string(active[entry].size)
                        + (active[entry].size == 1 ? " element" : " elements"));
        refused = true;
        return false;
    case UniformMatch::Found:
        break;
    }
    found.type = findUniformType(active[entry].type);
    if (found.type == nullptr) {
        lines.push_back("Uniform " + name + " has a type the viewer cannot set");
        refused = true;
        return false;
    }
    found.location = glGetUniformLocationARB(program, elementName(active[entry], element).c_str());
    return true;
}

// Sets one --uniform value; false when it was refused.
bool setUniform(GLhandleARB program, const std::vector<ActiveUniform>& active, const NamedValue& setting,
                const std::string& pairPath, std::vector<std::string>& lines)
{
    FoundUniform found;
    bool refused = false;
    if (!findUniform(program, active, setting.name, pairPath, found, refused, lines))
        return !refused;
    UniformValue value;
    std::string problem;
    if (!readUniformValue(*found.type, setting.value, value, problem)) {
        lines.push_back("Uniform " + setting.name + ": " + problem);
        return false;
    }
    for (const UniformSetter& setter : UNIFORM_SETTERS) {
        if (setter.type == found.type->type)
            setter.set(found.location, value);
    }
    return true;
}

// Sets one --texture sampler to its unit and records the target it wants; false when refused.
bool setSampler(GLhandleARB program, const std::vector<ActiveUniform>& active, const NamedValue& setting,
                const std::string& pairPath, GLint unit, GLenum& target, std::vector<std::string>& lines)
{
    target = 0;
    FoundUniform found;
    bool refused = false;
    if (!findUniform(program, active, setting.name, pairPath, found, refused, lines))
        return !refused;
    for (const SamplerTarget& sampler : SAMPLER_TARGETS) {
        if (sampler.type == found.type->type)
            target = sampler.target;
    }
    if (target == 0) {
        lines.push_back("Uniform " + setting.name + " is " + describeType(*found.type)
                        + ": --texture takes a sampler2D or a samplerCube");
        return false;
    }
    if (unit >= textureUnitCount()) {
        lines.push_back("Uniform " + setting.name + " gets no texture unit: the GL has "
                        + std::to_string(textureUnitCount()));
        target = 0;
        return false;
    }
    glUniform1iARB(found.location, unit);
    return true;
}
} // namespace

// Sets every --uniform value and every --texture sampler's unit on the program, just linked.
AuthorSettingsResult applyAuthorSettings(GLhandleARB program, const std::string& pairPath,
                                         const std::vector<NamedValue>& uniforms,
                                         const std::vector<NamedValue>& textures)
{
    AuthorSettingsResult result;
    result.samplerTargets.assign(textures.size(), 0);
    if (uniforms.empty() && textures.empty())
        return result;

    // The values go to the program in use; the one in use before is put back after.
    const std::vector<ActiveUniform> active = activeUniforms(program);
    const GLhandleARB previous = glGetHandleARB(GL_PROGRAM_OBJECT_ARB);
    glUseProgramObjectARB(program);
    for (const NamedValue& setting : uniforms) {
        if (!setUniform(program, active, setting, pairPath, result.lines))
            ++result.refused;
    }
    for (std::size_t i = 0; i < textures.size(); ++i) {
        const GLint unit = FIRST_AUTHOR_TEXTURE_UNIT + static_cast<GLint>(i);
        if (!setSampler(program, active, textures[i], pairPath, unit, result.samplerTargets[i], result.lines))
            ++result.refused;
    }
    glUseProgramObjectARB(previous);
    return result;
}

// The program's active uniforms.
std::vector<ActiveUniform> programUniforms(GLhandleARB program)
{
    return activeUniforms(program);
}

// Hands a value of the type to the GL at a location of the program in use.
void setUniformValue(GLint location, GLenum type, const UniformValue& value)
{
    for (const UniformSetter& setter : UNIFORM_SETTERS) {
        if (setter.type == type)
            setter.set(location, value);
    }
}
