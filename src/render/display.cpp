// The viewer's frames: the start-up once, the scene drawn and fenced, shown once the GL has
// finished it, and a program whose frame outlasts the frame limit put aside.
#include "render/render.h"

#include "app/app_state.h"
#include "app/console.h"
#include "render/frame_fence.h"
#include "resources/shader_program.h"

#include <GL/freeglut.h>

#include <chrono>
#include <ctime>
#include <sstream>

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

// How long one idle call waits for the frame in flight: long enough to leave the processor to
// the GL's threads, short enough that keys and saves are answered at once.
constexpr double FRAME_WAIT_SECONDS = 0.005;

// The program of the frame just finished, which outlasted the limit, put aside: the last good
// build, or none, takes its place when it is still the one in use. The line says which.
void putSlowProgramAside()
{
    std::string drawn;
    if (app.frameProgramSerial != app.programSerial) {
        drawn = "drawing the newer build";
    } else if (restoreKeptProgram()) {
        app.programProven = true;
        ++app.programSerial;
        drawn = "drawing the last good build";
    } else {
        app.program = GlProgram();
        app.lastBuild.feed = FeedPlan();
        ++app.programSerial;
        drawn = "drawing the object without it";
    }
    printLine(slowFrameReason(frameLimitOf(*app.options, VIEWER)) + "; " + drawn);
}

// A frame finished within the limit proves its program, when that is still the one in use; the
// one kept aside is no longer needed.
void proveProgram()
{
    if (app.frameProgramSerial != app.programSerial)
        return;
    app.programProven = true;
    dropKeptProgram();
}
} // namespace

// The reason a frame is too slow, for both programs.
std::string slowFrameReason(double limitSeconds)
{
    std::ostringstream reason;
    reason << "Frame took longer than " << limitSeconds << " s: " << currentShaderFiles().name
           << " is too slow to draw at this size";
    return reason.str();
}

// The start-up on the first call, then the scene, fenced; a frame the GL has finished is shown
// first, and nothing is drawn while one is still in the GL.
void displayFrame()
{
    startGraphics();
    if (!showFinishedFrame())
        return;
    drawScene(viewerFrameTime());
    app.pointer.frameDrawn();
    fenceFrame();
    app.frameUnshown = true;
    app.frameProgramSerial = app.programSerial;
    app.frameTooSlow = false;
}

// Shows the frame once the GL has finished it, judging its program by the time it took.
bool showFinishedFrame()
{
    if (!app.frameUnshown)
        return true;
    if (!waitForFrame(FRAME_WAIT_SECONDS)) {
        if (frameInFlightSeconds() > frameLimitOf(*app.options, VIEWER))
            app.frameTooSlow = true;
        return false;
    }
    glutSwapBuffers();
    app.frameUnshown = false;
    if (app.frameTooSlow)
        putSlowProgramAside();
    else
        proveProgram();
    return true;
}
