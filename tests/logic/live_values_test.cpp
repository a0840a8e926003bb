// The panel's values: which active uniforms get one, where each starts, what a rebuild keeps, and
// the --uniform option that repeats it.
#include "values/live_values.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {
// What a program holds without an initializer: 7 in every component, to tell it from 0.
UniformValue heldSevens(const std::string&, const UniformType& type)
{
    UniformValue value;
    if (type.kind == UniformKind::Float || type.kind == UniformKind::Matrix)
        value.floats.assign(static_cast<std::size_t>(type.components), 7.0f);
    else
        value.integers.assign(static_cast<std::size_t>(type.components), 7);
    return value;
}

std::vector<std::string> optionsOf(const std::vector<LiveValue>& values)
{
    std::vector<std::string> lines;
    for (const LiveValue& value : values)
        lines.push_back(uniformOption(value));
    return lines;
}

const LiveValue* find(const std::vector<LiveValue>& values, const std::string& name)
{
    const auto found = std::find_if(values.begin(), values.end(), [&](const LiveValue& v) { return v.name == name; });
    return found == values.end() ? nullptr : &*found;
}
} // namespace

// The scene's, the viewer's and --texture's uniforms are left out; the rest get one value per
// element, started from --uniform, else the annotation, else what the program holds.
TEST(LiveValues, TheShadersOwnUniformsStartFromTheCommandLineTheAnnotationOrTheProgram)
{
    Options options;
    options.uniforms = {{"Gain", "0.25"}, {"Weights[1]", "3"}, {"Eye", "@camera"}, {"Flip", "true"}};
    options.textures = {{"Bumps", "bumps.png"}};
    const std::vector<ActiveUniform> active = {
        {"Gain", GL_FLOAT, 1},        {"Tint", GL_FLOAT_VEC3, 1},  {"Steps", GL_INT, 1},
        {"Flip", GL_BOOL, 1},         {"Weights[0]", GL_FLOAT, 3}, {"Time", GL_FLOAT, 1},
        {"iTime", GL_FLOAT, 1},       {"Eye", GL_FLOAT_VEC3, 1},   {"Bumps", GL_SAMPLER_2D, 1},
        {"Extra", GL_SAMPLER_CUBE, 1}, {"gl_ModelViewMatrix", GL_FLOAT_MAT4, 1}, {"Light.spread", GL_FLOAT, 1},
    };
    UniformAnnotation tint;
    tint.type = AnnotationType::Color3;
    tint.name = "Tint";
    tint.value = {1.0, 0.5, 0.0};
    UniformAnnotation steps;
    steps.type = AnnotationType::Int;
    steps.name = "Steps";
    steps.value = {4.0};
    steps.hasRange = true;
    steps.minimum = 1.0;
    steps.maximum = 8.0;
    UniformAnnotation gain; // --uniform wins over the annotation
    gain.name = "Gain";
    gain.value = {0.9};

    const std::vector<LiveValue> values = liveValuesFor(active, {}, options, {tint, steps, gain}, heldSevens);
    EXPECT_EQ(optionsOf(values), (std::vector<std::string>{
                                     "--uniform Gain=0.25",
                                     "--uniform Tint=1,0.5,0",
                                     "--uniform Steps=4",
                                     "--uniform Flip=1",
                                     "--uniform Weights=7",
                                     "--uniform Weights[1]=3",
                                     "--uniform Weights[2]=7",
                                     "--uniform Light.spread=7",
                                 }));
    ASSERT_NE(find(values, "Tint"), nullptr);
    EXPECT_TRUE(find(values, "Tint")->colour);
    ASSERT_NE(find(values, "Steps"), nullptr);
    EXPECT_EQ(find(values, "Steps")->minimum, 1.0);
    EXPECT_EQ(find(values, "Steps")->maximum, 8.0);
    // Without an annotated range the slider runs round the value: 0 to twice it.
    ASSERT_NE(find(values, "Gain"), nullptr);
    EXPECT_EQ(find(values, "Gain")->minimum, 0.0);
    EXPECT_EQ(find(values, "Gain")->maximum, 0.5);
}

// A rebuild keeps each value whose name and type it still has; a changed type, or a new name,
// starts afresh, and a name gone is dropped.
TEST(LiveValues, ARebuildKeepsValuesByNameAndType)
{
    const Options options;
    std::vector<LiveValue> before = liveValuesFor(
        {{"Gain", GL_FLOAT, 1}, {"Steps", GL_INT, 1}, {"Gone", GL_FLOAT, 1}}, {}, options, {}, heldSevens);
    ASSERT_EQ(before.size(), 3u);
    before[0].value.floats = {0.125f};
    before[1].value.integers = {2};

    const std::vector<LiveValue> after = liveValuesFor(
        {{"Steps", GL_FLOAT, 1}, {"Gain", GL_FLOAT, 1}, {"New", GL_FLOAT_VEC2, 1}}, before, options, {}, heldSevens);
    EXPECT_EQ(optionsOf(after), (std::vector<std::string>{"--uniform Steps=7", "--uniform Gain=0.125",
                                                          "--uniform New=7,7"}));
}

// The options F3 prints read back as the same values: floats in their shortest exact form.
TEST(LiveValues, TheOptionReadsBackAsTheSameValue)
{
    const Options options;
    std::vector<LiveValue> values =
        liveValuesFor({{"A", GL_FLOAT_VEC4, 1}, {"M", GL_FLOAT_MAT2, 1}, {"B", GL_BOOL_VEC2, 1}}, {}, options, {},
                      heldSevens);
    ASSERT_EQ(values.size(), 3u);
    values[0].value.floats = {0.1f, -1e-7f, 3.4028235e38f, 1.0f / 3.0f};
    values[1].value.floats = {1.5f, 0.0f, -0.0f, 2.0f};
    values[2].value.integers = {1, 0};
    for (const LiveValue& value : values) {
        const std::string option = uniformOption(value);
        const std::string prefix = "--uniform " + value.name + "=";
        ASSERT_EQ(option.rfind(prefix, 0), 0u) << option;
        UniformValue read;
        std::string problem;
        ASSERT_TRUE(readUniformValue(*value.type, option.substr(prefix.size()), read, problem)) << option << problem;
        EXPECT_EQ(read.floats, value.value.floats) << option;
        EXPECT_EQ(read.integers, value.value.integers) << option;
    }
}
