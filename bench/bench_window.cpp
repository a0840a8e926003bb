// The benchmark programs' viewer window.
#include "bench_window.h"

#include "app/app_state.h"
#include "app/command_line.h"
#include "input/input.h"
#include "options/options.h"
#include "render/render.h"

#include <GL/glew.h>
#include <GL/freeglut.h>

#include <fcntl.h>
#include <unistd.h>

#include <iostream>

namespace {
constexpr int STREAMS[2] = {STDOUT_FILENO, STDERR_FILENO};
constexpr int WINDOW_WIDTH = 640;
constexpr int WINDOW_HEIGHT = 480;
// Rounds of GLUT's event loop that let the window be mapped and its first reshape arrive.
constexpr int SETTLE_EVENT_ROUNDS = 20;

void ignoreDisplay() {}
} // namespace

SilencedOutput::SilencedOutput()
{
    std::cout.flush();
    std::cerr.flush();
    for (int i = 0; i < 2; ++i)
        saved_[i] = dup(STREAMS[i]);
    const int devNull = open("/dev/null", O_WRONLY);
    for (int stream : STREAMS)
        dup2(devNull, stream);
    close(devNull);
}

SilencedOutput::~SilencedOutput()
{
    std::cout.flush();
    std::cerr.flush();
    for (int i = 0; i < 2; ++i) {
        dup2(saved_[i], STREAMS[i]);
        close(saved_[i]);
    }
}

// The window, its first events, the viewer's state and start-up, and one frame waited for.
bool openViewerWindow(const char* programName, const char* title, std::optional<std::pair<int, int>> position)
{
    int glutArgc = 1;
    char* glutArgv[] = {const_cast<char*>(programName), nullptr};
    glutInit(&glutArgc, glutArgv);
    glutInitWindowSize(WINDOW_WIDTH, WINDOW_HEIGHT);
    if (position)
        glutInitWindowPosition(position->first, position->second);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutCreateWindow(title);
    glutDisplayFunc(ignoreDisplay);
    glutReshapeFunc(onReshape);
    for (int round = 0; round < SETTLE_EVENT_ROUNDS; ++round)
        glutMainLoopEvent();

    takeCommandLine(programName, DEFAULT_OPTIONS);
    setViewerDefaults();
    onReshape(WINDOW_WIDTH, WINDOW_HEIGHT);
    {
        const SilencedOutput silenced;
        displayFrame();
        glFinish();
    }
    return app.program.get() != 0;
}
