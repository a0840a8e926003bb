// Save to picture with --watch: the viewer started on a scratch copy of its data, its fragment file
// saved with a new red channel again and again, each save timed until the centre pixel of the
// viewer's window shows that red; beside it, in turns, the bare compile, link and first draw of the
// same source in this process, timed until its own window shows the same red. Both use Mesa's
// shader cache, each in a folder of its own.
#include "bare_scene.h"
#include "bench_process.h"
#include "bench_support.h"
#include "bench_window.h"
#include "option_value.h"

#include "app/app_state.h"

#include <GL/glew.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <signal.h>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {
constexpr int DEFAULT_SAVES = 15;
constexpr const char* VIEWER_TITLE = "Tesmorel";
constexpr const char* BENCH_TITLE = "Tesmorel picture benchmark";
const char* const DATA_DIRECTORIES[] = {"shaders", "textures"};
constexpr auto POLL_INTERVAL = std::chrono::microseconds(500);
constexpr auto WAIT_LIMIT = std::chrono::seconds(20);
// Time between two saves, so that each starts from a viewer drawing frames as usual.
constexpr auto SAVE_GAP = std::chrono::milliseconds(400);
// The target: at most this share of the bare loop plus this many milliseconds.
constexpr double TARGET_SHARE = 1.1;
constexpr double TARGET_EXTRA_MS = 20.0;
// The benchmark's own window, beside the viewer's.
constexpr int BENCH_WINDOW_X = 700;

// What the command line asks for.
struct BenchOptions {
    std::string viewer = "build/tesmorel";
    std::string data = ".";
    int saves = DEFAULT_SAVES;
};

// Reads --viewer=, --data= and --saves=; false on anything else.
bool parseOptions(int argc, char** argv, BenchOptions& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (auto viewer = optionValue(arg, "--viewer="))
            options.viewer = *viewer;
        else if (auto data = optionValue(arg, "--data="))
            options.data = *data;
        else if (auto saves = optionValue(arg, "--saves="))
            options.saves = std::max(1, std::atoi(saves->c_str()));
        else
            return false;
    }
    return true;
}

double millisecondsSince(Clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// X errors are expected while the viewer's window is still being made: ignore them.
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// The viewable top-level window with the title, or None.
Window findWindow(Display* display, const char* title)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = None;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return None;
    for (unsigned int i = 0; i < count && found == None; ++i) {
        char* name = nullptr;
        XWindowAttributes attributes;
        if (XFetchName(display, children[i], &name) && name != nullptr) {
            if (std::strcmp(name, title) == 0 && XGetWindowAttributes(display, children[i], &attributes)
                && attributes.map_state == IsViewable)
                found = children[i];
            XFree(name);
        }
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

// The centre pixel of the window as it is on the screen, 0xRRGGBB; nothing when it cannot be read.
std::optional<unsigned long> centrePixel(Display* display, Window window)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return std::nullopt;
    XImage* image = XGetImage(display, window, attributes.width / 2, attributes.height / 2, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return std::nullopt;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xffffff;
    XDestroyImage(image);
    return pixel;
}

// Polls the window's centre pixel until the test holds; false when it does not within the limit.
template <typename Test>
bool waitForCentre(Display* display, Window window, Test test)
{
    const Clock::time_point begin = Clock::now();
    while (Clock::now() - begin < WAIT_LIMIT) {
        const std::optional<unsigned long> pixel = centrePixel(display, window);
        if (pixel && test(*pixel))
            return true;
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
    return false;
}

// The fragment source with its red channel set to red/255 at the end of main: the last closing
// brace of the file ends main in the toon pair.
std::string withRed(const std::string& source, int red)
{
    const std::size_t end = source.rfind('}');
    std::ostringstream line;
    line << "    gl_FragColor.r = " << red << ".0 / 255.0;\n";
    return source.substr(0, end) + line.str() + source.substr(end);
}

std::string readWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the file in place, as an editor that saves in place does; the save is complete on return.
bool saveInPlace(const fs::path& path, const std::string& text)
{
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
    if (fd < 0)
        return false;
    const bool whole = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return close(fd) == 0 && whole;
}

// Starts the viewer with --watch in the scratch folder, the shader cache left to it in a folder of
// the scratch's own; its output thrown away.
bool startViewer(ChildProcess& viewer, const std::string& program, const fs::path& scratch)
{
    const std::string cache = (scratch / "cache").string();
    return startInFolder(viewer, {program, "--watch"}, scratch.string(),
                         {{"MESA_SHADER_CACHE_DISABLE", nullptr}, {"MESA_SHADER_CACHE_DIR", cache.c_str()}})
        == 0;
}

// The bare loop with the same source: compile, link, the first frame drawn with it, until the
// benchmark's window shows the red; milliseconds, or nothing when it never did.
std::optional<double> bareLoop(Display* display, Window window, const ShaderSources& sources, int red)
{
    glFinish();
    const Clock::time_point begin = Clock::now();
    const GLhandleARB program = compileAndLinkBare(sources);
    drawBareFrame(makeBareScene(program, app.cubeMapTexture.get(), app.texture2D.get()), TEAPOT_INDEX, app.shaderTime);
    glFinish();
    const bool shown = waitForCentre(display, window, [red](unsigned long pixel) {
        return static_cast<int>(pixel >> 16) == red;
    });
    const double ms = millisecondsSince(begin);
    glUseProgramObjectARB(0);
    glDeleteObjectARB(program);
    if (!shown)
        return std::nullopt;
    return ms;
}
} // namespace

// Starts the viewer, times each save beside the bare loop, and prints every pair and the medians;
// status 1 when a save or a bare loop never showed its red.
int main(int argc, char** argv)
{
    BenchOptions options;
    if (!parseOptions(argc, argv, options)) {
        std::cerr << "usage: " << argv[0] << " [--viewer=build/tesmorel] [--data=DIR with shaders/ and textures/] [--saves=15]"
                  << std::endl;
        return 2;
    }
    char scratchName[] = "/tmp/tesmorel-picture-XXXXXX";
    if (mkdtemp(scratchName) == nullptr)
        return 1;
    const fs::path scratch = scratchName;
    for (const char* directory : DATA_DIRECTORIES)
        fs::copy(fs::path(options.data) / directory, scratch / directory, fs::copy_options::recursive);
    const fs::path fragmentPath = scratch / "shaders/toon.fs";
    const std::string original = readWhole(fragmentPath);
    ShaderSources sources;
    sources.vertex = readWhole(scratch / "shaders/toon.vs");

    // The viewer first, on its own, until its first frame shows.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::cerr << "Cannot open the X display; set DISPLAY." << std::endl;
        return 1;
    }
    XSetErrorHandler(ignoreXError);
    ChildProcess viewer;
    const bool started = startViewer(viewer, options.viewer, scratch);
    Window viewerWindow = None;
    const Clock::time_point begin = Clock::now();
    while (started && viewerWindow == None && Clock::now() - begin < WAIT_LIMIT) {
        viewerWindow = findWindow(display, VIEWER_TITLE);
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
    int status = 0;
    if (viewerWindow == None || !waitForCentre(display, viewerWindow, [](unsigned long pixel) { return pixel != 0; })) {
        std::cerr << "The viewer showed no first frame." << std::endl;
        status = 1;
    }

    // This process's own window and the viewer's start-up in it, for the textures the bare frame
    // draws with. The shader cache is on, as in the viewer, in a folder of its own: the unchanged
    // vertex stage comes from it, each changed fragment source is new to it.
    unsetenv("MESA_SHADER_CACHE_DISABLE");
    setenv("MESA_SHADER_CACHE_DIR", (scratch / "bare-cache").c_str(), 1);
    if (!openViewerWindow(argv[0], BENCH_TITLE, std::make_pair(BENCH_WINDOW_X, 0)))
        status = 1;
    const Window benchWindow = findWindow(display, BENCH_TITLE);

    std::ifstream load("/proc/loadavg");
    std::string one, five, fifteen;
    load >> one >> five >> fifteen;
    std::cout << "Save to picture: " << options.viewer << " --watch toon, the fragment file saved in place "
              << options.saves << " times with a new red channel, timed to the red at the window's centre; "
              << "beside it the bare compile, link and first draw of the same source in one process, to "
              << "its own window; load average " << one << " " << five << " " << fifteen << std::endl;
    std::vector<double> saves;
    std::vector<double> bares;
    for (int i = 0; i < options.saves && status == 0 && benchWindow != None; ++i) {
        const int red = 16 + (i * 37) % 224;
        const std::string changed = withRed(original, red);
        const auto showsRed = [red](unsigned long pixel) { return static_cast<int>(pixel >> 16) == red; };

        // The viewer: a real save, timed from its end to the red on screen.
        std::this_thread::sleep_for(SAVE_GAP);
        if (!saveInPlace(fragmentPath, changed)) {
            status = 1;
            break;
        }
        const Clock::time_point saved = Clock::now();
        if (!waitForCentre(display, viewerWindow, showsRed)) {
            std::cerr << "save " << i + 1 << ": the viewer never showed red " << red << std::endl;
            status = 1;
            break;
        }
        saves.push_back(millisecondsSince(saved));

        // The bare loop, with the viewer stopped so that its frames do not compete for the cores.
        sources.fragment = changed;
        viewer.signal(SIGSTOP);
        const std::optional<double> bare = bareLoop(display, benchWindow, sources, red);
        viewer.signal(SIGCONT);
        if (!bare) {
            std::cerr << "save " << i + 1 << ": the bare loop never showed red " << red << std::endl;
            status = 1;
            break;
        }
        bares.push_back(*bare);
        std::printf("save %2d: viewer %7.1f ms, bare %7.1f ms\n", i + 1, saves.back(), bares.back());
    }
    if (benchWindow == None)
        status = 1;
    if (status == 0) {
        const double saveMedian = median(saves);
        const double bareMedian = median(bares);
        const double target = TARGET_SHARE * bareMedian + TARGET_EXTRA_MS;
        std::printf("median of %d: save to picture %.1f ms, bare %.1f ms; target %.1f ms (%.1f x bare + %.0f ms) %s\n",
                    options.saves, saveMedian, bareMedian, target, TARGET_SHARE, TARGET_EXTRA_MS,
                    saveMedian <= target ? "met" : "missed");
    }
    std::fflush(stdout);
    viewer.signal(SIGTERM);
    viewer.wait();
    fs::remove_all(scratch);
    XCloseDisplay(display);
    return status;
}
