// Start-up to first frame: starts the viewer in a scratch copy of its data, again and again, and
// times each start from its spawn until the centre pixel of its window is no longer black; and, when
// asked, tesmorel-render's start-up and one picture, to its exit. With several shader cache
// settings the starts are taken in turns, the cache in a folder of the scratch copy's own.
#include "bench_process.h"
#include "option_value.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {
constexpr int DEFAULT_RUNS = 7;
constexpr double TARGET_MILLISECONDS = 500.0;
constexpr auto POLL_INTERVAL = std::chrono::microseconds(500);
constexpr auto RUN_TIMEOUT = std::chrono::seconds(20);
constexpr unsigned long RGB_MASK = 0xffffff;
constexpr const char* VIEWER_TITLE = "Tesmorel";
constexpr const char* SCRATCH_TEMPLATE = "/tmp/tesmorel-startup-XXXXXX";
// The data the viewer reads by default, relative to its working directory.
const char* const DATA_DIRECTORIES[] = {"shaders", "textures"};

// A setting of Mesa's shader cache a start is made with: the variable's value, or none to leave
// it unset, and the name printed for it.
struct CacheSetting {
    const char* name;
    const char* value;
    const char* meaning;
};

// The settings by the names --shader-cache= takes.
const CacheSetting CACHE_SETTINGS[] = {
    {"off", "true", "cache off (MESA_SHADER_CACHE_DISABLE=true)"},
    {"on", "false", "cache on and warm, no second compile for the log (MESA_SHADER_CACHE_DISABLE=false)"},
    {"default", nullptr, "cache left to the program, warm (MESA_SHADER_CACHE_DISABLE unset)"},
};

// What the command line asks for.
struct Options {
    std::string viewer = "build/tesmorel";
    std::string render;  // tesmorel-render, timed too when given
    std::string screenShader; // a fragment file: the viewer started with it too, in turns (--screen)
    std::string data = ".";
    int runs = DEFAULT_RUNS;
    std::vector<const CacheSetting*> cacheSettings;
};

// The settings named in a comma-separated list; empty when a name is unknown.
std::vector<const CacheSetting*> cacheSettingsNamed(const std::string& list)
{
    std::vector<const CacheSetting*> settings;
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        const std::string name = list.substr(start, comma - start);
        const auto found = std::find_if(std::begin(CACHE_SETTINGS), std::end(CACHE_SETTINGS),
                                        [&name](const CacheSetting& setting) { return name == setting.name; });
        if (found == std::end(CACHE_SETTINGS))
            return {};
        settings.push_back(&*found);
        start = comma + 1;
    }
    return settings;
}

// One start: when the window became viewable and when its first frame showed, in milliseconds.
struct Start {
    double mappedMs = 0.0;
    double frameMs = 0.0;
};

// Milliseconds from one instant to another.
double millisecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// X errors are expected while the window is still being made or already gone: ignore them.
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// Reads --viewer=, --render=, --data=, --runs=, --screen-shader= and
// --shader-cache=off|on|default[,...]; false on anything else.
bool parseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&arg](const char* prefix) { return optionValue(arg, prefix); };
        if (auto viewerValue = value("--viewer="))
            options.viewer = *viewerValue;
        else if (auto dataValue = value("--data="))
            options.data = *dataValue;
        else if (auto runsValue = value("--runs="))
            options.runs = std::max(1, std::atoi(runsValue->c_str()));
        else if (auto renderValue = value("--render="))
            options.render = *renderValue;
        else if (auto screenValue = value("--screen-shader="))
            options.screenShader = fs::absolute(*screenValue).string();
        else if (auto shaderCacheValue = value("--shader-cache=")) {
            options.cacheSettings = cacheSettingsNamed(*shaderCacheValue);
            if (options.cacheSettings.empty())
                return false;
        } else
            return false;
    }
    if (options.cacheSettings.empty())
        options.cacheSettings.push_back(&CACHE_SETTINGS[0]);
    return true;
}

// The top-level windows there are now.
std::vector<Window> topLevelWindows(Display* display)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> windows;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        windows.assign(children, children + count);
        if (children != nullptr)
            XFree(children);
    }
    return windows;
}

// True when the window carries the viewer's title.
bool hasViewerTitle(Display* display, Window window)
{
    char* name = nullptr;
    bool matches = false;
    if (XFetchName(display, window, &name) && name != nullptr) {
        matches = std::strcmp(name, VIEWER_TITLE) == 0;
        XFree(name);
    }
    return matches;
}

// A viewable top-level window with the viewer's title that was not there before the start, or
// None while there is none yet. freeglut sets no _NET_WM_PID, so the window is known by being new.
Window findViewerWindow(Display* display, const std::vector<Window>& before)
{
    for (const Window window : topLevelWindows(display)) {
        XWindowAttributes attributes;
        if (std::find(before.begin(), before.end(), window) == before.end() && hasViewerTitle(display, window)
            && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
            return window;
    }
    return None;
}

// True when the pixel at the centre of the window is anything but black.
bool centreLit(Display* display, Window window)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return false;
    XImage* image = XGetImage(display, window, attributes.width / 2, attributes.height / 2, 1, 1, AllPlanes,
                              ZPixmap);
    if (image == nullptr)
        return false;
    const bool lit = (XGetPixel(image, 0, 0) & RGB_MASK) != 0;
    XDestroyImage(image);
    return lit;
}

// Starts the program with its arguments in the scratch directory under the cache setting, its
// output thrown away; false when it could not start.
bool startProgram(ChildProcess& child, const std::vector<std::string>& command, const CacheSetting& cache,
                  const std::string& scratch)
{
    const std::string cacheFolder = (fs::path(scratch) / "cache").string();
    return startInFolder(child, command, scratch,
                         {{"MESA_SHADER_CACHE_DISABLE", cache.value}, {"MESA_SHADER_CACHE_DIR", cacheFolder.c_str()}})
        == 0;
}

// The processor milliseconds of the children reaped so far, every thread of theirs.
double childProcessorMs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// One tesmorel-render run: the wall-clock time to its exit and the processor time of all its
// threads, which a loaded machine changes less, in milliseconds.
struct RenderRun {
    double wallMs = 0.0;
    double cpuMs = 0.0;
};

// One tesmorel-render run drawing one picture, to its exit; nothing when it failed.
std::optional<RenderRun> timeOneRender(const Options& options, const CacheSetting& cache, const std::string& scratch)
{
    const double processorBefore = childProcessorMs();
    const Clock::time_point begin = Clock::now();
    ChildProcess render;
    if (!startProgram(render, {options.render, "-o", "out.png"}, cache, scratch))
        return std::nullopt;
    const int status = render.wait();
    const Clock::time_point end = Clock::now();
    if (status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return RenderRun{millisecondsBetween(begin, end), childProcessorMs() - processorBefore};
}

// One start, polled until the first frame shows; nothing when it does not within the timeout.
std::optional<Start> timeOneStart(Display* display, const Options& options, const CacheSetting& cache,
                                  const std::string& scratch, const std::string& shader = {})
{
    const std::vector<Window> before = topLevelWindows(display);
    const Clock::time_point begin = Clock::now();
    std::vector<std::string> command = {options.viewer};
    if (!shader.empty())
        command.push_back(shader);
    ChildProcess viewer;
    if (!startProgram(viewer, command, cache, scratch))
        return std::nullopt;
    Start start;
    Window window = None;
    bool shown = false;
    while (Clock::now() - begin < RUN_TIMEOUT) {
        int status = 0;
        if (viewer.tryWait(status))
            return std::nullopt;
        if (window == None) {
            window = findViewerWindow(display, before);
            if (window != None)
                start.mappedMs = millisecondsBetween(begin, Clock::now());
        }
        if (window != None && centreLit(display, window)) {
            start.frameMs = millisecondsBetween(begin, Clock::now());
            shown = true;
            break;
        }
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
    viewer.signal(SIGTERM);
    viewer.wait();
    if (!shown)
        return std::nullopt;
    return start;
}

// The middle value; the mean of the two middle values for an even count.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// The load averages of /proc/loadavg.
std::string loadAverage()
{
    std::ifstream load("/proc/loadavg");
    std::string one, five, fifteen;
    load >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// Copies the viewer's data directories into a new scratch directory and returns its path.
std::string makeScratchCopy(const std::string& data)
{
    std::string scratch = SCRATCH_TEMPLATE;
    if (mkdtemp(scratch.data()) == nullptr)
        return {};
    for (const char* directory : DATA_DIRECTORIES)
        fs::copy(fs::path(data) / directory, fs::path(scratch) / directory, fs::copy_options::recursive);
    return scratch;
}
} // namespace

// Times the starts the command line asks for and prints each with the median.
int main(int argc, char** argv)
{
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::cerr << "usage: " << argv[0]
                  << " [--viewer=build/tesmorel] [--data=DIR with shaders/ and textures/] [--runs=7]"
                     " [--render=build/tesmorel-render] [--screen-shader=FILE] [--shader-cache=off|on|default[,...]]"
                  << std::endl;
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::cerr << "Cannot open the X display; set DISPLAY." << std::endl;
        return 1;
    }
    XSetErrorHandler(ignoreXError);
    const std::string scratch = makeScratchCopy(options.data);
    if (scratch.empty()) {
        std::cerr << "Cannot make a scratch directory." << std::endl;
        return 1;
    }

    // One start of each program untimed with the cache on, so that the cache is warm for the runs.
    std::cout << "Start-up to first frame: " << options.viewer << " in a copy of " << options.data
              << "/{shaders,textures}";
    if (!options.render.empty())
        std::cout << "; " << options.render << " -o out.png, start to exit";
    std::cout << "; load average " << loadAverage() << std::endl;
    const bool cacheUsed = std::any_of(options.cacheSettings.begin(), options.cacheSettings.end(),
                                       [](const CacheSetting* setting) { return setting != &CACHE_SETTINGS[0]; });
    if (cacheUsed && (!timeOneStart(display, options, CACHE_SETTINGS[1], scratch)
                      || (!options.render.empty() && !timeOneRender(options, CACHE_SETTINGS[1], scratch)))) {
        std::cerr << "the start that warms the cache failed" << std::endl;
        fs::remove_all(scratch);
        return 1;
    }

    // Each setting's starts, taken in turns.
    struct Timings {
        std::vector<double> mapped;
        std::vector<double> frames;
        std::vector<double> renders;
        std::vector<double> renderCpu;
    };
    std::vector<Timings> timings(options.cacheSettings.size());
    std::vector<double> screenFrames;
    for (int run = 1; run <= options.runs; ++run) {
        // The fragment file over the whole window, under the first setting, before that setting's
        // start of the pair.
        if (!options.screenShader.empty()) {
            const std::optional<Start> start = timeOneStart(display, options, *options.cacheSettings[0], scratch,
                                                            options.screenShader);
            if (!start) {
                std::cerr << "run " << run << " (--screen): no frame on screen within the timeout" << std::endl;
                fs::remove_all(scratch);
                return 1;
            }
            std::printf("run %d, --screen %s: first frame %7.1f ms\n", run, options.screenShader.c_str(), start->frameMs);
            screenFrames.push_back(start->frameMs);
        }
        for (std::size_t k = 0; k < options.cacheSettings.size(); ++k) {
            const CacheSetting& cache = *options.cacheSettings[k];
            const std::optional<Start> start = timeOneStart(display, options, cache, scratch);
            if (!start) {
                std::cerr << "run " << run << " (" << cache.name << "): no frame on screen within the timeout"
                          << std::endl;
                fs::remove_all(scratch);
                return 1;
            }
            std::printf("run %d, cache %-7s: window viewable %7.1f ms, first frame %7.1f ms", run, cache.name,
                        start->mappedMs, start->frameMs);
            timings[k].mapped.push_back(start->mappedMs);
            timings[k].frames.push_back(start->frameMs);
            if (!options.render.empty()) {
                const std::optional<RenderRun> render = timeOneRender(options, cache, scratch);
                if (!render) {
                    std::printf("\n");
                    std::cerr << "run " << run << " (" << cache.name << "): the renderer failed" << std::endl;
                    fs::remove_all(scratch);
                    return 1;
                }
                std::printf(", renderer %7.1f ms (processor %6.1f ms)", render->wallMs, render->cpuMs);
                timings[k].renders.push_back(render->wallMs);
                timings[k].renderCpu.push_back(render->cpuMs);
            }
            std::printf("\n");
        }
    }
    for (std::size_t k = 0; k < options.cacheSettings.size(); ++k) {
        const std::vector<double>& frames = timings[k].frames;
        const double frameMedian = median(frames);
        std::printf("%s: median of %d: window viewable %.1f ms, first frame %.1f ms (min %.1f, max %.1f); "
                    "target %.0f ms %s",
                    options.cacheSettings[k]->meaning, options.runs, median(timings[k].mapped), frameMedian,
                    *std::min_element(frames.begin(), frames.end()), *std::max_element(frames.begin(), frames.end()),
                    TARGET_MILLISECONDS, frameMedian < TARGET_MILLISECONDS ? "met" : "missed");
        if (!timings[k].renders.empty())
            std::printf("; renderer %.1f ms (processor %.1f ms)", median(timings[k].renders),
                        median(timings[k].renderCpu));
        std::printf("\n");
    }
    if (!screenFrames.empty())
        std::printf("--screen %s, %s: median first frame %.1f ms, over the pair's %.2f\n", options.screenShader.c_str(),
                    options.cacheSettings[0]->name, median(screenFrames), median(screenFrames) / median(timings[0].frames));
    // What the second compile for the log costs: the default over the cache without it.
    const auto settingIndex = [&options](const char* name) {
        for (std::size_t k = 0; k < options.cacheSettings.size(); ++k)
            if (std::strcmp(options.cacheSettings[k]->name, name) == 0)
                return static_cast<int>(k);
        return -1;
    };
    const int withLogs = settingIndex("default");
    const int withoutLogs = settingIndex("on");
    if (withLogs >= 0 && withoutLogs >= 0) {
        std::printf("default over cache on without the second compile: first frame %.2f",
                    median(timings[withLogs].frames) / median(timings[withoutLogs].frames));
        if (!options.render.empty())
            std::printf(", renderer %.2f (processor time %.2f)",
                        median(timings[withLogs].renders) / median(timings[withoutLogs].renders),
                        median(timings[withLogs].renderCpu) / median(timings[withoutLogs].renderCpu));
        std::printf(" (target 1.15)\n");
    }
    std::fflush(stdout);
    fs::remove_all(scratch);
    XCloseDisplay(display);
    return 0;
}
