// The author's uniform settings as pure data: the GLSL types a value is read for, the values read
// from text, and the active uniform a setting's name picks. No GL call is made here; the GL's enums
// name the types.
#pragma once

#include <GL/glew.h>

#include <string>
#include <vector>

// What a uniform's components are, as its value is read and set.
enum class UniformKind {
    Float,
    Int,
    Bool,
    Matrix,
    Sampler,
};

// One GLSL type a uniform can have: its GL enum, its name in GLSL, its kind and how many numbers
// one value of it takes (a matrix's in column order).
struct UniformType {
    GLenum type;
    const char* glslName;
    UniformKind kind;
    int components;
};

// The type of this GL enum; null for a type the viewer does not know.
const UniformType* findUniformType(GLenum type);

// The type with its article, as messages name it: "a vec3", "an int".
std::string describeType(const UniformType& type);

// A value read for a type: the numbers, as floats for the float and matrix kinds and as integers
// (0 or 1 for bools) for the others.
struct UniformValue {
    std::vector<GLfloat> floats;
    std::vector<GLint> integers;
};

// Reads the text of --uniform as a value of the type; false with the reason, one line, when the
// text is malformed or holds the wrong count of numbers. Samplers take no value here.
bool readUniformValue(const UniformType& type, const std::string& text, UniformValue& value,
                      std::string& problem);

// One active uniform of a linked program, as the GL lists it (an array as "name[0]" or "name").
struct ActiveUniform {
    std::string name;
    GLenum type = 0;
    GLint size = 1;
};

// The outcome of looking a setting's name up among the active uniforms.
enum class UniformMatch {
    Found,      // entry and element say which
    NotUsed,    // no active uniform of that name: the compiler dropped it, or it was never declared
    OutOfRange, // NAME[i] beyond the end of the array
};

// Finds the active uniform that NAME or NAME[i] sets, and the element; a plain NAME of an array
// sets its first element, as the GL takes it.
UniformMatch matchUniform(const std::vector<ActiveUniform>& active, const std::string& name,
                          std::size_t& entry, GLint& element);

// The name whose location holds that element of the active uniform: element 0 by the uniform's
// own name (an array's without its "[0]"), the others as "name[i]".
std::string elementName(const ActiveUniform& uniform, GLint element);
