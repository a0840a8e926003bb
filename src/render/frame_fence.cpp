// The end of a frame: one fence at a time, polled rather than waited on.
#include "render/frame_fence.h"

#include <GL/glew.h>

#include <chrono>

namespace {
using Clock = std::chrono::steady_clock;

// The fence of the frame in flight (none when no frame is), when it was placed, and how long the
// last finished frame took.
GLsync fence = nullptr;
Clock::time_point fencedAt;
double lastFrameSeconds = 0.0;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The frame in flight is done: its time is kept and its fence deleted.
void frameFinished()
{
    lastFrameSeconds = secondsSince(fencedAt);
    glDeleteSync(fence);
    fence = nullptr;
}
} // namespace

// A fence after the frame's commands, flushed so that the GL starts on them at once.
void fenceFrame()
{
    if (fence != nullptr) {
        glDeleteSync(fence);
        fence = nullptr;
    }
    fencedAt = Clock::now();
    if (glFenceSync == nullptr) {
        // No way to ask the GL later: the frame is waited for here.
        glFinish();
        lastFrameSeconds = secondsSince(fencedAt);
        return;
    }
    fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
}

// Asks the GL, without waiting, whether the fence has signalled.
bool frameInFlight()
{
    return !waitForFrame(0.0);
}

// Waits on the fence at most this long; the commands were flushed when it was placed.
bool waitForFrame(double seconds)
{
    if (fence == nullptr)
        return true;
    const auto nanoseconds = static_cast<GLuint64>(seconds > 0.0 ? seconds * 1e9 : 0.0);
    const GLenum state = glClientWaitSync(fence, 0, nanoseconds);
    if (state == GL_TIMEOUT_EXPIRED)
        return false;
    // Signalled, or a wait that failed (a lost context): either way nothing is left to wait for.
    frameFinished();
    return true;
}

double frameInFlightSeconds()
{
    return fence == nullptr ? 0.0 : secondsSince(fencedAt);
}

double finishedFrameSeconds()
{
    return lastFrameSeconds;
}
