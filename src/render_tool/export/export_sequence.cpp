// The frame loop of a sequence: each frame's scene set in the state record, drawn by the viewer's
// drawScene, read back while the next is drawn and handed to the output's writer threads.
#include "render_tool/export/export.h"

#include "app/app_state.h"
#include "render/render.h"
#include "render_tool/export/encoder_process.h"
#include "render_tool/export/frame_output.h"
#include "render_tool/export/frame_readback.h"
#include "render_tool/export/frame_writer.h"
#include "render_tool/export/progress.h"
#include "render_tool/export/sequence_plan.h"
#include "render_tool/frame_watchdog.h"
#include "render_tool/offscreen_target.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace {
constexpr const char* ENCODER_PROGRAM = "ffmpeg";

// The signal that asked the run to stop; 0 while none has.
volatile sig_atomic_t stopSignal = 0;

extern "C" void noteStopSignal(int signal)
{
    stopSignal = signal;
}

// SIGINT and SIGTERM noted for a stop between frames, and SIGPIPE ignored so that an encoder
// that dies shows as a failed write, while the object lives; the old handlers come back after.
class StopSignals {
public:
    StopSignals()
    {
        stopSignal = 0;
        struct sigaction note {};
        note.sa_handler = noteStopSignal;
        note.sa_flags = SA_RESTART;
        sigemptyset(&note.sa_mask);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGINT, &note, &oldInterrupt_);
        sigaction(SIGTERM, &note, &oldTerminate_);
        sigaction(SIGPIPE, &ignore, &oldPipe_);
    }
    ~StopSignals()
    {
        sigaction(SIGINT, &oldInterrupt_, nullptr);
        sigaction(SIGTERM, &oldTerminate_, nullptr);
        sigaction(SIGPIPE, &oldPipe_, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    struct sigaction oldInterrupt_ {};
    struct sigaction oldTerminate_ {};
    struct sigaction oldPipe_ {};
};

// True when the path is an existing folder.
bool isFolder(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Seconds since the start.
double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Where the sequence starts and how it moves, from the command line and the scene it set.
SequenceMotion motionOf(const Options& options)
{
    SequenceMotion motion;
    motion.time = options.time;
    motion.timeStep = options.timeStep;
    motion.cameraYaw = app.cameraYaw;
    motion.cameraTurn = options.orbitDegrees;
    motion.lightYaw = app.lightYaw;
    motion.lightTurn = options.lightOrbitDegrees;
    motion.frameCount = options.frameCount;
    return motion;
}
} // namespace

// True when the command line asks for a sequence.
bool sequenceWanted(const Options& options)
{
    std::string problem;
    const std::optional<OutputPlan> plan = planOutput(options.outputPath, problem);
    return !plan || plan->kind != OutputPlan::Picture || options.frameCount > 1 || !options.frameRange.empty();
}

// What can be refused before a window opens.
SequenceEnd refuseSequence(const Options& options)
{
    std::string problem;
    const std::optional<OutputPlan> plan = planOutput(options.outputPath, problem);
    if (!plan)
        return {SequenceOutcome::Refused, 0, problem};
    if (plan->kind == OutputPlan::Picture && options.frameCount > 1)
        return {SequenceOutcome::Refused, 0,
                "--frames " + std::to_string(options.frameCount) + " needs an -o name with a counter, such as "
                    "frames/shot_%04d.png, or ending in .mp4, .webm or .gif"};
    if (!planFrames(options.frameRange, options.frameCount, problem))
        return {SequenceOutcome::Refused, 0, problem};
    if (plan->kind == OutputPlan::Video && !options.frameRange.empty())
        return {SequenceOutcome::Refused, 0,
                "a video is not made from a frame range: render the range as PNGs (-o frames/shot_%04d.png) "
                "and join the whole sequence with ffmpeg once every range is there"};
    if (plan->kind == OutputPlan::Picture && !options.frameRange.empty())
        return {SequenceOutcome::Refused, 0, "--frame-range needs an -o name with a counter, such as frames/shot_%04d.png"};
    if (plan->kind == OutputPlan::Video) {
        if (!programInPath(ENCODER_PROGRAM))
            return {SequenceOutcome::Refused, 0,
                    std::string("a ") + plan->video->extension + " video is made by the ffmpeg program, which is "
                        "not installed; install it with: sudo apt-get install ffmpeg"};
        if (plan->video->evenSidesOnly && (options.width % 2 != 0 || options.height % 2 != 0))
            return {SequenceOutcome::Refused, 0, std::string("a ") + plan->video->extension
                        + " video needs an even width and height; " + std::to_string(options.width) + "x"
                        + std::to_string(options.height) + " is not"};
    }
    // A sequence's folders are the start of its counter's prefix; any frame's name leads there.
    const std::string folder = outputFolder(plan->kind == OutputPlan::PngSequence ? frameFileName(plan->counter, 0)
                                                                                  : options.outputPath);
    if (!isFolder(folder))
        return {SequenceOutcome::Failed, 0, "the output folder " + folder + " does not exist"};
    return {};
}

// Draws the frames through the viewer's drawScene into the bound target and writes them.
SequenceEnd exportSequence(const Options& options, const OffscreenTarget& target)
{
    std::string problem;
    const std::optional<OutputPlan> plan = planOutput(options.outputPath, problem);
    if (!plan)
        return {SequenceOutcome::Refused, 0, problem};
    const std::optional<FrameSpan> span = planFrames(options.frameRange, options.frameCount, problem);
    if (!span)
        return {SequenceOutcome::Refused, 0, problem};
    const FrameFormat format{options.width, options.height, options.framesPerSecond, span->first};
    std::unique_ptr<FrameOutput> output = plan->kind == OutputPlan::Video
        ? makeVideo(*plan->video, options.outputPath, format)
        : makePngSequence(plan->counter, options.outputPath, format);

    FrameReadback readback(target, output->layout());
    if (!readback.ready())
        return {SequenceOutcome::Failed, 0, readback.problem()};
    const StopSignals signals;
    if (!output->open(problem))
        return {SequenceOutcome::Failed, 0, problem};

    const SequenceMotion motion = motionOf(options);
    ProgressMeter meter(span->count(), isatty(STDERR_FILENO) != 0);
    const auto start = std::chrono::steady_clock::now();
    FrameWriter writer(*output);
    // The oldest frame in flight to the writer; false once the GL or the writer failed.
    std::string readFailure;
    auto handOver = [&readback, &writer, &readFailure] {
        std::vector<unsigned char> frame = readback.take();
        if (frame.empty()) {
            readFailure = "the GL could not read a frame back";
            return false;
        }
        return writer.push(std::move(frame));
    };
    // A frame that outlasts the limit ends the run from the watchdog's thread; the frames written
    // before it stay, and a video keeps its partial name. The GL is waited for when a frame is read
    // back, a few frames after it was drawn, or when its queue is full: each wait is armed.
    const double limit = frameLimitOf(options, RENDERER);
    FrameWatchdog watchdog(limit);
    const std::string slowLine = std::string("tesmorel-render: ") + slowFrameReason(limit)
        + "; the sequence is incomplete";
    int drawn = 0;
    bool handedOver = true;
    for (; drawn < span->count() && stopSignal == 0 && handedOver; ++drawn) {
        // The frame's time and turns, by its number in the whole sequence, then the viewer's own frame.
        const FrameScene scene = frameScene(motion, span->first + drawn);
        app.shaderTime = scene.time;
        app.cameraYaw = scene.cameraYaw;
        app.lightYaw = scene.lightYaw;
        watchdog.arm(slowLine);
        drawScene(renderFrameTime(options.time, options.framesPerSecond, span->first + drawn));
        // Its copy starts; the oldest frame in flight goes to the writer once the buffers are full.
        if (readback.full())
            handedOver = handOver();
        readback.request();
        watchdog.disarm();
        std::cerr << meter.afterFrame(drawn + 1, secondsSince(start)) << std::flush;
    }
    // The frames still in flight were drawn: they are written as well, unless a write failed.
    while (readback.pending() && handedOver) {
        watchdog.arm(slowLine);
        handedOver = handOver();
        watchdog.disarm();
    }
    writer.finish();

    const int written = writer.written();
    const std::string failure = !writer.problem().empty() ? writer.problem() : readFailure;
    const bool cutShort = drawn < span->count();
    const Stop stop = !failure.empty() ? Stop::Failed : cutShort ? Stop::Interrupted : Stop::None;
    std::cerr << meter.finish(written, secondsSince(start)) << std::flush;
    SequenceEnd end;
    const bool kept = output->close(written, span->count(), stop, failure, end.message);
    end.outcome = stop == Stop::Interrupted ? SequenceOutcome::Interrupted
        : kept                              ? SequenceOutcome::Written
                                            : SequenceOutcome::Failed;
    if (stop == Stop::Interrupted)
        end.signal = stopSignal;
    return end;
}
