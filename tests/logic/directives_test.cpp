// The VS Code Shader Toy extension's directives: what they set, what they are replaced with (line
// for line), and the file:line problems of malformed ones.
#include "conventions/directives.h"
#include "scratch_files.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {
using Lines = std::vector<std::string>;

// The reading's problems as the report writes them.
Lines problemLines(const DirectiveReading& reading)
{
    // Keeps the problems in the order the reading recorded them, so an equality check tests their
    // order as well as their text, and Lines{} means no problem at all.
    Lines lines;
    for (const DirectiveProblem& problem : reading.problems)
        lines.push_back(problemLine(problem));
    return lines;
}

std::size_t lineCount(const std::string& text)
{
    // Counts the newlines and adds one, so a last line without a newline still counts: "void
    // f();\n\nvoid main() {}" holds two '\n' and gives 3, and an empty text gives 1.
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

TEST(Directives, ChannelsAndUniformsAreReadAndTheirLinesReplaced)
{
    // Fourteen lines: six channel settings, six uniforms, one ordinary preprocessor line, and code
    // without a final newline.
    const std::string source =
        "#iChannel0 \"file://textures/noise.png\"\n"
        "#iChannel1 \"/abs/sky_{}.jpg\"\n"
        "#iChannel1::Type \"CubeMap\"\n"
        "#iChannel0::WrapMode \"Clamp\"\n"
        "#iChannel0::MinFilter \"NearestMipMapNearest\"\n"
        "#iChannel0::MagFilter \"Nearest\"\n"
        "#iUniform float speed = 1.0 in {0.0, 5.0} step 0.2\n"
        "#iUniform color3 tint = color3(1.0, 0.5, 0.0)\n"
        "#iUniform vec2 offset = vec2(0.25)\n"
        "#iUniform int count = 3 in { 0, 10 }\n"
        "#iUniform bool enabled = true\n"
        "#iUniform vec4 bare\n"
        "#ifdef GL_ES\n"
        "void mainImage(out vec4 c, in vec2 p) { c = vec4(speed); }";
    // With the last argument false, no precision is written; compare EsSourcesGetPreciseUniforms,
    // where true adds highp to a float.
    const DirectiveReading reading = readDirectives(source, "demo/sea.glsl", false);
    EXPECT_EQ(problemLines(reading), Lines{});
    // Each channel line becomes an empty line and each #iUniform becomes one declaration, so the
    // text keeps its fourteen lines and a compiler's line numbers still match the file; color3 is
    // declared as vec3.
    EXPECT_EQ(reading.source,
              "\n\n\n\n\n\n"
              "uniform float speed;\nuniform vec3 tint;\nuniform vec2 offset;\nuniform int count;\n"
              "uniform bool enabled;\nuniform vec4 bare;\n"
              "#ifdef GL_ES\nvoid mainImage(out vec4 c, in vec2 p) { c = vec4(speed); }");

    EXPECT_EQ(reading.channels[0].path, "demo/textures/noise.png");
    // Lines count from 1, as in the problem reports.
    EXPECT_EQ(reading.channels[0].line, 1);
    EXPECT_EQ(reading.channels[0].wrap, ChannelWrap::Clamp);
    EXPECT_EQ(reading.channels[0].filter, ChannelFilter::Nearest);
    EXPECT_FALSE(reading.channels[0].cubeMap);
    // An absolute path stays as written, its {} included.
    EXPECT_EQ(reading.channels[1].path, "/abs/sky_{}.jpg");
    EXPECT_TRUE(reading.channels[1].cubeMap);
    // A channel that no line names keeps an empty path.
    EXPECT_EQ(reading.channels[2].path, "");

    // Uniforms keep the order of their lines, so index 0 is speed and index 5 is bare.
    ASSERT_EQ(reading.uniforms.size(), 6u);
    const UniformAnnotation& speed = reading.uniforms[0];
    EXPECT_EQ(speed.name, "speed");
    EXPECT_EQ(speed.value, std::vector<double>{1.0});
    EXPECT_TRUE(speed.hasRange);
    EXPECT_EQ(speed.minimum, 0.0);
    EXPECT_EQ(speed.maximum, 5.0);
    EXPECT_TRUE(speed.hasStep);
    EXPECT_EQ(speed.step, 0.2);
    EXPECT_EQ(speed.line, 7);
    EXPECT_TRUE(isColorAnnotation(reading.uniforms[1].type));
    EXPECT_EQ(reading.uniforms[1].value, (std::vector<double>{1.0, 0.5, 0.0}));
    EXPECT_EQ(reading.uniforms[2].value, (std::vector<double>{0.25, 0.25}));
    EXPECT_EQ(reading.uniforms[3].value, std::vector<double>{3.0});
    // The bool's true is stored as 1.0.
    EXPECT_EQ(reading.uniforms[4].value, std::vector<double>{1.0});
    // A uniform without a value gets one zero per component, here four for a vec4, and no range.
    EXPECT_EQ(reading.uniforms[5].value, (std::vector<double>{0, 0, 0, 0}));
    EXPECT_FALSE(reading.uniforms[5].hasRange);
}

TEST(Directives, EsSourcesGetPreciseUniforms)
{
    // The float gains highp and the bool gets no precision.
    const DirectiveReading reading = readDirectives("#iUniform float a = 1.0\n#iUniform bool b = false", "s.frag", true);
    EXPECT_EQ(reading.source, "uniform highp float a;\nuniform bool b;");
}

// A bad directive line, the problem it must give, and whether a uniform is still declared.
struct BadCase {
    const char* line;
    const char* problem;
    // The text the bad line becomes: empty where the line declares nothing, a declaration where
    // the type and name could be read.
    const char* replacement;
};

TEST(Directives, BadLinesAreNamedByFileAndLine)
{
    // Only range and shape problems still declare the uniform; an unknown type, a missing name and
    // every channel problem leave an empty line.
    const BadCase cases[] = {
        {"#iChannel0 \"https://example.org/a.png\"",
         "x/s.glsl:2: #iChannel0 \"https://example.org/a.png\": web addresses are not loaded (no network)", ""},
        {"#iChannel4 \"a.png\"", "x/s.glsl:2: #iChannel4: channels are iChannel0 to iChannel3", ""},
        {"#iChannel0 a.png", "x/s.glsl:2: malformed #iChannel0 directive: expected a quoted value", ""},
        {"#iChannel0 \"a.png", "x/s.glsl:2: malformed #iChannel0 directive: expected a quoted value", ""},
        {"#iChannel0 \"self\"", "x/s.glsl:2: #iChannel0 \"self\": only image files can be channels", ""},
        {"#iChannel0::WrapMode \"Wrap\"", "x/s.glsl:2: #iChannel0::WrapMode \"Wrap\" is not known", ""},
        {"#iChannel0::Colour \"Red\"", "x/s.glsl:2: unknown setting #iChannel0::Colour ignored", ""},
        {"#iKeyboard", "x/s.glsl:2: unknown directive #iKeyboard ignored", ""},
        {"#iUniform double d = 1.0", "x/s.glsl:2: #iUniform: unknown type 'double'", ""},
        {"#iUniform float", "x/s.glsl:2: #iUniform: a float needs a name", ""},
        {"#iUniform float f = 2.0 in {5.0, 1.0}", "x/s.glsl:2: #iUniform f: its minimum exceeds its maximum",
         "uniform float f;"},
        {"#iUniform float f = 9.0 in {0.0, 5.0}", "x/s.glsl:2: #iUniform f: its default lies outside its range",
         "uniform float f;"},
        {"#iUniform vec3 v = vec3(1.0, 2.0)",
         "x/s.glsl:2: malformed #iUniform v: expected TYPE NAME = VALUE in {MIN, MAX} step STEP", "uniform vec3 v;"},
        {"#iUniform float f = 1.0 in {0.0, 5.0} stride 2",
         "x/s.glsl:2: malformed #iUniform f: expected TYPE NAME = VALUE in {MIN, MAX} step STEP", "uniform float f;"},
        {"#iUniform bool b = 1", "x/s.glsl:2: malformed #iUniform b: expected TYPE NAME = VALUE in {MIN, MAX} step STEP",
         "uniform bool b;"},
    };
    for (const BadCase& entry : cases) {
        SCOPED_TRACE(entry.line);
        const std::string source = std::string("void f();\n") + entry.line + "\nvoid main() {}";
        const DirectiveReading reading = readDirectives(source, "x/s.glsl", false);
        EXPECT_EQ(problemLines(reading), Lines{entry.problem});
        EXPECT_EQ(reading.source, std::string("void f();\n") + entry.replacement + "\nvoid main() {}");
        // The result is always three lines, so a rejected directive never shifts the lines below
        // it.
        EXPECT_EQ(lineCount(reading.source), 3u);
    }
}

TEST(Directives, ASecondDeclarationOfANameIsDropped)
{
    const DirectiveReading reading =
        readDirectives("#iUniform float f = 1.0\n#iUniform int f = 2\n#iUniform float g", "s.glsl", false);
    EXPECT_EQ(problemLines(reading), Lines{"s.glsl:2: #iUniform: f is declared twice"});
    // The dropped second f leaves an empty line; g is still declared.
    EXPECT_EQ(reading.source, "uniform float f;\n\nuniform float g;");
    ASSERT_EQ(reading.uniforms.size(), 2u);
    // The first declaration wins, with its value of 1.0.
    EXPECT_EQ(reading.uniforms[0].value, std::vector<double>{1.0});
}

TEST(Directives, OrdinaryPreprocessorLinesAreKept)
{
    // "#ifdef iTime" begins with "#i" but is kept as it stands; only the last line, indented and
    // with a space after '#', is read as a directive.
    const std::string source = "#include \"lib.glsl\"\n#if 1\n#ifdef iTime\n#endif\n#endif\n  # iChannel0 \"a.png\"";
    const DirectiveReading reading = readDirectives(source, "s.glsl", false);
    // A directive may have spaces after '#', as the preprocessor allows.
    EXPECT_EQ(reading.source, "#include \"lib.glsl\"\n#if 1\n#ifdef iTime\n#endif\n#endif\n");
    // The shader "s.glsl" has no folder, so the path stays "a.png".
    EXPECT_EQ(reading.channels[0].path, "a.png");
}

// A stage's directives are read in the files it includes too, in the order the lines are pasted,
// each problem at its own file and line; the assembled text keeps its lines, so that its line map
// stands. A guarded file included twice declares its uniform in both copies (the preprocessor
// keeps one) and is read once; a file that says #pragma once is pasted once.
TEST(Directives, IncludedFilesAreReadWhereTheyArePasted)
{
    const ScratchWorkingFolder scratch("tesmorel-directives");
    // The includes name files relative to the including file's folder, so "lib/knobs.glsl" is read
    // from shaders/lib.
    writeFixtureFiles({
        {"shaders/a.fs", "#include \"lib/knobs.glsl\"\n#include \"lib/knobs.glsl\"\n#include \"lib/once.glsl\"\n"
                         "#include \"lib/once.glsl\"\n#iUniform float gain = 0.5\n#iChannel1 \"sky.png\"\nvoid main() {}\n"},
        {"shaders/lib/knobs.glsl", "#ifndef KNOBS\n#define KNOBS\n#iUniform float gain = 1.0 in {0.0, 2.0}\n"
                                   "#iChannel0 \"file://noise.png\"\n#iUniform float level = 3.0 in {0.0, 1.0}\n"
                                   "float boosted(float x) { return x * gain; }\n#endif\n"},
        {"shaders/lib/once.glsl", "#pragma once\n#iUniform vec2 offset = vec2(0.25)\n"},
    });
    AssemblyInput input;
    input.path = "shaders/a.fs";
    // The bytes repeat the text of shaders/a.fs as written above.
    input.bytes = "#include \"lib/knobs.glsl\"\n#include \"lib/knobs.glsl\"\n#include \"lib/once.glsl\"\n"
                  "#include \"lib/once.glsl\"\n#iUniform float gain = 0.5\n#iChannel1 \"sky.png\"\nvoid main() {}\n";
    const DirectedSource directed = assembleWithDirectives(input, false);
    // The plain assembly is the reference: reading directives must not change the line map or the
    // list of files read.
    const AssembledSource plain = assembleSource(input);
    ASSERT_TRUE(directed.assembled.ok());

    // knobs.glsl's channel line is left empty, and level is still declared despite its
    // out-of-range default.
    const std::string knobs = "#ifndef KNOBS\n#define KNOBS\nuniform float gain;\n\nuniform float level;\n"
                              "float boosted(float x) { return x * gain; }\n#endif\n";
    // Both guarded copies of knobs are pasted, once.glsl appears only once, and a.fs's own gain
    // and channel lines are left empty.
    EXPECT_EQ(directed.assembled.text, knobs + knobs + "#pragma once\nuniform vec2 offset;\n\n\nvoid main() {}\n");
    EXPECT_EQ(directed.assembled.lineMap.files, plain.lineMap.files);
    EXPECT_EQ(directed.assembled.lineMap.lines, plain.lineMap.lines);
    EXPECT_EQ(directed.assembled.filesRead, plain.filesRead);
    // knobs.glsl is reported once, because its second copy is not read again; a.fs's gain comes
    // second, as it is pasted after knobs declared it.
    EXPECT_EQ(problemLines(directed.directives),
              (Lines{"shaders/lib/knobs.glsl:5: #iUniform level: its default lies outside its range",
                     "shaders/a.fs:5: #iUniform: gain is declared twice"}));

    ASSERT_EQ(directed.directives.uniforms.size(), 3u);
    EXPECT_EQ(directed.directives.uniforms[0].name, "gain");
    EXPECT_EQ(directed.directives.uniforms[0].value, std::vector<double>{1.0});
    EXPECT_EQ(directed.directives.uniforms[0].line, 3);
    // Index 1 is level; offset is last, read once.
    EXPECT_EQ(directed.directives.uniforms[2].name, "offset");
    const ChannelSetting& noise = directed.directives.channels[0];
    // The path is joined to the folder of the file that holds the line, and that file is recorded.
    EXPECT_EQ(noise.path, "shaders/lib/noise.png");
    EXPECT_EQ(noise.file, "shaders/lib/knobs.glsl");
    EXPECT_EQ(noise.line, 4);
    // A channel in the main file is joined to the main file's own folder, "shaders/".
    EXPECT_EQ(directed.directives.channels[1].path, "shaders/sky.png");
    EXPECT_EQ(directed.directives.channels[1].file, "shaders/a.fs");
}

// A file that includes nothing is read as before, whether it holds directives or not, and its text
// still counts as the file's own lines.
TEST(Directives, AFileWithoutIncludesIsReadAsItStands)
{
    const std::string plain = "uniform float f;\nvoid main() {}";
    const DirectedSource untouched = assembleWithDirectives({"s.fs", plain, {}, "", "", ""}, false);
    EXPECT_EQ(untouched.assembled.text, plain);
    // With no include, the text counts as the file's own bytes.
    EXPECT_TRUE(untouched.assembled.byteForByte);
    EXPECT_TRUE(untouched.directives.uniforms.empty());

    const std::string annotated = "#iUniform float f = 1.0\n#iUniform float f = 2.0\nvoid main() {}";
    const DirectedSource read = assembleWithDirectives({"s.fs", annotated, {}, "", "", ""}, true);
    // Without includes, the text is exactly what readDirectives gives for the same file name and
    // ES flag.
    EXPECT_EQ(read.assembled.text, readDirectives(annotated, "s.fs", true).source);
    EXPECT_TRUE(read.assembled.byteForByte);
    EXPECT_EQ(problemLines(read.directives), Lines{"s.fs:2: #iUniform: f is declared twice"});
}

} // namespace
