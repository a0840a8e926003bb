// The author's uniform settings as pure data: the types, the values read from text, the names.
#include "uniforms/uniform_value.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>

namespace {
// Every type a --uniform or --texture can meet, by the GL's enum.
const UniformType UNIFORM_TYPES[] = {
    {GL_FLOAT, "float", UniformKind::Float, 1},
    {GL_FLOAT_VEC2, "vec2", UniformKind::Float, 2},
    {GL_FLOAT_VEC3, "vec3", UniformKind::Float, 3},
    {GL_FLOAT_VEC4, "vec4", UniformKind::Float, 4},
    {GL_INT, "int", UniformKind::Int, 1},
    {GL_INT_VEC2, "ivec2", UniformKind::Int, 2},
    {GL_INT_VEC3, "ivec3", UniformKind::Int, 3},
    {GL_INT_VEC4, "ivec4", UniformKind::Int, 4},
    {GL_BOOL, "bool", UniformKind::Bool, 1},
    {GL_BOOL_VEC2, "bvec2", UniformKind::Bool, 2},
    {GL_BOOL_VEC3, "bvec3", UniformKind::Bool, 3},
    {GL_BOOL_VEC4, "bvec4", UniformKind::Bool, 4},
    {GL_FLOAT_MAT2, "mat2", UniformKind::Matrix, 4},
    {GL_FLOAT_MAT3, "mat3", UniformKind::Matrix, 9},
    {GL_FLOAT_MAT4, "mat4", UniformKind::Matrix, 16},
    {GL_FLOAT_MAT2x3, "mat2x3", UniformKind::Matrix, 6},
    {GL_FLOAT_MAT2x4, "mat2x4", UniformKind::Matrix, 8},
    {GL_FLOAT_MAT3x2, "mat3x2", UniformKind::Matrix, 6},
    {GL_FLOAT_MAT3x4, "mat3x4", UniformKind::Matrix, 12},
    {GL_FLOAT_MAT4x2, "mat4x2", UniformKind::Matrix, 8},
    {GL_FLOAT_MAT4x3, "mat4x3", UniformKind::Matrix, 12},
    {GL_SAMPLER_1D, "sampler1D", UniformKind::Sampler, 1},
    {GL_SAMPLER_2D, "sampler2D", UniformKind::Sampler, 1},
    {GL_SAMPLER_3D, "sampler3D", UniformKind::Sampler, 1},
    {GL_SAMPLER_CUBE, "samplerCube", UniformKind::Sampler, 1},
    {GL_SAMPLER_1D_SHADOW, "sampler1DShadow", UniformKind::Sampler, 1},
    {GL_SAMPLER_2D_SHADOW, "sampler2DShadow", UniformKind::Sampler, 1},
};

// What one component of each kind is written as, for the reason of a refused value.
struct ComponentForm {
    UniformKind kind;
    const char* one;
    const char* many;
};

const ComponentForm COMPONENT_FORMS[] = {
    {UniformKind::Float, "a number", "numbers"},
    {UniformKind::Matrix, "a number", "numbers"},
    {UniformKind::Int, "a whole number", "whole numbers"},
    {UniformKind::Bool, "0, 1, true or false", "values of 0, 1, true or false"},
};

// The words that a bool component may be, and its value.
const struct BoolWord {
    const char* text;
    GLint value;
} BOOL_WORDS[] = {{"0", 0}, {"1", 1}, {"false", 0}, {"true", 1}};

// The text without the spaces and tabs at its two ends.
std::string trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The text cut at every comma, each part trimmed; an empty text is one empty part.
std::vector<std::string> commaParts(const std::string& text)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        parts.push_back(trimmed(text.substr(start, comma - start)));
        if (comma == std::string::npos)
            return parts;
        start = comma + 1;
    }
}

// A whole text as a finite number that a float holds; a value too small for a float is taken as
// the nearest one it holds.
bool readFloat(const std::string& text, GLfloat& number)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    const bool underflow = errno == ERANGE && std::fabs(value) <= DBL_MIN;
    if (*end != '\0' || (errno != 0 && !underflow) || !std::isfinite(value) || std::fabs(value) > FLT_MAX)
        return false;
    number = static_cast<GLfloat>(value);
    return true;
}

// A whole text as a decimal integer that a GLint holds.
bool readInt(const std::string& text, GLint& number)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || errno != 0 || value < INT_MIN || value > INT_MAX)
        return false;
    number = static_cast<GLint>(value);
    return true;
}

bool readBool(const std::string& text, GLint& number)
{
    for (const BoolWord& word : BOOL_WORDS) {
        if (text == word.text) {
            number = word.value;
            return true;
        }
    }
    return false;
}

// Reads one component of the kind into the value.
bool readComponent(UniformKind kind, const std::string& text, UniformValue& value)
{
    GLfloat number = 0.0f;
    GLint integer = 0;
    switch (kind) {
    case UniformKind::Float:
    case UniformKind::Matrix:
        if (!readFloat(text, number))
            return false;
        value.floats.push_back(number);
        return true;
    case UniformKind::Int:
        if (!readInt(text, integer))
            return false;
        value.integers.push_back(integer);
        return true;
    case UniformKind::Bool:
        if (!readBool(text, integer))
            return false;
        value.integers.push_back(integer);
        return true;
    case UniformKind::Sampler:
        break;
    }
    return false;
}

const ComponentForm* componentForm(UniformKind kind)
{
    for (const ComponentForm& form : COMPONENT_FORMS) {
        if (form.kind == kind)
            return &form;
    }
    return nullptr;
}

// "a vec3, which takes 3 numbers separated by commas", or "a float, which takes a number".
std::string expectedForm(const UniformType& type, const ComponentForm& form)
{
    std::string text = describeType(type) + ", which takes ";
    if (type.components == 1)
        return text + form.one;
    return text + std::to_string(type.components) + " " + form.many + " separated by commas"
        + (type.kind == UniformKind::Matrix ? " in column order" : "");
}

// NAME[i] split into NAME and i; false when the name does not end in an index of decimal digits.
bool splitElement(const std::string& name, std::string& base, GLint& element)
{
    const std::size_t open = name.rfind('[');
    if (open == std::string::npos || open == 0 || name.back() != ']')
        return false;
    const std::string digits = name.substr(open + 1, name.size() - open - 2);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    base = name.substr(0, open);
    // An index of any length is an index: one past what a GLint holds is past every array.
    const std::size_t significant = std::min(digits.find_first_not_of('0'), digits.size());
    element = digits.size() - significant > 9 ? std::numeric_limits<GLint>::max()
                                              : static_cast<GLint>(std::strtol(digits.c_str(), nullptr, 10));
    return true;
}

// The name an active uniform is set by: the GL lists an array as "name[0]", set as "name".
std::string settingName(const std::string& activeName)
{
    const std::string first = "[0]";
    if (activeName.size() > first.size()
        && activeName.compare(activeName.size() - first.size(), first.size(), first) == 0)
        return activeName.substr(0, activeName.size() - first.size());
    return activeName;
}
} // namespace

// The type of this GL enum; null for a type the viewer does not know.
const UniformType* findUniformType(GLenum type)
{
    for (const UniformType& entry : UNIFORM_TYPES) {
        if (entry.type == type)
            return &entry;
    }
    return nullptr;
}

// The type with its article, as messages name it.
std::string describeType(const UniformType& type)
{
    return std::string(type.glslName[0] == 'i' ? "an " : "a ") + type.glslName;
}

// Reads the text of --uniform as a value of the type.
bool readUniformValue(const UniformType& type, const std::string& text, UniformValue& value,
                      std::string& problem)
{
    value = UniformValue{};
    const ComponentForm* form = componentForm(type.kind);
    if (form == nullptr) {
        problem = describeType(type) + " takes an image, given with --texture";
        return false;
    }
    const std::vector<std::string> parts = commaParts(text);
    for (const std::string& part : parts) {
        if (!readComponent(type.kind, part, value)) {
            problem = "bad value '" + text + "' for " + expectedForm(type, *form);
            return false;
        }
    }
    if (static_cast<int>(parts.size()) != type.components) {
        problem = std::to_string(parts.size()) + (parts.size() == 1 ? " value" : " values") + " given in '"
            + text + "' for " + expectedForm(type, *form);
        return false;
    }
    return true;
}

// Finds the active uniform that NAME or NAME[i] sets, and the element.
UniformMatch matchUniform(const std::vector<ActiveUniform>& active, const std::string& name,
                          std::size_t& entry, GLint& element)
{
    // The name as it stands: a plain uniform, a struct member, or the first element of an array.
    for (std::size_t i = 0; i < active.size(); ++i) {
        if (active[i].name == name || settingName(active[i].name) == name) {
            entry = i;
            element = 0;
            return UniformMatch::Found;
        }
    }

    // NAME[i]: an element of the array NAME, which must be long enough.
    std::string base;
    GLint index = 0;
    if (!splitElement(name, base, index))
        return UniformMatch::NotUsed;
    for (std::size_t i = 0; i < active.size(); ++i) {
        if (settingName(active[i].name) == base) {
            entry = i;
            element = index;
            return index < active[i].size ? UniformMatch::Found : UniformMatch::OutOfRange;
        }
    }
    return UniformMatch::NotUsed;
}

// The name whose location holds that element of the active uniform.
std::string elementName(const ActiveUniform& uniform, GLint element)
{
    const std::string base = settingName(uniform.name);
    return element == 0 ? base : base + "[" + std::to_string(element) + "]";
}
