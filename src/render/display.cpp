// The viewer's GLUT display callback: the start-up once, the scene, the swap.
#include "render/render.h"

#include "app/app_state.h"

#include <GL/freeglut.h>

#include <chrono>
#include <ctime>

namespace {
// The frame's time by the viewer's clock, started by the first frame; the date by the machine's.
FrameTime viewerFrameTime()
{
    const auto now = std::chrono::steady_clock::now();
    if (!app.clockStarted) {
        app.clockStart = now;
        app.clockStarted = true;
    }
    FrameTime time;
    time.seconds = std::chrono::duration<double>(now - app.clockStart).count();
    time.delta = app.framesDrawn == 0 ? 0.0 : time.seconds - app.previousFrameSeconds;
    time.frame = app.framesDrawn;
    const auto wall = std::chrono::system_clock::now().time_since_epoch();
    time.date = localDate(std::chrono::duration<double>(wall).count());
    app.previousFrameSeconds = time.seconds;
    ++app.framesDrawn;
    return time;
}
} // namespace

// The start-up on the first call, then one frame and the buffer swap.
void displayFrame()
{
    startGraphics();
    drawScene(viewerFrameTime());
    app.pointer.frameDrawn();
    glutSwapBuffers();
}
