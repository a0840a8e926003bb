// Frames per second of an export next to the viewer's own frame rate: the same pair, object and
// size, drawn by the viewer's displayFrame in its window, then exported to a PNG sequence and to an
// MP4 by tesmorel-render's export code, in one process and one run.
#include "app/app_state.h"
#include "app/command_line.h"
#include "input/input.h"
#include "options/options.h"
#include "render/render.h"
#include "render_tool/export/export.h"
#include "render_tool/offscreen_target.h"

#include <GL/glew.h>
#include <GL/freeglut.h>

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

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {
constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
constexpr int DEFAULT_FRAMES = 300;
constexpr int DEFAULT_RUNS = 3;
// The export should keep up with this share of the viewer's rate.
constexpr double TARGET_SHARE = 0.8;
constexpr const char* WINDOW_TITLE = "Tesmorel export benchmark";
// Rounds of GLUT's event loop that let the window be mapped and its first reshape arrive.
constexpr int SETTLE_EVENT_ROUNDS = 20;

// Both output streams sent to /dev/null while it lives: the build report and the progress lines
// are not what is timed.
class SilencedOutput {
public:
    SilencedOutput()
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
    ~SilencedOutput()
    {
        std::cout.flush();
        std::cerr.flush();
        for (int i = 0; i < 2; ++i) {
            dup2(saved_[i], STREAMS[i]);
            close(saved_[i]);
        }
    }
    SilencedOutput(const SilencedOutput&) = delete;
    SilencedOutput& operator=(const SilencedOutput&) = delete;

private:
    static constexpr int STREAMS[2] = {STDOUT_FILENO, STDERR_FILENO};
    int saved_[2] = {-1, -1};
};

void ignoreDisplay() {}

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

// The viewer's loop without GLUT's: the idle step of the time, then displayFrame with its swap,
// frame after frame; the last one waited for.
double viewerFramesPerSecond(int frames)
{
    const auto start = Clock::now();
    for (int i = 0; i < frames; ++i) {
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
    if (end.exitStatus != EXIT_SUCCESS) {
        problem = end.message;
        return 0.0;
    }
    return frames / seconds;
}

// Reads --frames=N and --runs=N; false on anything else.
bool parseArguments(int argc, char** argv, int& frames, int& runs)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--frames=", 9) == 0)
            frames = std::max(1, std::atoi(argv[i] + 9));
        else if (std::strncmp(argv[i], "--runs=", 7) == 0)
            runs = std::max(1, std::atoi(argv[i] + 7));
        else
            return false;
    }
    return true;
}
} // namespace

// Opens the window, runs the viewer's start-up, then times each way of drawing the frames, in
// turns, and prints the medians; status 1 when an export failed or the start-up left no program.
int main(int argc, char** argv)
{
    int frames = DEFAULT_FRAMES;
    int runs = DEFAULT_RUNS;
    if (!parseArguments(argc, argv, frames, runs)) {
        std::cerr << "Usage: " << argv[0] << " [--frames=N] [--runs=N]" << std::endl;
        return 2;
    }
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    int glutArgc = 1;
    glutInit(&glutArgc, argv);
    glutInitWindowSize(WIDTH, HEIGHT);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutCreateWindow(WINDOW_TITLE);
    glutDisplayFunc(ignoreDisplay);
    glutReshapeFunc(onReshape);
    for (int round = 0; round < SETTLE_EVENT_ROUNDS; ++round)
        glutMainLoopEvent();

    // The viewer's state and start-up on its default data, and one frame to warm the GL up.
    takeCommandLine(argv[0], DEFAULT_OPTIONS);
    setViewerDefaults();
    onReshape(WIDTH, HEIGHT);
    {
        SilencedOutput silenced;
        displayFrame();
        glFinish();
    }
    if (app.program.get() == 0) {
        std::cerr << "The viewer's start-up built no program; run from the folder with shaders/ and textures/."
                  << std::endl;
        return EXIT_FAILURE;
    }

    char folderName[] = "/tmp/tesmorel-export-bench-XXXXXX";
    if (mkdtemp(folderName) == nullptr)
        return EXIT_FAILURE;
    const std::string folder = folderName;
    struct Way {
        const char* name;
        std::function<double(std::string&)> framesPerSecond;
        std::vector<double> rates;
    } ways[] = {
        {"viewer (displayFrame and swap)", [frames](std::string&) { return viewerFramesPerSecond(frames); }, {}},
        {"export to PNG sequence", [frames, &folder](std::string& problem) {
             return exportFramesPerSecond(frames, folder + "/frame_%04d.png", problem); }, {}},
        {"export to MP4", [frames, &folder](std::string& problem) {
             return exportFramesPerSecond(frames, folder + "/clip.mp4", problem); }, {}},
    };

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
            const double rate = way.framesPerSecond(problem);
            if (rate <= 0.0) {
                std::cerr << way.name << " failed: " << problem << std::endl;
                failed = true;
                break;
            }
            way.rates.push_back(rate);
        }
    }
    fs::remove_all(folder);
    if (failed)
        return EXIT_FAILURE;

    const double viewer = median(ways[0].rates);
    for (const Way& way : ways) {
        const double rate = median(way.rates);
        std::printf("  %-32s %7.1f frames/s  (%.2fx the viewer; runs:", way.name, rate, rate / viewer);
        for (double each : way.rates)
            std::printf(" %.1f", each);
        std::printf(")\n");
    }
    const double mp4Share = median(ways[2].rates) / viewer;
    std::printf("  MP4 export at %.2fx the viewer's rate: %s the %.1fx target\n", mp4Share,
                mp4Share >= TARGET_SHARE ? "meets" : "misses", TARGET_SHARE);
    return EXIT_SUCCESS;
}
