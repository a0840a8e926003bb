// The command line of both programs, read without a GL: what each option sets, what is refused,
// and how the viewer and the renderer differ in what they do with the rest.
#include "options/options.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Parses a command line as the renderer program; the tests that name no program all go through
// this helper.
ParsedOptions renderer(const std::vector<std::string>& arguments)
{
    return parseOptions(RENDERER, arguments);
}

// With an empty list nothing is refused and every field keeps its default, so the test is a record
// of them: a 640 by 480 image written to out.png, object index 0 (the teapot, as the cases below
// show), one frame, a step of 0.01 and 30 frames per second.
TEST(Options, NoArgumentsGiveTheDefaults)
{
    const ParsedOptions parsed = renderer({});
    ASSERT_TRUE(parsed.problems.empty());
    const Options& options = parsed.options;
    EXPECT_TRUE(options.positional.empty());
    EXPECT_EQ(options.objectIndex, 0);
    EXPECT_EQ(options.time, 0.0f);
    EXPECT_EQ(options.width, 640);
    EXPECT_EQ(options.height, 480);
    EXPECT_FALSE(options.wireframe);
    EXPECT_FALSE(options.cameraGiven);
    EXPECT_FALSE(options.lightGiven);
    EXPECT_EQ(options.outputPath, "out.png");
    EXPECT_FALSE(options.checkOnly);
    EXPECT_FALSE(options.helpWanted);
    EXPECT_FALSE(options.watch);
    EXPECT_EQ(options.frameCount, 1);
    EXPECT_EQ(options.timeStep, 0.01);
    EXPECT_EQ(options.framesPerSecond, 30.0);
}

// An accepted command line and what it must have set.
struct AcceptedCase {
    // The words after the program's own name, as the first case shows: {"phong"} comes back as the
    // one positional argument.
    std::vector<std::string> arguments;
    // Runs its own EXPECT checks on the parsed options; it is called only once the command line is
    // known to have raised no problem.
    std::function<void(const Options&)> expect;
};

using Positional = std::vector<std::string>;

// Each option is tried in both forms, its value as the next word and joined by '='. The object
// names map to indexes teapot 0, cube 1, sphere 2 and model 3.
TEST(Options, EachRendererOptionSetsItsField)
{
    const AcceptedCase cases[] = {
        {{"phong"}, [](const Options& o) { EXPECT_EQ(o.positional, Positional{"phong"}); }},
        {{"a", "b.png", "c"}, [](const Options& o) { EXPECT_EQ(o.positional, (Positional{"a", "b.png", "c"})); }},
        {{"--object", "cube"}, [](const Options& o) { EXPECT_EQ(o.objectIndex, 1); }},
        {{"--object=sphere"}, [](const Options& o) { EXPECT_EQ(o.objectIndex, 2); }},
        {{"--object", "teapot"}, [](const Options& o) { EXPECT_EQ(o.objectIndex, 0); }},
        {{"--object", "model", "--model", "m.obj"}, [](const Options& o) {
             // "--object model" is accepted only with "--model FILE" beside it; without it the
             // refused cases expect "--object model needs --model FILE".
             EXPECT_EQ(o.objectIndex, 3); EXPECT_EQ(o.modelPath, "m.obj"); }},
        {{"--time", "-2.5"}, [](const Options& o) { EXPECT_EQ(o.time, -2.5f); }},
        {{"--time", "1e2"}, [](const Options& o) { EXPECT_EQ(o.time, 100.0f); }},
        {{"--size", "1x16384"}, [](const Options& o) { EXPECT_EQ(o.width, 1); EXPECT_EQ(o.height, 16384); }},
        {{"--size=320x240"}, [](const Options& o) { EXPECT_EQ(o.width, 320); EXPECT_EQ(o.height, 240); }},
        {{"--wireframe"}, [](const Options& o) { EXPECT_TRUE(o.wireframe); }},
        {{"--camera", "-30,15.5,40"}, [](const Options& o) {
             // The three numbers are read in the order yaw, pitch, distance, and giving the camera
             // leaves lightGiven false.
             EXPECT_TRUE(o.cameraGiven); EXPECT_EQ(o.camera.yaw, -30.0);
             EXPECT_EQ(o.camera.pitch, 15.5); EXPECT_EQ(o.camera.distance, 40.0); EXPECT_FALSE(o.lightGiven); }},
        {{"--light", "90,180,5"}, [](const Options& o) {
             // The light is read like the camera and sets only lightGiven, never cameraGiven.
             EXPECT_TRUE(o.lightGiven); EXPECT_EQ(o.light.yaw, 90.0);
             EXPECT_EQ(o.light.pitch, 180.0); EXPECT_EQ(o.light.distance, 5.0); EXPECT_FALSE(o.cameraGiven); }},
        // A value too small for a double is its nearest double, not an error.
        {{"--camera", "1e-320,0,-1e-310"}, [](const Options& o) {
             // A negative distance is also accepted here: only the form and the size of each
             // number are checked.
             EXPECT_GT(o.camera.yaw, 0.0); EXPECT_LT(o.camera.yaw, 1e-300); EXPECT_LT(o.camera.distance, 0.0); }},
        {{"-o", "pictures/x.png"}, [](const Options& o) { EXPECT_EQ(o.outputPath, "pictures/x.png"); }},
        {{"--check"}, [](const Options& o) { EXPECT_TRUE(o.checkOnly); }},
        {{"--check", "a", "b", "c", "shaders/d.fs"}, [](const Options& o) {
             EXPECT_EQ(o.positional, (Positional{"a", "b", "c", "shaders/d.fs"})); }},
        {{"--format", "github", "--werror"}, [](const Options& o) {
             EXPECT_EQ(o.diagnosticFormat, DiagnosticFormat::Github); EXPECT_TRUE(o.warningsAsErrors); }},
        {{"--frames", "300", "--time-step", "0.02", "--orbit", "360", "--light-orbit=-90", "--fps", "24",
          "--frame-range", "30-59"},
         [](const Options& o) {
             // framesGiven records that --frames appeared, so the default frameCount of 1 can be
             // told apart from an explicit one.
             EXPECT_EQ(o.frameCount, 300); EXPECT_TRUE(o.framesGiven); EXPECT_EQ(o.timeStep, 0.02);
             // The range is kept as the string given; it is not split into its first and last
             // frame here.
             EXPECT_EQ(o.frameRange, "30-59");
             EXPECT_EQ(o.orbitDegrees, 360.0); EXPECT_EQ(o.lightOrbitDegrees, -90.0); EXPECT_EQ(o.framesPerSecond, 24.0); }},
        {{"--uniform", "BrickColor=1,0.3,0.2", "--uniform=Offsets[2]=4", "--uniform", "Empty="}, [](const Options& o) {
             // ASSERT ends the lambda on a wrong count, so the three indexes below never read past
             // the end.
             ASSERT_EQ(o.uniforms.size(), 3u);
             // The name ends at the first '=': brackets stay in the name and the value may be
             // empty, while the texture case below keeps a later '=' in the path.
             EXPECT_EQ(o.uniforms[0], (NamedValue{"BrickColor", "1,0.3,0.2"}));
             EXPECT_EQ(o.uniforms[1], (NamedValue{"Offsets[2]", "4"}));
             EXPECT_EQ(o.uniforms[2], (NamedValue{"Empty", ""})); }},
        {{"--texture", "Bumps=img/b=1.png"}, [](const Options& o) {
             ASSERT_EQ(o.textures.size(), 1u); EXPECT_EQ(o.textures[0], (NamedValue{"Bumps", "img/b=1.png"})); }},
        {{"--uniform", "camera=@viewProjection", "--attribute", "inPos=position", "--attribute=vUV=texcoord"},
         [](const Options& o) {
             // A value starting with '@' is stored as written, with the '@' still in it.
             EXPECT_EQ(o.uniforms, std::vector<NamedValue>{(NamedValue{"camera", "@viewProjection"})});
             EXPECT_EQ(o.attributes, (std::vector<NamedValue>{{"inPos", "position"}, {"vUV", "texcoord"}})); }},
        {{"--help"}, [](const Options& o) { EXPECT_TRUE(o.helpWanted); }},
        // Options and positional arguments mix in any order; a later option wins.
        {{"--time", "1", "wobble", "--object", "cube", "-", "--time", "2"}, [](const Options& o) {
             // A lone "-" counts as a positional argument, not an option, and the second --time
             // replaces the first.
             EXPECT_EQ(o.positional, (Positional{"wobble", "-"}));
             EXPECT_EQ(o.objectIndex, 1); EXPECT_EQ(o.time, 2.0f); }},
        // A value is taken whole, even when it starts with a dash.
        {{"-o", "--check"}, [](const Options& o) { EXPECT_EQ(o.outputPath, "--check"); EXPECT_FALSE(o.checkOnly); }},
    };
    for (const AcceptedCase& entry : cases) {
        SCOPED_TRACE(::testing::PrintToString(entry.arguments));
        const ParsedOptions parsed = renderer(entry.arguments);
        // Comparing with an empty vector prints every problem on failure, and ASSERT skips the
        // field checks for a refused line.
        ASSERT_EQ(parsed.problems, std::vector<std::string>{});
        entry.expect(parsed.options);
    }
}

// A refused command line and the message it must get.
struct RefusedCase {
    // The command line to parse, again without the program's own name.
    std::vector<std::string> arguments;
    // The one message the parser must report, compared whole.
    std::string problem;
};

// Each case must give exactly one message. The bounds can be read off the cases: --size takes each
// side from 1 to 16384, so 0 and 16385 are refused; --time refuses nan, unit suffixes and 1e60;
// --camera refuses 1e39 although 1e-320 is accepted; and the names Time, Tex2D and TexCube are
// refused, Time even with an index.
TEST(Options, TheRendererRefusesMalformedArgumentsByName)
{
    const RefusedCase cases[] = {
        {{"--colour"}, "unknown option --colour"},
        {{"-x"}, "unknown option -x"},
        {{"--object", "torus"}, "bad value 'torus' for option '--object': expected teapot|cube|sphere|model"},
        {{"--object"}, "option '--object' needs a value: teapot|cube|sphere|model"},
        {{"--object", "model"}, "--object model needs --model FILE"},
        {{"--time", "soon"}, "bad value 'soon' for option '--time': expected T"},
        {{"--time", "1.5s"}, "bad value '1.5s' for option '--time': expected T"},
        {{"--time", "nan"}, "bad value 'nan' for option '--time': expected T"},
        {{"--time", "1e60"}, "bad value '1e60' for option '--time': expected T"},
        {{"--time="}, "bad value '' for option '--time': expected T"},
        {{"--size", "640"}, "bad value '640' for option '--size': expected WxH"},
        {{"--size", "0x480"}, "bad value '0x480' for option '--size': expected WxH"},
        {{"--size", "640x-480"}, "bad value '640x-480' for option '--size': expected WxH"},
        {{"--size", "16385x1"}, "bad value '16385x1' for option '--size': expected WxH"},
        {{"--size", "64x48x2"}, "bad value '64x48x2' for option '--size': expected WxH"},
        {{"--camera", "1,2"}, "bad value '1,2' for option '--camera': expected YAW,PITCH,DISTANCE"},
        {{"--camera", "1,2,3,4"}, "bad value '1,2,3,4' for option '--camera': expected YAW,PITCH,DISTANCE"},
        {{"--camera", "0,0,1e39"}, "bad value '0,0,1e39' for option '--camera': expected YAW,PITCH,DISTANCE"},
        {{"--light", "1e400,0,1"}, "bad value '1e400,0,1' for option '--light': expected YAW,PITCH,DISTANCE"},
        {{"--light", "1,,3"}, "bad value '1,,3' for option '--light': expected YAW,PITCH,DISTANCE"},
        {{"--light", "a,b,c"}, "bad value 'a,b,c' for option '--light': expected YAW,PITCH,DISTANCE"},
        {{"-o", ""}, "bad value '' for option '-o': expected FILE"},
        {{"-o"}, "option '-o' needs a value: FILE"},
        {{"--check=yes"}, "option '--check' takes no value"},
        {{"--format", "msvc"}, "bad value 'msvc' for option '--format': expected gcc|github"},
        {{"--frames", "0"}, "bad value '0' for option '--frames': N is a whole number of frames from 1 to 1000000"},
        {{"--frames", "-3"}, "bad value '-3' for option '--frames': N is a whole number of frames from 1 to 1000000"},
        {{"--frames", "ten"}, "bad value 'ten' for option '--frames': N is a whole number of frames from 1 to 1000000"},
        {{"--fps", "0"}, "bad value '0' for option '--fps': expected RATE"},
        {{"--frame-range", ""}, "bad value '' for option '--frame-range': expected FIRST-LAST"},
        {{"--uniform", "NoValue"}, "bad value 'NoValue' for option '--uniform': expected NAME=VALUE"},
        {{"--uniform", "=1"}, "bad value '=1' for option '--uniform': expected NAME=VALUE"},
        {{"--uniform", "Time=3"},
         "bad value 'Time=3' for option '--uniform': Time is set by the viewer itself and cannot be given on the command line"},
        {{"--texture", "Tex2D=a.png"},
         "bad value 'Tex2D=a.png' for option '--texture': Tex2D is set by the viewer itself and cannot be given on the command line"},
        {{"--texture", "Bumps="}, "bad value 'Bumps=' for option '--texture': expected NAME=PATH"},
        {{"--texture", "TexCube=sky"},
         "bad value 'TexCube=sky' for option '--texture': TexCube is set by the viewer itself and cannot be given on the command line"},
        {{"--uniform", "Time[1]=2"},
         "bad value 'Time[1]=2' for option '--uniform': Time is set by the viewer itself and cannot be given on the command line"},
        {{"--attribute", "inPos"}, "bad value 'inPos' for option '--attribute': expected NAME=QUANTITY"},
        {{"--attribute", "inPos="}, "bad value 'inPos=' for option '--attribute': expected NAME=QUANTITY"},
        {{"--watch"}, "unknown option --watch (an option of tesmorel)"},
        {{"a", "b", "c", "d"}, "unexpected argument 'd': at most three (shader, 2d_texture, cube_map)"},
    };
    for (const RefusedCase& entry : cases) {
        SCOPED_TRACE(::testing::PrintToString(entry.arguments));
        const ParsedOptions parsed = renderer(entry.arguments);
        // Exactly one message, so a single mistake must not also produce follow-on messages.
        EXPECT_EQ(parsed.problems, std::vector<std::string>{entry.problem});
        // Any of these problems must also mark the whole parse as refused.
        EXPECT_TRUE(parsed.refused);
    }
}

// An argument that starts with "--" and is no option is refused by either program, naming the
// option the user most likely meant, or the other program when the option is its own; reading
// stops there, whatever follows.
TEST(Options, UnknownLongOptionsAreRefusedWithTheNearestOption)
{
    struct Case {
        // A bit of a program mask: the usage test ANDs it with each rule's programs.
        unsigned program;
        std::vector<std::string> arguments;
        std::string problem;
    };
    // A suggestion may differ by a missing, extra or swapped letter, or by one dash too many or
    // too few ("--h" to -h, "-check" to --check). An option of the other program is named as such,
    // and a word close to no option gets no suggestion.
    const Case cases[] = {
        {VIEWER, {"--watc", "mine"}, "unknown option --watc (did you mean --watch?)"},
        {VIEWER, {"toon", "--wacth"}, "unknown option --wacth (did you mean --watch?)"},
        {VIEWER, {"--uniforms", "A=1"}, "unknown option --uniforms (did you mean --uniform?)"},
        {VIEWER, {"--textur=Bumps=b.png"}, "unknown option --textur (did you mean --texture?)"},
        {VIEWER, {"--hlep"}, "unknown option --hlep (did you mean --help?)"},
        {VIEWER, {"--h"}, "unknown option --h (did you mean -h?)"},
        {VIEWER, {"--object", "cube"}, "unknown option --object (an option of tesmorel-render)"},
        {VIEWER, {"--colour", "--help"}, "unknown option --colour"},
        {VIEWER, {"--verbose"}, "unknown option --verbose"},
        {RENDERER, {"--fram", "10"}, "unknown option --fram (did you mean --frames?)"},
        {RENDERER, {"--light-orbti", "90"}, "unknown option --light-orbti (did you mean --light-orbit?)"},
        {RENDERER, {"-check"}, "unknown option -check (did you mean --check?)"},
        {RENDERER, {"--model=m.obj", "--obect", "model"}, "unknown option --obect (did you mean --object?)"},
        {RENDERER, {"--size", "8x8", "--watch"}, "unknown option --watch (an option of tesmorel)"},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(::testing::PrintToString(entry.arguments));
        const ParsedOptions parsed = parseOptions(entry.program, entry.arguments);
        EXPECT_TRUE(parsed.refused);
        ASSERT_FALSE(parsed.problems.empty());
        // The unknown option must be the last problem, because reading stops at it.
        EXPECT_EQ(parsed.problems.back(), entry.problem);
        // Stopping at the unknown option means a later --help, as in the "--colour" "--help" case,
        // is never seen.
        EXPECT_FALSE(parsed.options.helpWanted);
    }
}

// --help and -h ask both programs for their usage; "--" ends the options, so a shader may be named
// like one; the viewer leaves GLUT's options and their values to GLUT.
TEST(Options, HelpEndOfOptionsAndGlutOptions)
{
    // Both programs take --help and -h, and "--" behaves the same in each.
    for (unsigned program : {VIEWER, RENDERER}) {
        for (const char* help : {"--help", "-h"}) {
            const ParsedOptions parsed = parseOptions(program, {"toon", help});
            EXPECT_FALSE(parsed.refused) << help;
            EXPECT_TRUE(parsed.options.helpWanted) << help;
        }
        // After "--" even "-h" and a near-miss such as "--watc" are plain positional arguments, so
        // neither help nor a refusal follows.
        const ParsedOptions ended = parseOptions(program, {"--", "--watc", "-h"});
        EXPECT_FALSE(ended.refused);
        EXPECT_FALSE(ended.options.helpWanted);
        EXPECT_EQ(ended.options.positional, (Positional{"--watc", "-h"}));
    }

    // GLUT's options are set aside with their values, even a display name starting with "--", and
    // flags such as -iconic and -sync take none; only phong and sky.png remain positional.
    const ParsedOptions viewer = parseOptions(
        VIEWER, {"-geometry", "320x240+10+10", "phong", "-display", "--odd-display-name", "-iconic", "-sync",
                 "--watch", "sky.png"});
    EXPECT_FALSE(viewer.refused);
    EXPECT_TRUE(viewer.options.watch);
    // --watch does not turn on keepGood.
    EXPECT_FALSE(viewer.options.keepGood);

    // --panel keeps the last good build as --keep-good does; --keep-good alone shows no panel.
    const ParsedOptions keeping = parseOptions(VIEWER, {"--keep-good", "flat"});
    EXPECT_TRUE(keeping.options.keepGood);
    EXPECT_FALSE(keeping.options.panel);
    const ParsedOptions panel = parseOptions(VIEWER, {"flat", "--panel"});
    EXPECT_TRUE(panel.options.keepGood);
    EXPECT_TRUE(panel.options.panel);
    // --panel belongs to the viewer alone, so the renderer refuses it.
    EXPECT_TRUE(parseOptions(RENDERER, {"--panel"}).refused);
    EXPECT_EQ(viewer.options.positional, (Positional{"phong", "sky.png"}));

    // The renderer leaves no GLUT options aside: -geometry is simply unknown, and it gets no
    // suggestion.
    const ParsedOptions renderer = parseOptions(RENDERER, {"-geometry", "320x240"});
    EXPECT_TRUE(renderer.refused);
    EXPECT_EQ(renderer.problems, std::vector<std::string>{"unknown option -geometry"});
}

// The viewer takes its own options anywhere, treats every other argument as positional (as it
// always has), and notes a malformed option without stopping.
TEST(Options, TheViewerTakesItsOptionsAnywhereAndGoesOnPastProblems)
{
    // In the viewer an unknown single-dash word such as "-x" becomes positional. A refused uniform
    // or texture is left out while reading goes on, and the final --model with no value leaves the
    // earlier "m.ply" in place.
    const ParsedOptions parsed = parseOptions(
        VIEWER, {"glass", "--watch", "-x", "--uniform", "Colour=1,0,0", "--uniform", "Time=2",
                 "img.png", "--model", "m.ply", "--texture=Bumps", "--model"});
    EXPECT_TRUE(parsed.options.watch);
    // Problems are recorded, yet the viewer's parse is not refused.
    EXPECT_FALSE(parsed.refused);
    EXPECT_EQ(parsed.options.positional, (Positional{"glass", "-x", "img.png"}));
    EXPECT_EQ(parsed.options.uniforms, std::vector<NamedValue>{(NamedValue{"Colour", "1,0,0"})});
    EXPECT_EQ(parsed.options.modelPath, "m.ply");
    EXPECT_TRUE(parsed.options.textures.empty());
    EXPECT_EQ(parsed.problems,
              (std::vector<std::string>{
                  "bad value 'Time=2' for option '--uniform': Time is set by the viewer itself and cannot be given on the command line",
                  "bad value 'Bumps' for option '--texture': expected NAME=PATH",
                  "option '--model' needs a value: FILE"}));
}

// The value may follow -I as the next word or be joined to it, or follow --include-dir as the next
// word or after '='.
TEST(Options, IncludeFoldersInEveryFormForBothPrograms)
{
    for (const unsigned program : {VIEWER, RENDERER}) {
        SCOPED_TRACE(program);
        const ParsedOptions parsed = parseOptions(
            program, {"-I", "a", "-Ib/c", "toon", "--include-dir", "-d", "--include-dir=e", "-I", "a"});
        EXPECT_EQ(parsed.problems, std::vector<std::string>{});
        // Folders keep the order they were given in, and a repeated "a" is kept twice.
        EXPECT_EQ(parsed.options.includeDirs, (std::vector<std::string>{"a", "b/c", "-d", "e", "a"}));
        EXPECT_EQ(parsed.options.positional, Positional{"toon"});

        // -I as the last word has no value to take, and the message names the expected form DIR.
        EXPECT_EQ(parseOptions(program, {"-I"}).problems,
                  std::vector<std::string>{"option '-I' needs a value: DIR"});
        // An empty joined value gets a different message from a missing one.
        EXPECT_EQ(parseOptions(program, {"--include-dir="}).problems,
                  std::vector<std::string>{"bad value '' for option '--include-dir': expected DIR"});
    }
    // Only -I takes its value joined to its name.
    EXPECT_EQ(renderer({"-opicture.png"}).problems, std::vector<std::string>{"unknown option -opicture.png"});
}

// Each program's usage lists exactly its own options from the table, each with its value's form.
TEST(Options, EachUsageListsItsProgramsOptionsAndNoOther)
{
    // The program's bit, its usage text and the first line that usage must start with.
    const struct {
        unsigned program;
        std::string usage;
        std::string firstLine;
    } usages[] = {
        {RENDERER, renderUsage("tesmorel-render"), "Usage: tesmorel-render [options] [shader] [2d_texture] [cube_map]\n"},
        {VIEWER, viewerUsage("tesmorel"), "Usage: tesmorel [GLUT options] [options] [shader] [2d_texture] [cube_map]\n"},
    };
    for (const auto& entry : usages) {
        // rfind from position 0 finds the line only at the very start, so this checks that the
        // usage begins with it.
        EXPECT_EQ(entry.usage.rfind(entry.firstLine, 0), 0u) << entry.usage;
        for (const OptionRule& rule : optionRules()) {
            // A listed option appears as newline, two spaces, name, the value form after a space
            // when it has one, then a space. The final space stops "--light" from matching inside
            // the "--light-orbit" line.
            const std::string line = std::string("\n  ") + rule.name + (rule.valueForm ? std::string(" ") + rule.valueForm : "") + " ";
            // The option must be listed exactly when its rule's program mask includes this
            // program, so both a missing and a foreign entry fail.
            EXPECT_EQ(entry.usage.find(line) != std::string::npos, (rule.programs & entry.program) != 0)
                << entry.firstLine << rule.name;
        }
    }
    // The viewer's usage also shows GLUT's -geometry with its form, although no entry of
    // optionRules() is needed for it.
    EXPECT_NE(usages[1].usage.find("-geometry WxH+X+Y"), std::string::npos);
}

} // namespace
