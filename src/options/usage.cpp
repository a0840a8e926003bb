// The texts that follow from the option table: the renderer's usage and the manual pages' options.
#include "options/options.h"

#include <algorithm>

namespace {
// The column at which the usage's option texts start.
constexpr std::size_t USAGE_TEXT_COLUMN = 34;

// Text as groff shows it literally: a backslash doubled, every dash a minus sign, and a leading
// dot or quote kept from starting a request.
std::string groffText(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\''))
        out.insert(0, "\\&");
    return out;
}

// A help line as a sentence: a capital first letter and a full stop.
std::string sentence(const std::string& line)
{
    std::string text = line;
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text + ".";
}
} // namespace

namespace {
// The positional arguments both programs take, and their defaults.
constexpr const char* POSITIONAL_LINES =
    "  shader      reads shaders/<shader>.vs and shaders/<shader>.fs (toon), or a shader file\n"
    "              (.frag .fs .fsh .vert .vs .vsh, or .glsl with main or mainImage) and its partner\n"
    "  2d_texture  the image for Tex2D (textures/crate.jpg)\n"
    "  cube_map    base path of the six cube-map faces for TexCube (textures/uffizi)\n";

// A name with its value's form, as the usage lists it.
std::string withValueForm(const char* name, const char* valueForm)
{
    return valueForm == nullptr ? std::string(name) : std::string(name) + " " + valueForm;
}

// The program's options from the table, one a line, their texts in one column.
std::string optionLines(unsigned program)
{
    std::string lines = "Options:\n";
    for (const OptionRule& rule : optionRules()) {
        if ((rule.programs & program) == 0)
            continue;
        std::string left = "  " + withValueForm(rule.name, rule.valueForm);
        left.resize(std::max(left.size() + 1, USAGE_TEXT_COLUMN), ' ');
        lines += left + rule.helpLine + "\n";
    }
    return lines;
}
} // namespace

// The renderer's usage, one option a line, for --help and after a refused command line.
std::string renderUsage(const std::string& programName)
{
    return "Usage: " + programName + " [options] [shader] [2d_texture] [cube_map]\n"
        "       " + programName + " --check [options] PAIR...\n"
        "Renders the viewer's frames to a PNG, a PNG sequence or a video, or checks that shader pairs build.\n"
        + POSITIONAL_LINES + optionLines(RENDERER)
        + "Exit status: 0 when every pair was read, compiled and linked and everything asked for\n"
          "was written; 1 otherwise; 2 for a malformed command line.\n";
}

// The viewer's usage, one option a line, for --help.
std::string viewerUsage(const std::string& programName)
{
    std::string glut;
    for (const GlutOption& option : glutOptions())
        glut += (glut.empty() ? "" : ", ") + withValueForm(option.name, option.valueForm);
    return "Usage: " + programName + " [GLUT options] [options] [shader] [2d_texture] [cube_map]\n"
        "Shows a shader pair on a teapot, a cube, a sphere or a model, under a camera and a light\n"
        "that the mouse turns; F5 rebuilds the pair. The keys are listed when it starts.\n"
        + POSITIONAL_LINES + optionLines(VIEWER)
        + "GLUT's own options: " + glut + ".\n"
          "Exit status: 0 when quit with a key; 1 when no display opens; 2 for an unknown option.\n";
}

// The OPTIONS entries of a program's manual page, in groff: a tagged paragraph per option.
std::string manualOptions(unsigned program)
{
    std::string page;
    for (const OptionRule& rule : optionRules()) {
        if ((rule.programs & program) == 0)
            continue;
        page += ".TP\n";
        if (rule.valueForm != nullptr)
            page += ".BI " + groffText(rule.name) + " \" " + groffText(rule.valueForm) + "\"\n";
        else
            page += ".B " + groffText(rule.name) + "\n";
        page += groffText(sentence(rule.helpLine)) + "\n";
        if (rule.manualText != nullptr)
            page += groffText(rule.manualText) + "\n";
    }
    return page;
}
