// The values the panel gives the program's own uniforms: which active uniforms get one, where each
// starts (--uniform, else the #iUniform annotation's default, else 0), how a value outlives a
// rebuild (matched by name and type), and the --uniform option that repeats it. Free of GL calls;
// the GL's enums name the types.
#pragma once

#include "conventions/directives.h"
#include "options/options.h"
#include "uniforms/uniform_value.h"

#include <functional>
#include <string>
#include <vector>

// One value the panel shows: an element of an array or a struct member gets one of its own.
struct LiveValue {
    std::string name;                 // as the GL locates it: "gain", "lights[1]", "tint.rgb"
    const UniformType* type = nullptr;
    UniformValue value;               // floats for the float kinds, integers for the others
    double minimum = 0.0;             // the slider's range: the annotation's, else one around
    double maximum = 1.0;             // the starting value
    bool colour = false;              // annotated as color3 or color4
};

// Whether the scene, the viewer or --texture feeds the active uniform of that name, so that the
// panel leaves it out: the classic Time, TexCube and Tex2D, the names by convention, a --uniform
// given as @QUANTITY, a --texture sampler, and the GL's own gl_ names.
bool fedElsewhere(const std::string& activeName, const Options& options);

// What a program holds in an element before anything is set: its initializer's value, else 0.
using ProgramValue = std::function<UniformValue(const std::string& name, const UniformType& type)>;

// The values for a program's active uniforms: each one the panel shows, in the GL's order, one
// per element; a value of the same name and type in previous is kept as it was, a new one starts
// from --uniform, else the annotation of its name, else what the program holds. Samplers and
// types the viewer cannot set are left out.
std::vector<LiveValue> liveValuesFor(const std::vector<ActiveUniform>& active,
                                     const std::vector<LiveValue>& previous, const Options& options,
                                     const std::vector<UniformAnnotation>& annotations,
                                     const ProgramValue& programValue);

// The value as the option that gives it again: "--uniform NAME=1,0.5,0".
std::string uniformOption(const LiveValue& value);
