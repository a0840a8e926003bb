// Frames per second of an export next to the viewer's own frame rate: the same pair, object and
// size, drawn by the viewer's displayFrame in its window, then exported to a PNG sequence and to an
// MP4 by tesmorel-render's export code, in one process and one run; each part of an exported frame
// timed alone (the drawing, the GL's conversion, the read-back, the pipe, ffmpeg, the PNG encoder);
// and, given --render, whole tesmorel-render processes timed from outside.
#include "bench_process.h"
#include "bench_window.h"

#include "app/app_state.h"
#include "input/input.h"
#include "options/options.h"
#include "render/render.h"
#include "render_tool/export/encoder_process.h"
#include "render_tool/export/export.h"
#include "render_tool/export/frame_readback.h"
#include "render_tool/export/sequence_plan.h"
#include "render_tool/offscreen_target.h"
#include "render_tool/png_file.h"
#include "sys/child_process.h"

#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {
constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
constexpr int DEFAULT_FRAMES = 300;
constexpr int DEFAULT_RUNS = 3;
// The MP4 export should keep up with this share of the viewer's rate, the PNG sequence with the
// second.
constexpr double TARGET_SHARE = 0.9;
constexpr double PNG_TARGET_SHARE = 0.5;
// The frames of the short run that the long one is set against, when timed from outside: what the
// two differ by is the frames alone, without the start-up and the end.
constexpr int SHORT_RUN_FRAMES = 30;
constexpr const char* WINDOW_TITLE = "Tesmorel export benchmark";

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// The viewer's loop without GLUT's: the idle step of the time, then displayFrame, until it has
// drawn the frames; the last one waited for. displayFrame draws only once the frame before has
// finished and been swapped, so the rounds of the loop outnumber the frames and are not counted.
double viewerFramesPerSecond(int frames)
{
    const int drawnBefore = app.framesDrawn;
    const auto start = Clock::now();
    while (app.framesDrawn - drawnBefore < frames) {
        onIdle();
        displayFrame();
    }
    glFinish();
    return frames / secondsSince(start);
}

// One export of the frames to the path, through a fresh offscreen target; 0 when it failed.
double exportFramesPerSecond(int frames, const std::string& path, std::string& problem)
{
    Options options;
    options.frameCount = frames;
    options.framesGiven = true;
    options.outputPath = path;
    const auto start = Clock::now();
    SequenceEnd end;
    {
        OffscreenTarget target(WIDTH, HEIGHT);
        SilencedOutput silenced;
        end = exportSequence(options, target);
    }
    const double seconds = secondsSince(start);
    if (end.outcome != SequenceOutcome::Written) {
        problem = end.message;
        return 0.0;
    }
    return frames / seconds;
}

// Reads --frames=N, --runs=N, --render=PATH and --parts-only; false on anything else.
bool parseArguments(int argc, char** argv, int& frames, int& runs, std::string& render, bool& partsOnly)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--parts-only") == 0) {
            partsOnly = true;
            continue;
        }
        if (std::strncmp(argv[i], "--frames=", 9) == 0)
            frames = std::max(1, std::atoi(argv[i] + 9));
        else if (std::strncmp(argv[i], "--runs=", 7) == 0)
            runs = std::max(1, std::atoi(argv[i] + 7));
        else if (std::strncmp(argv[i], "--render=", 9) == 0)
            render = argv[i] + 9;
        else
            return false;
    }
    return true;
}

// Milliseconds per frame of a loop of the given frames; the GL waited for at its end.
double millisecondsPerFrame(int frames, const std::function<void()>& frame)
{
    const auto start = Clock::now();
    for (int i = 0; i < frames; ++i)
        frame();
    glFinish();
    return 1000.0 * secondsSince(start) / frames;
}

// The processor seconds of this process's threads or of its children reaped so far.
double processorSeconds(int who)
{
    struct rusage usage {};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double childProcessorSeconds()
{
    return processorSeconds(RUSAGE_CHILDREN);
}

// Every processor second spent so far: this process's threads (the GL's among them) and its
// children's (ffmpeg, tesmorel-render).
double allProcessorSeconds()
{
    return processorSeconds(RUSAGE_SELF) + processorSeconds(RUSAGE_CHILDREN);
}

// Milliseconds per frame of the frame written again and again into a child's input, then the
// child's processor milliseconds per frame; a negative time when the child failed.
std::pair<double, double> feedChild(const std::vector<std::string>& command, const std::vector<unsigned char>& frame,
                                    int frames)
{
    const double before = childProcessorSeconds();
    const auto start = Clock::now();
    EncoderProcess child(command);
    bool written = child.started();
    for (int i = 0; i < frames && written; ++i)
        written = child.send(frame.data(), frame.size());
    const bool finished = child.finish();
    const double wall = 1000.0 * secondsSince(start) / frames;
    const double processor = 1000.0 * (childProcessorSeconds() - before) / frames;
    return {written && finished ? wall : -1.0, processor};
}

// Seconds a tesmorel-render process takes from start to exit, its output thrown away; a negative
// time when it failed.
double renderSeconds(const std::string& render, const std::vector<std::string>& arguments)
{
    std::vector<std::string> command = {render};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const auto start = Clock::now();
    ChildProcess child;
    if (startInFolder(child, command, ".") != 0)
        return -1.0;
    const int status = child.wait();
    const double seconds = secondsSince(start);
    return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1.0;
}

// One part of an exported frame, timed alone: its median and each run, in milliseconds a frame,
// and the processor milliseconds a frame of every thread and child, which other work on the
// machine sways less.
struct Part {
    const char* name;
    std::function<double()> milliseconds;
    std::vector<double> runs;
    std::vector<double> processor;
};

// The viewer's frame drawn into a target of the export's size, with the scene moving as in an
// export, each run; then the GL's conversion of it, the read-backs, the pipe, ffmpeg and the PNG
// encoder, each alone on the last frame drawn. Prints the median of each and returns the failures.
bool timeParts(int frames, int runs)
{
    OffscreenTarget target(WIDTH, HEIGHT);
    FrameReadback planes(target, FrameLayout::Yuv420TopDown);
    FrameReadback rgb(target, FrameLayout::RgbBottomUp);
    if (!target.ready() || !planes.ready() || !rgb.ready()) {
        std::cerr << "The parts' target or read-back failed: " << target.problem() << planes.problem() << rgb.problem()
                  << std::endl;
        return false;
    }
    // The viewer's drawing of a frame, as the export calls it: every call draws.
    int frame = 0;
    auto draw = [&frame] {
        app.shaderTime += 0.01f;
        app.cameraYaw += 0.5;
        drawScene(renderFrameTime(0.0, 30.0, frame++));
    };
    draw();
    glFinish();
    planes.request();
    const std::vector<unsigned char> yuvFrame = planes.take();
    rgb.request();
    std::vector<unsigned char> rgbFrame = rgb.take();
    std::vector<std::string> yuvEncoder = encoderCommand(videoFormats()[0], WIDTH, HEIGHT, 30.0, "/dev/null");
    // The encoder of the RGB frames as the export gave them before the GL's conversion.
    std::vector<std::string> rgbEncoder = yuvEncoder;
    auto yuvAt = std::find(rgbEncoder.begin(), rgbEncoder.end(), "yuv420p");
    *yuvAt = "rgb24";
    const auto tags = std::find(rgbEncoder.begin(), rgbEncoder.end(), "-color_range");
    rgbEncoder.erase(tags, tags + 8);
    for (auto* command : {&yuvEncoder, &rgbEncoder}) {
        std::replace(command->begin(), command->end(), std::string("file:/dev/null"), std::string("-"));
        std::replace(command->begin(), command->end(), std::string("mp4"), std::string("null"));
        command->erase(std::find(command->begin(), command->end(), "-movflags"),
                       std::find(command->begin(), command->end(), "-movflags") + 2);
    }
    const std::vector<std::string> pipeOnly = {"cat"};
    double encoderProcessor = 0.0;
    double rgbEncoderProcessor = 0.0;

    Part parts[] = {
        {"draw: drawScene into the target", [&] { return millisecondsPerFrame(frames, draw); }, {}, {}},
        {"draw, conversion, ring read-back (export's GL)", [&] {
             const double milliseconds = millisecondsPerFrame(frames, [&] {
                 draw();
                 if (planes.full())
                     planes.take();
                 planes.request();
             });
             while (planes.pending())
                 planes.take();
             return milliseconds; }, {}, {}},
        {"draw, then RGB read-back as before", [&] {
             return millisecondsPerFrame(frames, [&] {
                 draw();
                 rgbFrame = target.readPixels();
             }); }, {}, {}},
        {"GL conversion to 4:2:0 planes", [&] { return millisecondsPerFrame(frames, [&] { planes.convert(); glFinish(); }); }, {}, {}},
        {"planes: conversion and ring read-back", [&] { return millisecondsPerFrame(frames, [&] { planes.request(); planes.take(); }); }, {}, {}},
        {"RGB read-back, glFinish then glReadPixels", [&] { return millisecondsPerFrame(frames, [&] { rgbFrame = target.readPixels(); }); }, {}, {}},
        {"pipe: planes into cat", [&] { return feedChild(pipeOnly, yuvFrame, frames).first; }, {}, {}},
        {"pipe: RGB into cat", [&] { return feedChild(pipeOnly, rgbFrame, frames).first; }, {}, {}},
        {"ffmpeg: x264 of the planes, piped", [&] {
             const auto [wall, processor] = feedChild(yuvEncoder, yuvFrame, frames);
             encoderProcessor = processor;
             return wall; }, {}, {}},
        {"ffmpeg: RGB, its conversion and x264", [&] {
             const auto [wall, processor] = feedChild(rgbEncoder, rgbFrame, frames);
             rgbEncoderProcessor = processor;
             return wall; }, {}, {}},
        {"PNG encode (libpng, fast), one thread", [&] {
             std::vector<unsigned char> png;
             std::string problem;
             return millisecondsPerFrame(frames, [&] { encodePng(WIDTH, HEIGHT, rgbFrame.data(), PngEffort::Fast, png, problem); }); }, {}, {}},
        {"PNG encode (libpng, small), one thread", [&] {
             std::vector<unsigned char> png;
             std::string problem;
             return millisecondsPerFrame(frames, [&] { encodePng(WIDTH, HEIGHT, rgbFrame.data(), PngEffort::Small, png, problem); }); }, {}, {}},
    };
    bool failed = false;
    std::vector<double> encoderProcessors;
    std::vector<double> rgbEncoderProcessors;
    for (int run = 0; run < runs; ++run) {
        for (Part& part : parts) {
            const double before = allProcessorSeconds();
            const double milliseconds = part.milliseconds();
            part.processor.push_back(1000.0 * (allProcessorSeconds() - before) / frames);
            failed = failed || milliseconds < 0.0;
            part.runs.push_back(milliseconds);
        }
        encoderProcessors.push_back(encoderProcessor);
        rgbEncoderProcessors.push_back(rgbEncoderProcessor);
    }
    std::printf("Parts of an exported frame at %dx%d, milliseconds a frame, median of %d runs of %d frames:\n", WIDTH,
                HEIGHT, runs, frames);
    for (const Part& part : parts) {
        std::printf("  %-46s %7.2f ms, processor %6.2f ms  (runs:", part.name, median(part.runs),
                    median(part.processor));
        for (double each : part.runs)
            std::printf(" %.2f", each);
        std::printf(")\n");
    }
    std::printf("  ffmpeg's processor time a frame: %.2f ms from the planes, %.2f ms from RGB\n",
                median(encoderProcessors), median(rgbEncoderProcessors));
    if (failed)
        std::cerr << "A part failed: a child did not run to its end" << std::endl;
    return !failed;
}
} // namespace

// Opens the window, runs the viewer's start-up, then times each way of drawing the frames, in
// turns, and prints the medians; status 1 when an export failed or the start-up left no program.
int main(int argc, char** argv)
{
    int frames = DEFAULT_FRAMES;
    int runs = DEFAULT_RUNS;
    std::string render;
    bool partsOnly = false;
    if (!parseArguments(argc, argv, frames, runs, render, partsOnly)) {
        std::cerr << "Usage: " << argv[0] << " [--frames=N] [--runs=N] [--render=PATH] [--parts-only]" << std::endl;
        return 2;
    }
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    // The viewer's window, state and start-up on its default data, and one frame to warm the GL up.
    if (!openViewerWindow(argv[0], WINDOW_TITLE)) {
        std::cerr << "The viewer's start-up built no program; run from the folder with shaders/ and textures/."
                  << std::endl;
        return EXIT_FAILURE;
    }

    if (partsOnly)
        return timeParts(frames, runs) ? EXIT_SUCCESS : EXIT_FAILURE;

    char folderName[] = "/tmp/tesmorel-export-bench-XXXXXX";
    if (mkdtemp(folderName) == nullptr)
        return EXIT_FAILURE;
    const std::string folder = folderName;
    // A way of making the frames: its rate and, less swayed by other work on the machine, the
    // processor milliseconds a frame costs, over every thread and child.
    struct Way {
        const char* name;
        std::function<double(std::string&, double&)> framesPerSecond;
        std::vector<double> rates;
        std::vector<double> processor;
    };
    auto inProcess = [frames](std::function<double(std::string&)> way) {
        return [frames, way](std::string& problem, double& processor) {
            const double before = allProcessorSeconds();
            const double rate = way(problem);
            processor = 1000.0 * (allProcessorSeconds() - before) / frames;
            return rate;
        };
    };
    std::vector<Way> ways = {
        {"viewer (displayFrame and swap)", inProcess([frames](std::string&) { return viewerFramesPerSecond(frames); }), {}, {}},
        {"export to PNG sequence", inProcess([frames, &folder](std::string& problem) {
             return exportFramesPerSecond(frames, folder + "/frame_%04d.png", problem); }), {}, {}},
        {"export to MP4", inProcess([frames, &folder](std::string& problem) {
             return exportFramesPerSecond(frames, folder + "/clip.mp4", problem); }), {}, {}},
    };
    // Whole processes: a long and a short run, whose difference is the frames alone; a run of few
    // frames differs from the short one by less than a start-up varies, and is not timed so.
    const int shortFrames = SHORT_RUN_FRAMES;
    const bool timedFromOutside = !render.empty() && frames >= 2 * SHORT_RUN_FRAMES;
    if (!render.empty() && !timedFromOutside)
        std::cout << "  (not timed from outside: that needs at least " << 2 * SHORT_RUN_FRAMES << " frames)" << std::endl;
    auto fromOutside = [render, frames, shortFrames](const std::string& output, std::string& problem,
                                                     double& processor) {
        auto seconds = [&](int count) {
            return renderSeconds(render, {"--size", std::to_string(WIDTH) + "x" + std::to_string(HEIGHT), "--frames",
                                          std::to_string(count), "-o", output});
        };
        const double beforeLong = childProcessorSeconds();
        const double longRun = seconds(frames);
        const double beforeShort = childProcessorSeconds();
        const double shortRun = seconds(shortFrames);
        processor = 1000.0 * ((beforeShort - beforeLong) - (childProcessorSeconds() - beforeShort)) / (frames - shortFrames);
        if (longRun <= 0.0 || shortRun <= 0.0 || longRun <= shortRun) {
            problem = render + " failed or took no time for its frames";
            return 0.0;
        }
        return (frames - shortFrames) / (longRun - shortRun);
    };
    if (timedFromOutside) {
        ways.push_back({"tesmorel-render to PNG, from outside", [&folder, fromOutside](std::string& problem, double& processor) {
                            return fromOutside(folder + "/outside_%04d.png", problem, processor); }, {}, {}});
        ways.push_back({"tesmorel-render to MP4, from outside", [&folder, fromOutside](std::string& problem, double& processor) {
                            return fromOutside(folder + "/outside.mp4", problem, processor); }, {}, {}});
    }

    std::ifstream load("/proc/loadavg");
    std::string one, five, fifteen;
    load >> one >> five >> fifteen;
    std::cout << "Export benchmark: " << frames << " frames of the toon teapot at " << WIDTH << "x" << HEIGHT
              << ", median of " << runs << " runs taken in turns; load average " << one << " " << five << " "
              << fifteen << std::endl;
    bool failed = false;
    for (int run = 0; run < runs && !failed; ++run) {
        for (Way& way : ways) {
            std::string problem;
            double processor = 0.0;
            const double rate = way.framesPerSecond(problem, processor);
            if (rate <= 0.0) {
                std::cerr << way.name << " failed: " << problem << std::endl;
                failed = true;
                break;
            }
            way.rates.push_back(rate);
            way.processor.push_back(processor);
        }
    }
    fs::remove_all(folder);
    if (failed)
        return EXIT_FAILURE;

    const double viewer = median(ways[0].rates);
    for (const Way& way : ways) {
        const double rate = median(way.rates);
        std::printf("  %-38s %7.1f frames/s  (%.2fx the viewer; runs:", way.name, rate, rate / viewer);
        for (double each : way.rates)
            std::printf(" %.1f", each);
        std::printf("); processor %.1f ms a frame\n", median(way.processor));
    }
    if (timedFromOutside)
        std::printf("  (from outside: %d frames against %d, by the difference of the two runs' times)\n", frames,
                    shortFrames);
    const double mp4Share = median(ways[2].rates) / viewer;
    std::printf("  MP4 export at %.2fx the viewer's rate: %s the %.1fx target\n", mp4Share,
                mp4Share >= TARGET_SHARE ? "meets" : "misses", TARGET_SHARE);
    const double pngShare = median(ways[1].rates) / viewer;
    std::printf("  PNG sequence at %.2fx the viewer's rate: %s the %.1fx target\n", pngShare,
                pngShare >= PNG_TARGET_SHARE ? "meets" : "misses", PNG_TARGET_SHARE);
    return timeParts(frames, runs) ? EXIT_SUCCESS : EXIT_FAILURE;
}
