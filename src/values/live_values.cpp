// The panel's values of the program's own uniforms: chosen, started, carried over, written out.
#include "values/live_values.h"

#include "conventions/names.h"

#include <algorithm>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace {
// The uniforms the viewer sets itself by name, whatever the conventions say.
const char* const VIEWER_UNIFORMS[] = {"Time", "TexCube", "Tex2D"};

// The range of a slider without an annotation: from 0 to twice the value, or 0 to 1 for 0.
void rangeAround(double start, double& minimum, double& maximum)
{
    minimum = start == 0.0 ? 0.0 : std::min(0.0, 2.0 * start);
    maximum = start == 0.0 ? 1.0 : std::max(0.0, 2.0 * start);
}

// The value a --uniform setting gives the element, when one names it and reads for its type.
bool settingValue(const std::string& element, const std::string& arrayFirst, const UniformType& type,
                  const Options& options, UniformValue& value)
{
    for (const NamedValue& setting : options.uniforms) {
        if (setting.name != element && setting.name != arrayFirst)
            continue;
        std::string problem;
        UniformValue read;
        if (readUniformValue(type, setting.value, read, problem)) {
            value = read;
            return true;
        }
    }
    return false;
}

// The annotation's default, when it has as many numbers as the type.
bool annotationValue(const UniformAnnotation& annotation, const UniformType& type, UniformValue& value)
{
    if (static_cast<int>(annotation.value.size()) != type.components)
        return false;
    value = {};
    for (double number : annotation.value) {
        if (type.kind == UniformKind::Float)
            value.floats.push_back(static_cast<GLfloat>(number));
        else
            value.integers.push_back(static_cast<GLint>(std::lround(number)));
    }
    return true;
}

// Zero in every component.
UniformValue zeroValue(const UniformType& type)
{
    UniformValue value;
    const std::size_t count = static_cast<std::size_t>(type.components);
    if (type.kind == UniformKind::Float || type.kind == UniformKind::Matrix)
        value.floats.assign(count, 0.0f);
    else
        value.integers.assign(count, 0);
    return value;
}

// The first component as a number, for the range around it.
double firstNumber(const UniformValue& value)
{
    if (!value.floats.empty())
        return static_cast<double>(value.floats[0]);
    return value.integers.empty() ? 0.0 : static_cast<double>(value.integers[0]);
}

// A float in the fewest digits that read back as the same float. Near the largest float those
// digits can read, as a double, beyond it, which --uniform refuses: there the double's are given.
std::string floatText(GLfloat number)
{
    char text[32] = {};
    auto written = std::to_chars(text, text + sizeof text, number);
    if (std::fabs(std::strtod(text, nullptr)) > static_cast<double>(FLT_MAX))
        written = std::to_chars(text, text + sizeof text, static_cast<double>(number));
    return std::string(text, written.ptr);
}
} // namespace

// Whether the scene, the viewer or --texture feeds the active uniform.
bool fedElsewhere(const std::string& activeName, const Options& options)
{
    const std::string base = activeName.substr(0, activeName.find('['));
    if (activeName.rfind("gl_", 0) == 0)
        return true;
    for (const char* name : VIEWER_UNIFORMS) {
        if (base == name)
            return true;
    }
    for (const NamedValue& texture : options.textures) {
        if (texture.name == base || texture.name == activeName)
            return true;
    }
    for (const NamedValue& setting : options.uniforms) {
        if ((setting.name == base || setting.name == activeName) && isQuantityReference(setting.value))
            return true;
    }
    return conventionUniform(activeName).has_value();
}

// The values for a program's active uniforms, kept from previous where name and type agree.
std::vector<LiveValue> liveValuesFor(const std::vector<ActiveUniform>& active,
                                     const std::vector<LiveValue>& previous, const Options& options,
                                     const std::vector<UniformAnnotation>& annotations,
                                     const ProgramValue& programValue)
{
    std::vector<LiveValue> values;
    for (const ActiveUniform& uniform : active) {
        const UniformType* type = findUniformType(uniform.type);
        if (type == nullptr || type->kind == UniformKind::Sampler || fedElsewhere(uniform.name, options))
            continue;
        const std::string base = uniform.name.substr(0, uniform.name.find('['));
        const auto annotation = std::find_if(annotations.begin(), annotations.end(),
                                             [&](const UniformAnnotation& a) { return a.name == base; });
        for (GLint element = 0; element < uniform.size; ++element) {
            LiveValue live;
            live.name = elementName(uniform, element);
            live.type = type;
            const std::string arrayFirst = element == 0 ? base + "[0]" : live.name;
            const auto kept = std::find_if(previous.begin(), previous.end(), [&](const LiveValue& old) {
                return old.name == live.name && old.type == type;
            });
            if (kept != previous.end()) {
                values.push_back(*kept);
                continue;
            }
            const bool annotated = annotation != annotations.end();
            if (!settingValue(live.name, arrayFirst, *type, options, live.value)
                && !(annotated && annotationValue(*annotation, *type, live.value)))
                live.value = programValue(live.name, *type);
            if (live.value.floats.size() + live.value.integers.size() != static_cast<std::size_t>(type->components))
                live.value = zeroValue(*type);
            if (annotated && annotation->hasRange) {
                live.minimum = annotation->minimum;
                live.maximum = annotation->maximum;
            } else {
                rangeAround(firstNumber(live.value), live.minimum, live.maximum);
            }
            live.colour = annotated && isColorAnnotation(annotation->type);
            values.push_back(live);
        }
    }
    return values;
}

// The value as the option that gives it again.
std::string uniformOption(const LiveValue& value)
{
    std::string text = "--uniform " + value.name + "=";
    const bool floats = !value.value.floats.empty();
    const std::size_t count = floats ? value.value.floats.size() : value.value.integers.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            text += ",";
        text += floats ? floatText(value.value.floats[i]) : std::to_string(value.value.integers[i]);
    }
    return text;
}
