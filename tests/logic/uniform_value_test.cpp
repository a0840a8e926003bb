// The author's uniform values read by the type the program declares, and the names that pick an
// active uniform or one element of an array.
#include "uniforms/uniform_value.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// A text read for a type, and the numbers it must give (floats or integers by the type's kind).
struct ReadCase {
    GLenum type;
    const char* text;
    std::vector<GLfloat> floats;
    std::vector<GLint> integers;
};

// Every kind, with the forms a shader author writes: spaces after commas, signs, exponents, the
// bool words, and matrices kept in the column order given.
TEST(UniformValue, ReadsEachKindInItsOwnForm)
{
    const ReadCase cases[] = {
        {GL_FLOAT, "0.25", {0.25f}, {}},
        {GL_FLOAT, "-2e-1", {-0.2f}, {}},
        {GL_FLOAT, "1e-50", {0.0f}, {}},
        {GL_FLOAT_VEC2, "1,2", {1.0f, 2.0f}, {}},
        {GL_FLOAT_VEC3, " 0.2, 0.4 ,0.8 ", {0.2f, 0.4f, 0.8f}, {}},
        {GL_FLOAT_VEC4, "1,0,0,1", {1.0f, 0.0f, 0.0f, 1.0f}, {}},
        {GL_INT, "-7", {}, {-7}},
        {GL_INT, "2147483647", {}, {2147483647}},
        {GL_INT_VEC3, "1, 2, 3", {}, {1, 2, 3}},
        {GL_BOOL, "true", {}, {1}},
        {GL_BOOL, "0", {}, {0}},
        {GL_BOOL_VEC4, "1,false,true,0", {}, {1, 0, 1, 0}},
        {GL_FLOAT_MAT2, "1,2,3,4", {1.0f, 2.0f, 3.0f, 4.0f}, {}},
        {GL_FLOAT_MAT3, "1,0,0,0,1,0,0,0,1", {1, 0, 0, 0, 1, 0, 0, 0, 1}, {}},
        {GL_FLOAT_MAT4, "1,0,0,0,0,1,0,0,0,0,1,0,5,6,7,1", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1}, {}},
        {GL_FLOAT_MAT3x2, "1,2,3,4,5,6", {1, 2, 3, 4, 5, 6}, {}},
    };
    for (const ReadCase& entry : cases) {
        SCOPED_TRACE(std::string(findUniformType(entry.type)->glslName) + " '" + entry.text + "'");
        UniformValue value;
        std::string problem;
        ASSERT_TRUE(readUniformValue(*findUniformType(entry.type), entry.text, value, problem)) << problem;
        EXPECT_EQ(value.floats, entry.floats);
        EXPECT_EQ(value.integers, entry.integers);
    }
}

// A text refused for a type, and the reason given after "Uniform NAME: ".
struct RefusedCase {
    GLenum type;
    const char* text;
    const char* problem;
};

// Malformed components, numbers beyond the type, and counts that do not fit: one line each, saying
// what the type takes.
TEST(UniformValue, RefusesMalformedValuesAndWrongCounts)
{
    const RefusedCase cases[] = {
        {GL_FLOAT, "", "bad value '' for a float, which takes a number"},
        {GL_FLOAT, "abc", "bad value 'abc' for a float, which takes a number"},
        {GL_FLOAT, "0.5x", "bad value '0.5x' for a float, which takes a number"},
        {GL_FLOAT, "1e39", "bad value '1e39' for a float, which takes a number"},
        {GL_FLOAT, "nan", "bad value 'nan' for a float, which takes a number"},
        {GL_FLOAT, "inf", "bad value 'inf' for a float, which takes a number"},
        {GL_FLOAT, "1,2", "2 values given in '1,2' for a float, which takes a number"},
        {GL_FLOAT_VEC3, "1,2", "2 values given in '1,2' for a vec3, which takes 3 numbers separated by commas"},
        {GL_FLOAT_VEC3, "1,2,3,4",
         "4 values given in '1,2,3,4' for a vec3, which takes 3 numbers separated by commas"},
        {GL_FLOAT_VEC3, "1,,3", "bad value '1,,3' for a vec3, which takes 3 numbers separated by commas"},
        {GL_FLOAT_VEC3, "1 2 3", "bad value '1 2 3' for a vec3, which takes 3 numbers separated by commas"},
        {GL_INT, "1.5", "bad value '1.5' for an int, which takes a whole number"},
        {GL_INT, "3000000000", "bad value '3000000000' for an int, which takes a whole number"},
        {GL_INT_VEC2, "1", "1 value given in '1' for an ivec2, which takes 2 whole numbers separated by commas"},
        {GL_BOOL, "2", "bad value '2' for a bool, which takes 0, 1, true or false"},
        {GL_BOOL, "yes", "bad value 'yes' for a bool, which takes 0, 1, true or false"},
        {GL_FLOAT_MAT2, "1,0,0",
         "3 values given in '1,0,0' for a mat2, which takes 4 numbers separated by commas in column order"},
        {GL_FLOAT_MAT4, "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0",
         "15 values given in '1,0,0,0,0,1,0,0,0,0,1,0,0,0,0' for a mat4, which takes 16 numbers separated by "
         "commas in column order"},
        {GL_SAMPLER_2D, "1", "a sampler2D takes an image, given with --texture"},
    };
    for (const RefusedCase& entry : cases) {
        SCOPED_TRACE(std::string(findUniformType(entry.type)->glslName) + " '" + entry.text + "'");
        UniformValue value;
        std::string problem;
        EXPECT_FALSE(readUniformValue(*findUniformType(entry.type), entry.text, value, problem));
        EXPECT_EQ(problem, entry.problem);
    }
}

TEST(UniformValue, KnowsNoTypeOutsideItsTable)
{
    EXPECT_EQ(findUniformType(GL_UNSIGNED_INT), nullptr);
    EXPECT_EQ(findUniformType(GL_SAMPLER_CUBE)->kind, UniformKind::Sampler);
}

// A setting's name against a program's active uniforms as the GL lists them: arrays as "name[0]"
// with their size, struct members whole.
struct MatchCase {
    const char* name;
    UniformMatch match;
    std::size_t entry;
    GLint element;
    const char* locatedBy;
};

TEST(UniformValue, MatchesNamesAndArrayElements)
{
    const std::vector<ActiveUniform> active = {
        {"Tint", GL_FLOAT_VEC3, 1},
        {"Weights[0]", GL_FLOAT, 4},
        {"light.colour", GL_FLOAT_VEC3, 1},
        {"lamps[1].power", GL_FLOAT, 1},
        {"Kernel[0]", GL_FLOAT_MAT2, 2},
    };
    const MatchCase cases[] = {
        {"Tint", UniformMatch::Found, 0, 0, "Tint"},
        {"Tint[0]", UniformMatch::Found, 0, 0, "Tint"},
        {"Tint[1]", UniformMatch::OutOfRange, 0, 1, ""},
        {"Weights", UniformMatch::Found, 1, 0, "Weights"},
        {"Weights[0]", UniformMatch::Found, 1, 0, "Weights"},
        {"Weights[3]", UniformMatch::Found, 1, 3, "Weights[3]"},
        {"Weights[4]", UniformMatch::OutOfRange, 1, 4, ""},
        // An index past what a GLint holds is past the array, not a name of its own.
        {"Weights[9999999999]", UniformMatch::OutOfRange, 1, 2147483647, ""},
        {"Weights[00000000000000000003]", UniformMatch::Found, 1, 3, "Weights[3]"},
        {"Kernel[1]", UniformMatch::Found, 4, 1, "Kernel[1]"},
        {"light.colour", UniformMatch::Found, 2, 0, "light.colour"},
        {"lamps[1].power", UniformMatch::Found, 3, 0, "lamps[1].power"},
        {"lamps[0].power", UniformMatch::NotUsed, 0, 0, ""},
        {"BrickColor", UniformMatch::NotUsed, 0, 0, ""},
        {"tint", UniformMatch::NotUsed, 0, 0, ""},
        {"Weights[x]", UniformMatch::NotUsed, 0, 0, ""},
        {"Weights[-1]", UniformMatch::NotUsed, 0, 0, ""},
        {"Weights[]", UniformMatch::NotUsed, 0, 0, ""},
        {"[1]", UniformMatch::NotUsed, 0, 0, ""},
    };
    for (const MatchCase& entry : cases) {
        SCOPED_TRACE(entry.name);
        std::size_t found = 99;
        GLint element = -1;
        const UniformMatch match = matchUniform(active, entry.name, found, element);
        EXPECT_EQ(match, entry.match);
        if (match == UniformMatch::NotUsed)
            continue;
        EXPECT_EQ(found, entry.entry);
        EXPECT_EQ(element, entry.element);
        if (match == UniformMatch::Found) {
            EXPECT_EQ(elementName(active[found], element), entry.locatedBy);
        }
    }
}

} // namespace
