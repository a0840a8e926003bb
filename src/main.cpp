// The entry point: the window, the command line, the help, the handlers and GLUT's main loop.
#include "app/app_state.h"
#include "app/command_line.h"
#include "app/console.h"
#include "app/help.h"
#include "conventions/names.h"
#include "conventions/shader_path.h"
#include "decode/decode.h"
#include "input/input.h"
#include "options/options.h"
#include "panel/panel.h"
#include "render/render.h"
#include "resources/shader_program.h"
#include "watch/watch.h"

#include <GL/freeglut.h>

#include <iostream>
#include <string>
#include <vector>

namespace {
constexpr int WINDOW_X = 0;
constexpr int WINDOW_Y = 0;
constexpr const char* WINDOW_TITLE = "Tesmorel";

// Idle time: the frame the GL has finished is shown, and only then is the next asked for, so
// that keys are answered while a slow frame is drawn.
void onIdleShowing()
{
    if (showFinishedFrame())
        onIdle();
}

// Idle time with --watch: the saves of the pair are looked for first, also while a frame is drawn.
void onIdleWatching()
{
    pollWatch();
    onIdleShowing();
}

// Every GLUT handler of the viewer, in the order GLUT is given them.
void registerHandlers()
{
    glutDisplayFunc(displayFrame);
    glutReshapeFunc(onReshape);
    glutMouseFunc(onMouseButton);
    glutMotionFunc(onMouseDrag);
    glutPassiveMotionFunc(onMousePassive);
    glutKeyboardFunc(onKey);
    glutSpecialFunc(onSpecialKey);
    glutIdleFunc(app.options->watch ? onIdleWatching : onIdleShowing);
}
} // namespace

int main(int argc, char** argv)
{
    // The command line first: --help and an unknown option are answered before anything starts.
    const ParsedOptions parsed = parseOptions(VIEWER, std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.refused) {
        std::cerr << "tesmorel: " << parsed.problems.back() << std::endl;
        return EXIT_BAD_COMMAND_LINE;
    }
    if (parsed.options.helpWanted) {
        std::cout << viewerUsage(argv[0]);
        return 0;
    }

    // The image decoder's helper loads while the window is made; the first frame's textures need it.
    startDecoderEarly();

    // The window and its GL context; GLUT takes its own options out of the command line. The
    // top-left corner is asked for before that, so that a place given with -geometry wins: with
    // no window manager, GLUT's "anywhere" puts the window one pixel off the screen.
    glutInitWindowPosition(WINDOW_X, WINDOW_Y);
    glutInit(&argc, argv);
    glutInitWindowSize(DEFAULT_WINDOW_WIDTH, DEFAULT_WINDOW_HEIGHT);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutCreateWindow(WINDOW_TITLE);

    // The viewer's own options, wherever they stand; the rest are the positional arguments.
    // --screen draws no object: a model asked for with it is left unloaded, with a line.
    Options options = parsed.options;
    const std::string screenProblem = screenConflict(options, options.screen || readShaderArgument(
        options.positional.empty() ? std::string() : options.positional.front()).impliesScreen);
    if (!screenProblem.empty())
        options.modelPath.clear();
    takeCommandLine(argv[0], options);
    setDecodeSeconds(parsed.options.decodeLimitSeconds);
    printHelp();
    for (const std::string& problem : parsed.problems)
        printLine(problem);
    if (!screenProblem.empty())
        printLine(screenProblem);
    for (const std::string& problem : conventionSettingProblems(parsed.options))
        printLine(problem);
    setViewerDefaults();
    registerHandlers();
    // --panel: its handlers stand in front of the viewer's, which they call.
    if (app.options->panel)
        registerPanelHandlers();
    glutMainLoop();

    std::cerr << std::endl << "Done." << std::endl;
    return 0;
}
