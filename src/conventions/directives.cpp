// The VS Code Shader Toy extension's directives read and replaced line for line.
#include "conventions/directives.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <system_error>
#include <string_view>
#include <utility>

namespace {
// Reads a shader's text line by line and replaces its directive lines: a line that starts with
// `#i` and an upper-case letter is a directive, while `#include`, `#if` and other lines pass
// through unchanged. `#iChannelN` lines set channel 0 to 3's image or sampling, and `#iUniform`
// lines record an annotated uniform and become its GLSL declaration. Any other directive is
// reported as a problem and blanked. A fresh Reader is built for each line over the
// DirectiveReader's shared reading and declared-name set, so channels, uniforms, problems and
// duplicate names build up across every line handed to one reader. readDirectives walks one file;
// assembleWithDirectives walks an assembled text by its line map.
constexpr std::size_t CHANNEL_COUNT = 4;

// Each `#iUniform` type word, the enum it records, the GLSL type it declares and its component
// count. color3 and color4 declare vec3 and vec4, so only the annotation type tells a colour
// apart.
const struct {
    const char* name;
    AnnotationType type;
    const char* glslType;
    int components;
} ANNOTATION_TYPES[] = {
    {"float", AnnotationType::Float, "float", 1}, {"int", AnnotationType::Int, "int", 1},
    {"bool", AnnotationType::Bool, "bool", 1},    {"vec2", AnnotationType::Vec2, "vec2", 2},
    {"vec3", AnnotationType::Vec3, "vec3", 3},    {"vec4", AnnotationType::Vec4, "vec4", 4},
    {"color3", AnnotationType::Color3, "vec3", 3}, {"color4", AnnotationType::Color4, "vec4", 4},
};

// Words accepted after `::WrapMode`; they are matched exactly, case included.
const struct {
    const char* word;
    ChannelWrap value;
} WRAP_WORDS[] = {{"Repeat", ChannelWrap::Repeat}, {"Clamp", ChannelWrap::Clamp}, {"Mirror", ChannelWrap::Mirror}};

// Every GL mipmap min-filter name collapses to Mipmap. Filter, MinFilter and MagFilter all write
// this one field.
const struct {
    const char* word;
    ChannelFilter value;
} FILTER_WORDS[] = {
    {"Linear", ChannelFilter::Linear}, {"Nearest", ChannelFilter::Nearest}, {"Mipmap", ChannelFilter::Mipmap},
    {"NearestMipMapNearest", ChannelFilter::Mipmap}, {"LinearMipMapNearest", ChannelFilter::Mipmap},
    {"NearestMipMapLinear", ChannelFilter::Mipmap}, {"LinearMipMapLinear", ChannelFilter::Mipmap},
};

// The parts of a directive line's text, read left to right.
class Cursor {
public:
    // Holds a view, so the line must outlive the cursor.
    explicit Cursor(std::string_view line) : text(line) {}

    // Each reading method calls this first, so tokens may be split by any whitespace, including a
    // trailing '\r'.
    void skipSpaces()
    {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
    }
    bool atEnd()
    {
        skipSpaces();
        return at >= text.size();
    }
    // On a mismatch, only the skipped spaces are consumed.
    bool take(char c)
    {
        skipSpaces();
        if (at < text.size() && text[at] == c) {
            ++at;
            return true;
        }
        return false;
    }
    // Takes letters, digits and underscores. It returns an empty string when the next character is
    // none of these, e.g. at '"' or ':'.
    std::string word()
    {
        skipSpaces();
        const std::size_t start = at;
        while (at < text.size() && (std::isalnum(static_cast<unsigned char>(text[at])) || text[at] == '_'))
            ++at;
        return std::string(text.substr(start, at - start));
    }
    // Copies the rest because strtod needs a NUL-terminated string. "-2.5}" yields -2.5 and leaves
    // the cursor at '}'.
    std::optional<double> number()
    {
        skipSpaces();
        const std::string rest(text.substr(at));
        char* end = nullptr;
        const double value = std::strtod(rest.c_str(), &end);
        if (end == rest.c_str())
            return std::nullopt;
        at += static_cast<std::size_t>(end - rest.c_str());
        return value;
    }
    // There are no escapes: the value ends at the next double quote. An unclosed quote gives
    // nothing.
    std::optional<std::string> quoted()
    {
        if (!take('"'))
            return std::nullopt;
        const std::size_t close = text.find('"', at);
        if (close == std::string_view::npos)
            return std::nullopt;
        std::string value(text.substr(at, close - at));
        at = close + 1;
        return value;
    }

private:
    std::string_view text;
    std::size_t at = 0;
};

// Built anew for each line by DirectiveReader::replaceLine; everything it fills lives in the
// owner's reading and name set.
class Reader {
public:
    Reader(const std::string& sourcePath, bool precise, DirectiveReading& into, std::set<std::string>& declared)
        : path(sourcePath), esPrecision(precise), reading(into), names(declared)
    {
    }

    // The line that replaces a directive line; nothing when the line holds no directive.
    std::optional<std::string> replace(std::string_view line, int number)
    {
        // Set before any problem() call so each problem carries this line.
        lineNumber = number;
        Cursor cursor(line);
        if (!cursor.take('#'))
            return std::nullopt;
        const std::string name = cursor.word();
        // "#ifdef" gives "ifdef", whose second letter is lower case, so it is no directive and is
        // left as written.
        if (name.size() < 2 || name[0] != 'i' || !std::isupper(static_cast<unsigned char>(name[1])))
            return std::nullopt;
        // Also catches "iChannel12" or "iChannelX", which channel() reports.
        if (name.starts_with("iChannel"))
            channel(name, cursor);
        else if (name == "iUniform")
            return uniform(cursor);
        else
            problem("unknown directive #" + name + " ignored");
        // The directive line becomes blank rather than vanishing, so later lines keep their
        // numbers.
        return std::string();
    }

private:
    const std::string& path;
    bool esPrecision;
    DirectiveReading& reading;
    std::set<std::string>& names;
    int lineNumber = 0;

    void problem(const std::string& message)
    {
        reading.problems.push_back({path, lineNumber, message});
    }

    void channel(const std::string& name, Cursor& cursor)
    {
        const std::string digits = name.substr(std::string_view("iChannel").size());
        // Exactly one digit from 0 to 3.
        if (digits.size() != 1 || digits[0] < '0' || digits[0] >= '0' + static_cast<int>(CHANNEL_COUNT)) {
            problem("#" + name + ": channels are iChannel0 to iChannel3");
            return;
        }
        ChannelSetting& setting = reading.channels[static_cast<std::size_t>(digits[0] - '0')];
        std::string key;
        // A single ':', or "::" without a key word, is malformed.
        if (cursor.take(':')) {
            if (!cursor.take(':') || (key = cursor.word()).empty()) {
                problem("malformed #" + name + " directive");
                return;
            }
        }
        const std::optional<std::string> value = cursor.quoted();
        // The value must be quoted, and nothing may follow it.
        if (!value || !cursor.atEnd()) {
            problem("malformed #" + name + (key.empty() ? "" : "::" + key) + " directive: expected a quoted value");
            return;
        }
        if (key.empty())
            image(name, *value, setting);
        else if (key == "WrapMode")
            sampling(name, key, *value, WRAP_WORDS, setting.wrap);
        else if (key == "Filter" || key == "MinFilter" || key == "MagFilter")
            sampling(name, key, *value, FILTER_WORDS, setting.filter);
        else if (key == "Type") {
            // Any other word leaves cubeMap as it was.
            if (*value == "CubeMap" || *value == "Texture")
                setting.cubeMap = *value == "CubeMap";
            else
                problem("#" + name + "::Type \"" + *value + "\": expected \"CubeMap\" or \"Texture\"");
        } else
            problem("unknown setting #" + name + "::" + key + " ignored");
    }

    template <typename Words, typename Field>
    void sampling(const std::string& name, const std::string& key, const std::string& value,
                  const Words& words, Field& field)
    {
        // Takes the first row whose word equals the value. With no match, the field keeps its
        // earlier setting.
        for (const auto& word : words) {
            if (value == word.word) {
                field = word.value;
                return;
            }
        }
        problem("#" + name + "::" + key + " \"" + value + "\" is not known");
    }

    void image(const std::string& name, const std::string& value, ChannelSetting& setting)
    {
        std::string target = value;
        const std::size_t scheme = target.find("://");
        if (scheme != std::string::npos && target.substr(0, scheme) != "file") {
            problem("#" + name + " \"" + value + "\": web addresses are not loaded (no network)");
            return;
        }
        if (scheme != std::string::npos)
            target = target.substr(scheme + 3);
        if (target.empty() || target == "self") {
            problem("#" + name + " \"" + value + "\": only image files can be channels");
            return;
        }
        const std::filesystem::path file(target);
        setting.path = file.is_absolute() ? target : (std::filesystem::path(path).parent_path() / file).string();
        setting.file = path;
        setting.line = lineNumber;
    }

    std::string uniform(Cursor& cursor)
    {
        const std::string typeName = cursor.word();
        const auto* type = std::find_if(std::begin(ANNOTATION_TYPES), std::end(ANNOTATION_TYPES),
                                        [&](const auto& row) { return typeName == row.name; });
        if (type == std::end(ANNOTATION_TYPES)) {
            problem("#iUniform: unknown type '" + typeName + "'");
            // An unknown type, a missing name or a duplicate name returns an empty line: nothing
            // is declared and no annotation is kept.
            return {};
        }
        UniformAnnotation annotation;
        annotation.type = type->type;
        annotation.name = cursor.word();
        annotation.line = lineNumber;
        // Zeros per component, so a uniform without "= VALUE" defaults to 0.
        annotation.value.assign(static_cast<std::size_t>(type->components), 0.0);
        if (annotation.name.empty() || std::isdigit(static_cast<unsigned char>(annotation.name[0]))) {
            problem("#iUniform: a " + typeName + " needs a name");
            return {};
        }
        // The name set spans the whole reader, so a second declaration is refused even when its
        // type differs.
        if (!names.insert(annotation.name).second) {
            problem("#iUniform: " + annotation.name + " is declared twice");
            return {};
        }
        // A malformed tail still keeps the annotation, with whatever of it was read, and still
        // declares the uniform. Only a well-formed one has its range checked.
        if (!readRest(cursor, *type, annotation))
            problem("malformed #iUniform " + annotation.name
                    + ": expected TYPE NAME = VALUE in {MIN, MAX} step STEP");
        else
            checkRange(annotation);
        reading.uniforms.push_back(annotation);
        // bool takes no GLSL ES precision qualifier. "#iUniform color3 tint" with esPrecision
        // gives "uniform highp vec3 tint;".
        const bool precise = esPrecision && annotation.type != AnnotationType::Bool;
        return std::string("uniform ") + (precise ? "highp " : "") + type->glslType + " " + annotation.name + ";";
    }

    template <typename TypeRow>
    bool readRest(Cursor& cursor, const TypeRow& type, UniformAnnotation& annotation)
    {
        // The grammar, in fixed order, is an optional "= VALUE", an optional "in {MIN, MAX}" and
        // an optional "step STEP", with nothing after. "step" before "in" fails.
        if (cursor.take('=') && !readValue(cursor, type, annotation))
            return false;
        if (cursor.atEnd())
            return true;
        std::string word = cursor.word();
        if (word == "in") {
            // Each part is read only if the one before it succeeded.
            const auto minimum = cursor.take('{') ? cursor.number() : std::nullopt;
            const auto maximum = minimum && cursor.take(',') ? cursor.number() : std::nullopt;
            if (!maximum || !cursor.take('}'))
                return false;
            annotation.hasRange = true;
            annotation.minimum = *minimum;
            annotation.maximum = *maximum;
            word = cursor.word();
        }
        if (word == "step") {
            const auto step = cursor.number();
            if (!step)
                return false;
            annotation.hasStep = true;
            annotation.step = *step;
            word.clear();
        }
        // A word that is neither "in" nor "step", or a leftover symbol, fails here.
        return word.empty() && cursor.atEnd();
    }

    template <typename TypeRow>
    bool readValue(Cursor& cursor, const TypeRow& type, UniformAnnotation& annotation)
    {
        if (type.type == AnnotationType::Bool) {
            const std::string word = cursor.word();
            if (word != "true" && word != "false")
                return false;
            annotation.value = {word == "true" ? 1.0 : 0.0};
            return true;
        }
        // Int uniforms take any number too; nothing is rounded here.
        if (type.components == 1) {
            const auto value = cursor.number();
            if (value)
                annotation.value = {*value};
            return value.has_value();
        }
        // A vector: TYPE(x, y, ...), with the annotation's or the GLSL type's name; one number
        // fills every component.
        const std::string constructor = cursor.word();
        if ((constructor != type.name && constructor != type.glslType) || !cursor.take('('))
            return false;
        std::vector<double> numbers;
        do {
            const auto value = cursor.number();
            if (!value)
                return false;
            numbers.push_back(*value);
        } while (cursor.take(','));
        if (!cursor.take(')'))
            return false;
        // "vec3(0.5)" gives {0.5, 0.5, 0.5}. Two numbers for a vec3 fail.
        if (numbers.size() == 1)
            numbers.assign(static_cast<std::size_t>(type.components), numbers[0]);
        if (numbers.size() != static_cast<std::size_t>(type.components))
            return false;
        annotation.value = numbers;
        return true;
    }

    void checkRange(UniformAnnotation& annotation)
    {
        if (!annotation.hasRange)
            return;
        // An inverted range is dropped entirely. A default outside a valid range is only reported,
        // and the range stays.
        if (annotation.minimum > annotation.maximum) {
            problem("#iUniform " + annotation.name + ": its minimum exceeds its maximum");
            annotation.hasRange = false;
            return;
        }
        for (double component : annotation.value) {
            if (component < annotation.minimum || component > annotation.maximum) {
                problem("#iUniform " + annotation.name + ": its default lies outside its range");
                return;
            }
        }
    }
};
} // namespace

const char* annotationGlslType(AnnotationType type)
{
    for (const auto& row : ANNOTATION_TYPES) {
        if (row.type == type)
            return row.glslType;
    }
    // An empty string for a type that is not in the table.
    return "";
}

bool isColorAnnotation(AnnotationType type)
{
    return type == AnnotationType::Color3 || type == AnnotationType::Color4;
}

// "iChannel3" gives 3; "iChannel4" and "iChannel10" give -1.
int channelIndex(std::string_view name)
{
    constexpr std::string_view prefix = "iChannel";
    if (name.size() != prefix.size() + 1 || !name.starts_with(prefix))
        return -1;
    const char digit = name.back();
    return digit >= '0' && digit < '0' + static_cast<int>(CHANNEL_COUNT) ? digit - '0' : -1;
}

bool isCubeMapBase(const std::string& path)
{
    std::error_code error;
    // True when the base path itself does not exist but "<base>_front.png" is a regular file.
    // Filesystem errors count as not found.
    return !std::filesystem::exists(path, error) && std::filesystem::is_regular_file(path + "_front.png", error);
}

std::string problemLine(const DirectiveProblem& problem)
{
    return problem.file + ":" + std::to_string(problem.line) + ": " + problem.message;
}

// Splits only at '\n' and puts each '\n' back, so the result has exactly as many lines as the
// source. A final piece without a newline stays without one.
DirectiveReading readDirectives(const std::string& source, const std::string& path, bool esPrecision)
{
    DirectiveReader reader(esPrecision);
    std::string replaced;
    std::size_t start = 0;
    // Lines are numbered from 1.
    int number = 1;
    for (;;) {
        const std::size_t end = source.find('\n', start);
        const std::string_view line = std::string_view(source).substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::optional<std::string> replacement = reader.replaceLine(line, path, number);
        replaced += replacement ? std::string_view(*replacement) : line;
        if (end == std::string::npos)
            break;
        replaced += '\n';
        start = end + 1;
        ++number;
    }
    DirectiveReading reading = std::move(reader.reading());
    reading.source = std::move(replaced);
    return reading;
}

// A throwaway Reader over this object's reading and name set.
std::optional<std::string> DirectiveReader::replaceLine(std::string_view line, const std::string& path, int number)
{
    return Reader(path, esPrecision_, reading_, names_).replace(line, number);
}

// The assembled text is walked alongside its line origins. Lines the program added itself are
// never read as directives.
DirectedSource assembleWithDirectives(const AssemblyInput& input, bool esPrecision)
{
    DirectedSource result{assembleSource(input), {}};
    DirectiveReader reader(esPrecision);
    AssembledSource& assembled = result.assembled;
    const std::string& text = assembled.text;
    const std::vector<LineOrigin>& origins = assembled.lineMap.lines;

    // The text is copied only when it holds a directive; each directive line's replacement is
    // kept by its origin, for the same line pasted again.
    std::map<std::pair<int, int>, std::string> replacements;
    std::string replaced;
    std::size_t copied = 0;
    std::size_t start = 0;
    // Stops when either the origins or the text run out.
    for (std::size_t index = 0; index < origins.size() && start <= text.size(); ++index) {
        const std::size_t newline = text.find('\n', start);
        const std::size_t end = newline == std::string::npos ? text.size() : newline;
        const std::string_view line = std::string_view(text).substr(start, end - start);
        const LineOrigin& origin = origins[index];
        const std::size_t first = line.find_first_not_of(" \t\r\v\f");
        // Only lines whose first non-blank character is '#' are handed to the reader.
        if (origin.file != LineOrigin::ADDED_BY_PROGRAM && first != std::string_view::npos && line[first] == '#') {
            const std::pair<int, int> key{origin.file, origin.line};
            auto known = replacements.find(key);
            // The same file line pasted again reuses its first replacement without being re-read.
            // This avoids repeated problems and a "declared twice" for the same `#iUniform`.
            // Non-directive lines are not cached.
            if (known == replacements.end()) {
                const std::string& path = assembled.lineMap.files[static_cast<std::size_t>(origin.file)];
                if (std::optional<std::string> replacement = reader.replaceLine(line, path, origin.line))
                    known = replacements.emplace(key, std::move(*replacement)).first;
            }
            if (known != replacements.end()) {
                // Copies the untouched text since the last replacement, then the replacement
                // itself. The line's newline is copied with the next span.
                replaced.append(text, copied, start - copied);
                replaced += known->second;
                copied = end;
            }
        }
        start = end + 1;
    }
    // With no directive found, the assembled text is left as it was and never copied.
    if (!replacements.empty()) {
        replaced.append(text, copied, std::string::npos);
        // A text handed over as the file stood stays marked so: its lines are still the file's.
        assembled.text = std::move(replaced);
    }
    result.directives = std::move(reader.reading());
    return result;
}
