// The build check of many pairs: one tesmorel-render --check call for all of them, against one
// call per pair, against the bare compile and link of the same pairs in this process, with the
// renderer's start-up beside them: a check of one pair less that pair's share of the bare builds,
// so that it holds the process, the GL context and the compiler's first-use set-up. The pairs are
// the gallery pairs copied under new names into a scratch folder. The one-call check, the one-pair
// check and a single frame are also timed without an X server (DISPLAY unset, the renderer's GL
// context from Mesa's EGL), each run beside the same on the X display.
#include "bare_scene.h"
#include "bench_support.h"
#include "option_value.h"

#include <GL/freeglut.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {
// The gallery pairs, copied round-robin.
const char* const GALLERY_PAIRS[] = {"toon", "phong", "reflect", "crate", "wobble", "normals"};
// The one-call check may cost this many times the bare compile and link, plus one start-up.
constexpr double TARGET_FACTOR = 1.1;

// What the command line asks for.
struct Options {
    std::string render = "build/tesmorel-render";
    std::string data = ".";
    int pairs = 200;
    int runs = 3;
};

// Reads --render=, --data=, --pairs= and --runs=; false on anything else.
bool parseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&arg](const char* prefix) { return optionValue(arg, prefix); };
        if (auto renderValue = value("--render="))
            options.render = *renderValue;
        else if (auto dataValue = value("--data="))
            options.data = *dataValue;
        else if (auto pairsValue = value("--pairs="))
            options.pairs = std::max(1, std::atoi(pairsValue->c_str()));
        else if (auto runsValue = value("--runs="))
            options.runs = std::max(1, std::atoi(runsValue->c_str()));
        else
            return false;
    }
    return true;
}

// Copies the gallery pairs from the data folder into shaders/ of the scratch folder as
// pair_000, pair_001, ...; returns their names.
std::vector<std::string> makePairs(const fs::path& data, const fs::path& scratch, int count)
{
    fs::create_directories(scratch / "shaders");
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "pair_%03d", i);
        const std::string source = GALLERY_PAIRS[i % std::size(GALLERY_PAIRS)];
        for (const char* extension : {".vs", ".fs"})
            fs::copy_file(data / "shaders" / (source + extension), scratch / "shaders" / (name + std::string(extension)),
                          fs::copy_options::overwrite_existing);
        names.push_back(name);
    }
    return names;
}

// Milliseconds since the instant.
double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Where the renderer gets its GL context: a window on the X display, or EGL with no X server.
enum class Context { XDisplay, Egl };

// Runs the renderer with the arguments, its output thrown away, in the folder given (else this
// process's); its exit status, -1 for a signal.
int runRenderer(const std::string& render, const std::vector<std::string>& arguments,
                Context context = Context::XDisplay, const char* folder = nullptr)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (context == Context::Egl)
            unsetenv("DISPLAY");
        if (folder != nullptr && chdir(folder) != 0)
            _exit(127);
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        std::vector<char*> argv = {const_cast<char*>(render.c_str())};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(render.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The middle value; the mean of the two middle values for an even count.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// Every pair's sources, read beforehand, compiled and linked with the bare GL calls; false when a
// program did not link.
bool compileAndLinkAll(const std::vector<ShaderSources>& sources)
{
    bool allLinked = true;
    for (const ShaderSources& pair : sources) {
        const GLhandleARB program = compileAndLinkBare(pair);
        allLinked = programLinked(program) && allLinked;
        glDeleteObjectARB(program);
    }
    return allLinked;
}

// Prints one figure line.
void printFigure(const char* what, double milliseconds)
{
    std::cout << "  " << std::left << std::setw(52) << what << std::right << std::fixed << std::setprecision(1)
              << std::setw(10) << milliseconds << " ms" << std::endl;
}
} // namespace

// Times the four ways, each over the runs, and prints their medians and the target; status 1 when
// a check or a bare build failed.
int main(int argc, char** argv)
{
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::cerr << "usage: " << argv[0] << " [--render=PATH] [--data=DIR] [--pairs=N] [--runs=N]" << std::endl;
        return 2;
    }
    const std::string render = fs::absolute(options.render).string();
    const fs::path data = fs::absolute(options.data);
    char scratchTemplate[] = "/tmp/tesmorel-check-XXXXXX";
    if (mkdtemp(scratchTemplate) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path scratch = scratchTemplate;
    const std::vector<std::string> names = makePairs(data, scratch, options.pairs);
    fs::current_path(scratch);

    // The bare builds' own GL context, made as the renderer makes its own, with no shader cache.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    glutInit(&argc, argv);
    glutInitWindowSize(BENCH_WINDOW_WIDTH, BENCH_WINDOW_HEIGHT);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutCreateWindow("Tesmorel check bench");
    glewInit();
    std::vector<ShaderSources> sources;
    for (const std::string& name : names)
        sources.push_back(readShaderSources(name));
    // The compiler's first-use set-up in this process, untimed: the bare builds time compiles only.
    bool failed = !compileAndLinkAll({sources.front()});

    std::vector<std::string> checkAll = {"--check"};
    checkAll.insert(checkAll.end(), names.begin(), names.end());
    // A single frame of the default pair, from the data folder, where its textures are.
    const std::string frame = (scratch / "frame.png").string();
    const std::vector<std::string> singleFrame = {"phong", "-o", frame};
    std::vector<double> oneCall, separateCalls, bare, onePair;
    std::vector<double> oneCallEgl, onePairEgl, frameX, frameEgl;
    for (int run = 0; run < options.runs; ++run) {
        Clock::time_point start = Clock::now();
        failed = runRenderer(render, checkAll) != 0 || failed;
        oneCall.push_back(millisecondsSince(start));

        start = Clock::now();
        failed = runRenderer(render, checkAll, Context::Egl) != 0 || failed;
        oneCallEgl.push_back(millisecondsSince(start));

        start = Clock::now();
        for (const std::string& name : names)
            failed = runRenderer(render, {"--check", name}) != 0 || failed;
        separateCalls.push_back(millisecondsSince(start));

        start = Clock::now();
        failed = !compileAndLinkAll(sources) || failed;
        glFinish();
        bare.push_back(millisecondsSince(start));

        start = Clock::now();
        failed = runRenderer(render, {"--check", names.front()}) != 0 || failed;
        onePair.push_back(millisecondsSince(start));

        start = Clock::now();
        failed = runRenderer(render, {"--check", names.front()}, Context::Egl) != 0 || failed;
        onePairEgl.push_back(millisecondsSince(start));

        start = Clock::now();
        failed = runRenderer(render, singleFrame, Context::XDisplay, data.c_str()) != 0 || failed;
        frameX.push_back(millisecondsSince(start));

        start = Clock::now();
        failed = runRenderer(render, singleFrame, Context::Egl, data.c_str()) != 0 || failed;
        frameEgl.push_back(millisecondsSince(start));
    }
    fs::current_path(data);
    fs::remove_all(scratch);

    const double startUp = median(onePair) - median(bare) / static_cast<double>(names.size());
    const double target = TARGET_FACTOR * median(bare) + startUp;
    std::cout << options.pairs << " pairs (the gallery pairs under new names), median of " << options.runs
              << " runs:" << std::endl;
    printFigure("one tesmorel-render --check call for all pairs", median(oneCall));
    printFigure("one call per pair", median(separateCalls));
    printFigure("bare compile and link of all pairs, in one process", median(bare));
    printFigure("one call for one pair", median(onePair));
    printFigure("one start-up (that, less one pair's bare build)", startUp);
    printFigure("target: 1.1 x bare + one start-up", target);
    std::cout << "  one call / (bare + start-up): " << std::setprecision(3)
              << median(oneCall) / (median(bare) + startUp) << "; "
              << (median(oneCall) <= target ? "within" : "over") << " the target" << std::endl;
    std::cout << "Without an X server (DISPLAY unset: Mesa's EGL), beside the same on the X display:" << std::endl;
    printFigure("one --check call for all pairs, EGL", median(oneCallEgl));
    printFigure("one --check call for all pairs, X display", median(oneCall));
    printFigure("one call for one pair, EGL", median(onePairEgl));
    printFigure("one call for one pair, X display", median(onePair));
    printFigure("a single 640x480 frame of phong to a PNG, EGL", median(frameEgl));
    printFigure("a single 640x480 frame of phong to a PNG, X display", median(frameX));
    if (failed)
        std::cerr << "a check or a bare build failed" << std::endl;
    return failed ? 1 : 0;
}
