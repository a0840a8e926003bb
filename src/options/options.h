// The command line of both programs: one table of options, read before the positional arguments.
#pragma once

#include "options/diagnostic_format.h"

#include <string>
#include <vector>

// The programs an option belongs to, as bits.
enum ProgramBits : unsigned {
    VIEWER = 1u,
    RENDERER = 2u,
    BOTH_PROGRAMS = VIEWER | RENDERER,
};

// A camera or a light placed as the viewer places them: two angles in degrees and a distance.
struct Orbit {
    double yaw = 0.0;
    double pitch = 0.0;
    double distance = 0.0;
};

// NAME=VALUE, as --uniform and --texture take it.
struct NamedValue {
    std::string name;
    std::string value;

    bool operator==(const NamedValue&) const = default;
};


// The viewer's window and the renderer's picture unless the command line says otherwise, pixels.
constexpr int DEFAULT_WINDOW_WIDTH = 640;
constexpr int DEFAULT_WINDOW_HEIGHT = 480;
// Animation time added at every idle call of the viewer, and between frames of a sequence.
constexpr double DEFAULT_TIME_STEP = 0.01;
// The built-in objects that --object and the C key choose from (teapot, cube, sphere), and the
// index of the author's model after them.
constexpr int OBJECT_COUNT = 3;
constexpr int MODEL_OBJECT = OBJECT_COUNT;
// The longest a frame may take before its program counts as too slow, seconds: the viewer's, and
// tesmorel-render's, which then ends.
constexpr double VIEWER_FRAME_LIMIT = 2.0;
constexpr double RENDERER_FRAME_LIMIT = 60.0;

// Everything the command line of either program can ask for, with its default.
struct Options {
    // The arguments that are not options, in their order.
    std::vector<std::string> positional;

    // Both programs.
    std::vector<NamedValue> uniforms; // --uniform, in the order given
    std::vector<NamedValue> textures; // --texture, in the order given
    std::vector<NamedValue> attributes; // --attribute NAME=QUANTITY, in the order given
    std::string modelPath;            // --model; empty: none
    bool screen = false;              // --screen: one rectangle over the drawing area
    std::vector<std::string> includeDirs; // -I, --include-dir: the #include folders, in order
    double frameLimit = 0.0;          // --frame-limit, seconds; 0: the program's own limit
    double decodeLimitSeconds = 0.0;  // --decode-limit; 0: each kind's default

    // The viewer.
    bool watch = false;
    bool keepGood = false; // --keep-good, or --panel
    bool panel = false;    // --panel

    // The renderer's scene and picture.
    int objectIndex = 0;
    bool objectGiven = false; // --object was given
    float time = 0.0f;
    int width = DEFAULT_WINDOW_WIDTH;
    int height = DEFAULT_WINDOW_HEIGHT;
    bool wireframe = false;
    bool cameraGiven = false;
    Orbit camera;
    bool lightGiven = false;
    Orbit light;
    std::string outputPath = "out.png";

    // The renderer's build check.
    bool checkOnly = false;
    DiagnosticFormat diagnosticFormat = DiagnosticFormat::Gcc;
    bool warningsAsErrors = false;

    // The renderer's frame sequences.
    int frameCount = 1;
    bool framesGiven = false;
    double timeStep = DEFAULT_TIME_STEP;
    double orbitDegrees = 0.0;
    double lightOrbitDegrees = 0.0;
    double framesPerSecond = 30.0;
    std::string frameRange; // --frame-range FIRST-LAST as given; empty: every frame

    bool headless = false; // --headless: the GL context through EGL even where DISPLAY is set
    bool helpWanted = false;
};

// The options of a command line that gave none.
extern const Options DEFAULT_OPTIONS;

// The frame limit in seconds that the options give the program (VIEWER or RENDERER).
inline double frameLimitOf(const Options& options, unsigned program)
{
    if (options.frameLimit > 0.0)
        return options.frameLimit;
    return program == RENDERER ? RENDERER_FRAME_LIMIT : VIEWER_FRAME_LIMIT;
}

// The exit status of both programs for a command line they refuse.
constexpr int EXIT_BAD_COMMAND_LINE = 2;

// One option: its name, its value's form (null for a flag), its line in the usage, a longer text
// for the manual page (may be null), the programs that take it, and what it sets (false when the
// value is malformed; a reason of its own may be put in why).
struct OptionRule {
    const char* name;
    const char* valueForm;
    const char* helpLine;
    const char* manualText;
    unsigned programs;
    bool (*take)(Options& options, const std::string& value, std::string& why);
};

// Every option of both programs, in the order the usage and the manual pages list them.
const std::vector<OptionRule>& optionRules();

// One of GLUT's own options: its name and its value's form (null for a flag).
struct GlutOption {
    const char* name;
    const char* valueForm;
};

// GLUT's own options, which the viewer leaves to GLUT wherever they stand.
const std::vector<GlutOption>& glutOptions();

// The name a program is run by: "tesmorel" or "tesmorel-render".
const char* programName(unsigned program);

// The names that --object takes, at their objectIndex.
extern const char* const OBJECT_NAMES[4];

// The outcome of reading a command line: the options, and the problems met, one line each.
struct ParsedOptions {
    Options options;
    std::vector<std::string> problems; // empty when every argument was accepted
    bool refused = false;              // the program must not run: the last problem says why
};

// Reads the arguments that follow the program name, for one program. An option of the program
// may stand anywhere, its value after '=' or as the next argument; "--" ends the options. An
// argument that starts with "--" and is no option of the program is refused, naming the nearest
// option when one is a likely slip. For the renderer every other argument starting with a dash is
// refused too, and the first problem ends the reading. For the viewer GLUT's own options (and
// their values) are left out, every other argument is positional, and a malformed value is noted
// and skipped.
ParsedOptions parseOptions(unsigned program, const std::vector<std::string>& arguments);

// Why --screen cannot go with the other options: with --model or --object there is no object to
// draw; empty when they go together. screen is --screen, or a fragment file that implies it.
std::string screenConflict(const Options& options, bool screen);

// The renderer's usage, one option a line, for --help and after a refused command line.
std::string renderUsage(const std::string& programName);

// The viewer's usage, one option a line, for --help.
std::string viewerUsage(const std::string& programName);

// The OPTIONS entries of a program's manual page, in groff.
std::string manualOptions(unsigned program);
