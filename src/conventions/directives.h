// The VS Code Shader Toy extension's directives, read from a source and replaced by lines the GL
// takes (a uniform declaration, or an empty line), so that the source's line numbers stay:
// #iChannelN "file://path" or "path", #iChannelN::WrapMode / ::Filter / ::MinFilter /
// ::MagFilter / ::Type, and #iUniform annotations. Other #i... directives are stripped.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

// How a channel's image is wrapped and filtered.
enum class ChannelWrap {
    Repeat,
    Clamp,
    Mirror,
};
enum class ChannelFilter {
    Linear,
    Nearest,
    Mipmap,
};

// One channel as its directives set it.
struct ChannelSetting {
    std::string path; // resolved against the source's folder; empty: no image given
    bool cubeMap = false;
    ChannelWrap wrap = ChannelWrap::Repeat;
    ChannelFilter filter = ChannelFilter::Mipmap;
    int line = 0; // the line of its image directive
};

// The type an #iUniform declares.
enum class AnnotationType {
    Float,
    Int,
    Bool,
    Vec2,
    Vec3,
    Vec4,
    Color3,
    Color4,
};

// One #iUniform: its type, name, default, range and step (as given; hasRange false when none or
// when the range was refused).
struct UniformAnnotation {
    AnnotationType type = AnnotationType::Float;
    std::string name;
    std::vector<double> value; // one number per component; bool as 0 or 1
    bool hasRange = false;
    double minimum = 0.0;
    double maximum = 0.0;
    bool hasStep = false;
    double step = 0.0;
    int line = 0;
};

// The GLSL type an annotation type declares ("vec3" for color3).
const char* annotationGlslType(AnnotationType type);
// Whether the annotation is a colour (color3, color4), for a colour picker.
bool isColorAnnotation(AnnotationType type);

// The outcome of reading a source's directives.
struct DirectiveReading {
    std::string source; // the source with every directive line replaced, as many lines as before
    std::array<ChannelSetting, 4> channels;
    std::vector<UniformAnnotation> uniforms;
    // One line each, "file:line: ..." : malformed directives, refused web addresses, stripped
    // unknown directives, refused ranges and duplicate names.
    std::vector<std::string> problems;
};

// The channel a sampler name is, 0 to 3 for "iChannel0" to "iChannel3"; -1 for any other name.
int channelIndex(std::string_view name);

// Whether the path is a cube map's base rather than an image: no file at the path itself, and
// the first face "<path>_front.png" beside it.
bool isCubeMapBase(const std::string& path);

// Reads the directives of a source read from the file at path (its folder resolves the channels'
// paths); ES sources get their uniforms declared with a precision.
DirectiveReading readDirectives(const std::string& source, const std::string& path, bool esPrecision);
