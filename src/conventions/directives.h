// The VS Code Shader Toy extension's directives, read from a source, or from a stage's text with
// its includes pasted, and replaced by lines the GL takes (a uniform declaration, or an empty
// line), so that the source's line numbers stay:
// #iChannelN "file://path" or "path", #iChannelN::WrapMode / ::Filter / ::MinFilter /
// ::MagFilter / ::Type, and #iUniform annotations. Other #i... directives are stripped.
#pragma once

#include "source/assembly.h"

#include <array>
#include <optional>
#include <set>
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
    std::string file; // the file of its image directive (the stage's, or one it includes)
    int line = 0;     // the line of its image directive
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

// One problem with a directive, at the file and line of its directive.
struct DirectiveProblem {
    std::string file;
    int line = 0;
    std::string message;

    bool operator==(const DirectiveProblem&) const = default;
};

// The problem as one line of a report: "file:line: message".
std::string problemLine(const DirectiveProblem& problem);

// The outcome of reading a source's directives.
struct DirectiveReading {
    std::string source; // the source with every directive line replaced, as many lines as before
    std::array<ChannelSetting, 4> channels;
    std::vector<UniformAnnotation> uniforms;
    // Malformed directives, refused web addresses, stripped unknown directives, refused ranges and
    // duplicate names, in the order they were met.
    std::vector<DirectiveProblem> problems;
};

// The channel a sampler name is, 0 to 3 for "iChannel0" to "iChannel3"; -1 for any other name.
int channelIndex(std::string_view name);

// Whether the path is a cube map's base rather than an image: no file at the path itself, and
// the first face "<path>_front.png" beside it.
bool isCubeMapBase(const std::string& path);

// Reads the directives of a source read from the file at path (its folder resolves the channels'
// paths); ES sources get their uniforms declared with a precision.
DirectiveReading readDirectives(const std::string& source, const std::string& path, bool esPrecision);

// Reads the directives of one stage's files into one reading, line after line in the order the
// assembly pastes them: a later channel directive overrides an earlier one, and an #iUniform name
// is declared once over all the files.
class DirectiveReader {
public:
    explicit DirectiveReader(bool esPrecision) : esPrecision_(esPrecision) {}

    // The line that replaces line number of the file at path, when it holds a directive (what it
    // sets joins the reading); nothing when it holds none.
    std::optional<std::string> replaceLine(std::string_view line, const std::string& path, int number);

    DirectiveReading& reading() { return reading_; }

private:
    bool esPrecision_;
    DirectiveReading reading_;
    std::set<std::string> names_;
};

// A stage's source assembled with the directives of its own file and of every file it includes
// read and replaced: the assembly, its text's directive lines replaced line for line (so that its
// line map stands), and the reading of all the files (whose source is left empty).
struct DirectedSource {
    AssembledSource assembled;
    DirectiveReading directives;
};

// Assembles the input as assembleSource does, then reads each directive line of the text in order,
// with the path and line of the file it came from; ES sources get their uniforms declared with a
// precision. A line pasted again (a file included twice, a guard around it) gets the replacement
// it got the first time, its directive read once.
DirectedSource assembleWithDirectives(const AssemblyInput& input, bool esPrecision);
