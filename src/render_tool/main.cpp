// tesmorel-render: one frame of the viewer to a PNG, or a build check of a shader pair.
#include "app/app_state.h"
#include "app/command_line.h"
#include "conventions/names.h"
#include "conventions/shader_path.h"
#include "decode/decode.h"
#include "options/options.h"
#include "render/render.h"
#include "render_tool/check_pairs.h"
#include "render_tool/frame_watchdog.h"
#include "render_tool/export/export.h"
#include "render_tool/headless_context.h"
#include "render_tool/offscreen_target.h"
#include "render_tool/png_file.h"
#include "resources/shader_program.h"

#include <GL/freeglut.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {
constexpr const char* TOOL_NAME = "tesmorel-render";
constexpr const char* WINDOW_TITLE = "Tesmorel render";

// A failure after the command line was accepted: one line on standard error, exit status 1.
int fail(const std::string& reason)
{
    std::cerr << TOOL_NAME << ": " << reason << std::endl;
    return EXIT_FAILURE;
}

// The exit status of a run stopped by a signal, added to the signal's number as shells do.
constexpr int EXIT_SIGNAL_BASE = 128;

// The exit status of a sequence's outcome.
int sequenceStatus(const SequenceEnd& end)
{
    switch (end.outcome) {
    case SequenceOutcome::Written:
        return EXIT_SUCCESS;
    case SequenceOutcome::Refused:
        return EXIT_BAD_COMMAND_LINE;
    case SequenceOutcome::Failed:
        return EXIT_FAILURE;
    case SequenceOutcome::Interrupted:
        return EXIT_SIGNAL_BASE + end.signal;
    }
    return EXIT_FAILURE;
}

// Hands the options to the viewer's record: the files, then the scene as main and the keys set it.
void applyOptions(const Options& options, const char* programName)
{
    takeCommandLine(programName, options);
    setViewerDefaults();
    if (options.cameraGiven) {
        app.cameraYaw = options.camera.yaw;
        app.cameraPitch = options.camera.pitch;
        app.cameraDistance = options.camera.distance;
    }
    if (options.lightGiven) {
        app.lightYaw = options.light.yaw;
        app.lightPitch = options.light.pitch;
        app.lightDistance = options.light.distance;
    }
    app.objectIndex = options.objectIndex;
    app.shaderTime = options.time;
    app.wireframe = options.wireframe ? 1 : 0;
    app.windowWidth = options.width;
    app.windowHeight = options.height;
}

// True when DISPLAY names an X display to open a window on.
bool displaySet()
{
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0';
}

// Opens the GLUT window whose context the frame is drawn with; GLUT gets no options of its own.
void openWindow(const Options& options, const char* programName)
{
    int glutArgc = 1;
    char* glutArgv[] = {const_cast<char*>(programName), nullptr};
    glutInit(&glutArgc, glutArgv);
    glutInitWindowSize(options.width, options.height);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutCreateWindow(WINDOW_TITLE);
}

// Why no GL context could be had without X: what is missing and what brings it.
std::string noHeadlessContext(const Options& options, const std::string& problem)
{
    if (options.headless)
        return "--headless: " + problem;
    return "no X display (DISPLAY is not set), and no EGL to draw without one: " + problem
        + "; or run it on an X server, for example under xvfb-run -a";
}

// A --uniform or --texture setting the build refused: the lines above say which; exit status 2.
int refuseSettings(int refused)
{
    std::cerr << TOOL_NAME << ": " << refused
              << (refused == 1 ? " --uniform or --texture setting does" : " --uniform or --texture settings do")
              << " not fit the shader's uniforms" << std::endl;
    return EXIT_BAD_COMMAND_LINE;
}

// Why the scene that the graphics start-up made is not drawn from, as the exit status after its
// line; nothing when it is fine. A refused setting gives 2, a pair that did not build or a model
// that did not load 1; consequence says what was then left undone.
std::optional<int> sceneRefusal(const Options& options, const std::string& consequence)
{
    const BuildResult& build = app.lastBuild;
    if (build.refusedSettings > 0)
        return refuseSettings(build.refusedSettings);
    if (!build.built())
        return fail(buildProblem(build) + "; " + consequence);
    if (!options.modelPath.empty() && !app.modelLoaded)
        return fail("could not load model " + options.modelPath + "; " + consequence);
    if (app.imagesNotLoaded > 0)
        return fail(std::string(app.imagesNotLoaded == 1 ? "an image" : "images") + " did not load; " + consequence);
    return std::nullopt;
}

// Draws the viewer's first frame into a framebuffer of the asked size and writes it as a PNG.
int renderPicture(const Options& options, const OffscreenTarget& target)
{
    // A frame that outlasts the limit ends the run from the watchdog's thread.
    FrameWatchdog watchdog(frameLimitOf(options, RENDERER));
    watchdog.arm(std::string(TOOL_NAME) + ": " + slowFrameReason(frameLimitOf(options, RENDERER))
                 + "; no picture written");
    drawScene(renderFrameTime(options.time, options.framesPerSecond, 0));
    const std::vector<unsigned char> pixels = target.readPixels();
    watchdog.disarm();
    std::string problem;
    if (!writePng(options.outputPath, options.width, options.height, pixels, problem))
        return fail(problem);
    std::cout << "Wrote " << options.outputPath << " (" << options.width << "x" << options.height
              << ")" << std::endl;
    return EXIT_SUCCESS;
}

// Draws and writes the frames of a sequence.
int renderSequence(const Options& options, const OffscreenTarget& target)
{
    const SequenceEnd end = exportSequence(options, target);
    if (end.outcome != SequenceOutcome::Written) {
        std::cerr << TOOL_NAME << ": " << end.message << std::endl;
        return sequenceStatus(end);
    }
    std::cout << end.message << std::endl;
    return EXIT_SUCCESS;
}

// The scene's start-up (textures, model, the pair's build with its report) into a framebuffer of
// the asked size, then one picture or a sequence; nothing is drawn when the pair does not build.
int render(const Options& options, bool sequence)
{
    loadGlEntryPoints();
    const OffscreenTarget target(options.width, options.height);
    if (!target.ready())
        return fail(target.problem());
    startGraphics();
    // The --texture images are made now, so that one that does not load stops the run before a frame.
    bindAuthorTextures();
    if (const std::optional<int> refused = sceneRefusal(options, sequence ? "no frame drawn" : "no picture written"))
        return *refused;
    return sequence ? renderSequence(options, target) : renderPicture(options, target);
}

// The build check of the pairs named; its verdict line, and the exit status: 2 for a refused
// setting, 1 for a pair that failed, 0 otherwise.
int check(const Options& options)
{
    startGraphics(StartFor::Builds);
    const CheckTotals totals = checkPairs(options);
    std::cout << totals.pairs << (totals.pairs == 1 ? " pair: " : " pairs: ") << totals.pairs - totals.failed
              << " built, " << totals.failed << " failed" << std::endl;
    if (totals.refusedSettings > 0)
        return refuseSettings(totals.refusedSettings);
    return totals.failed == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    ParsedOptions parsed = parseOptions(RENDERER, arguments);
    if (parsed.problems.empty())
        parsed.problems = conventionSettingProblems(parsed.options);
    // --screen, asked for or implied by a fragment file, draws no object.
    if (parsed.problems.empty() && !parsed.options.checkOnly) {
        const std::vector<std::string>& positional = parsed.options.positional;
        const bool implied = !positional.empty() && readShaderArgument(positional.front()).impliesScreen;
        const std::string conflict = screenConflict(parsed.options, parsed.options.screen || implied);
        if (!conflict.empty())
            parsed.problems.push_back(conflict);
    }
    if (!parsed.problems.empty()) {
        std::cerr << TOOL_NAME << ": " << parsed.problems.front() << std::endl << renderUsage(argv[0]);
        return EXIT_BAD_COMMAND_LINE;
    }
    const Options& options = parsed.options;
    if (options.helpWanted) {
        std::cout << renderUsage(argv[0]);
        return EXIT_SUCCESS;
    }

    // A sequence that cannot be written is refused before a window opens.
    const bool sequence = !options.checkOnly && sequenceWanted(options);
    if (sequence) {
        const SequenceEnd refused = refuseSequence(options);
        if (refused.outcome != SequenceOutcome::Written) {
            std::cerr << TOOL_NAME << ": " << refused.message << std::endl;
            return sequenceStatus(refused);
        }
    }

    applyOptions(options, argv[0]);
    setDecodeSeconds(options.decodeLimitSeconds);
    // The GL context: a GLUT window where there is an X display, else EGL's, with no surface.
    std::optional<HeadlessContext> headless;
    if (options.headless || !displaySet()) {
        headless.emplace();
        if (!headless->ready())
            return fail(noHeadlessContext(options, headless->problem()));
    } else {
        openWindow(options, argv[0]);
    }
    return options.checkOnly ? check(options) : render(options, sequence);
}
