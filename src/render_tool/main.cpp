// tesmorel-render: one frame of the viewer to a PNG, or a build check of a shader pair.
#include "app/app_state.h"
#include "app/command_line.h"
#include "decode/decode.h"
#include "input/input.h"
#include "options/options.h"
#include "render/render.h"
#include "render_tool/build_outcome.h"
#include "render_tool/check_pairs.h"
#include "render_tool/export/export.h"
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
constexpr int EXIT_BAD_COMMAND_LINE = 2;

// A failure after the command line was accepted: one line on standard error, exit status 1.
int fail(const std::string& reason)
{
    std::cerr << TOOL_NAME << ": " << reason << std::endl;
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
}

// Opens the GLUT window whose context the frame is drawn with; GLUT gets no options of its own.
bool openWindow(const Options& options, const char* programName)
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        return false;
    int glutArgc = 1;
    char* glutArgv[] = {const_cast<char*>(programName), nullptr};
    glutInit(&glutArgc, glutArgv);
    glutInitWindowSize(options.width, options.height);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutCreateWindow(WINDOW_TITLE);
    return true;
}

// A --uniform or --texture setting the build refused: the lines above say which; exit status 2.
int refuseSettings()
{
    std::cerr << TOOL_NAME << ": " << app.refusedSettings
              << (app.refusedSettings == 1 ? " --uniform or --texture setting does" : " --uniform or --texture settings do")
              << " not fit the shader's uniforms" << std::endl;
    return EXIT_BAD_COMMAND_LINE;
}

// Why the scene that the graphics start-up made is not drawn from, as the exit status after its
// line; nothing when it is fine. A refused setting gives 2, a pair that did not build or a model
// that did not load 1; consequence says what was then left undone.
std::optional<int> sceneRefusal(GLhandleARB before, const std::string& consequence)
{
    if (app.refusedSettings > 0)
        return refuseSettings();
    const BuildOutcome outcome = buildOutcome(before);
    if (outcome != BuildOutcome::Built)
        return fail(std::string(describeOutcome(outcome)) + "; " + consequence);
    if (!app.modelPath.empty() && !app.modelLoaded)
        return fail("could not load model " + app.modelPath + "; " + consequence);
    return std::nullopt;
}

// Draws the viewer's first frame into a framebuffer of the asked size and writes it as a PNG.
int renderPair(const Options& options)
{
    glewInit();
    OffscreenTarget target(options.width, options.height);
    if (!target.ready())
        return fail(target.problem());

    // The drawing area as the viewer's reshape handler records it, then the viewer's own frame,
    // whose first call runs the graphics start-up and prints the build report.
    const GLhandleARB before = app.program;
    onReshape(options.width, options.height);
    displayFrame();
    if (const std::optional<int> refused = sceneRefusal(before, "no picture written"))
        return *refused;

    std::string problem;
    if (!writePng(options.outputPath, options.width, options.height, target.readPixels(), problem))
        return fail(problem);
    std::cout << "Wrote " << options.outputPath << " (" << options.width << "x" << options.height
              << ")" << std::endl;
    return EXIT_SUCCESS;
}

// Builds the pair through the viewer's start-up, then draws and writes the frames of a sequence;
// nothing is drawn when the pair does not build.
int renderSequence(const Options& options)
{
    glewInit();
    OffscreenTarget target(options.width, options.height);
    if (!target.ready())
        return fail(target.problem());

    // The drawing area as the reshape handler records it, and the viewer's start-up, which
    // prints the build report once; every frame after it is the viewer's displayFrame.
    onReshape(options.width, options.height);
    const GLhandleARB before = app.program;
    startGraphics();
    app.graphicsStarted = 1;
    if (const std::optional<int> refused = sceneRefusal(before, "no frame drawn"))
        return *refused;

    const SequenceEnd end = exportSequence(options, target);
    if (end.exitStatus != EXIT_SUCCESS) {
        std::cerr << TOOL_NAME << ": " << end.message << std::endl;
        return end.exitStatus;
    }
    std::cout << end.message << std::endl;
    return EXIT_SUCCESS;
}
} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const ParsedOptions parsed = parseOptions(RENDERER, arguments);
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
        if (refused.exitStatus != EXIT_SUCCESS) {
            std::cerr << TOOL_NAME << ": " << refused.message << std::endl;
            return refused.exitStatus;
        }
    }

    applyOptions(options, argv[0]);
    setDecodeSeconds(options.decodeLimitSeconds);
    keepShaderLogsFresh();
    if (!openWindow(options, argv[0]))
        return fail("no X display (DISPLAY is not set); run it under Xvfb, for example: "
                    "xvfb-run -a tesmorel-render ...");
    if (options.checkOnly) {
        const int status = checkPairs(options);
        return app.refusedSettings > 0 ? refuseSettings() : status;
    }
    return sequence ? renderSequence(options) : renderPair(options);
}
