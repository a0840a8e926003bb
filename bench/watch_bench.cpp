// Rebuild on save: the time from a save being complete to the end of the viewer's report, for
// every way an editor saves, and the viewer's CPU with and without --watch.
#include "option_value.h"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {
constexpr const char* SCRATCH_TEMPLATE = "/tmp/tesmorel-watch-bench-XXXXXX";
constexpr const char* REPORT_HEADER = "-Compiling-------------------------------------";
constexpr const char* REPORT_END = "Link Ok";
constexpr auto REPORT_TIMEOUT = std::chrono::seconds(10);
// Past the start-up build and the watch's first look at the files.
constexpr auto START_SETTLE = std::chrono::milliseconds(1000);
// Between a report and the next save: the first frame with a new program, in which llvmpipe
// compiles it for its rasteriser, takes up to a few hundred milliseconds on a loaded machine.
constexpr auto BETWEEN_SAVES = std::chrono::milliseconds(500);
// Past any report a save might still give, when counting reports.
constexpr auto LATE_REPORT_WAIT = std::chrono::milliseconds(400);
const char* const DATA_DIRECTORIES[] = {"shaders", "textures"};
constexpr const char* SHADER = "toon";
constexpr uid_t NOBODY = 65534;

// What the command line asks for.
struct Options {
    std::string viewer = "build/tesmorel";
    std::string data = ".";
    int saves = 50;
    double cpuSeconds = 10.0;
    bool floor = true;
};

double millisecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Reads --viewer=, --data=, --saves=, --cpu-seconds= and --no-floor; false on anything else.
bool parseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&arg](const char* prefix) { return optionValue(arg, prefix); };
        if (auto viewerValue = value("--viewer="))
            options.viewer = *viewerValue;
        else if (auto dataValue = value("--data="))
            options.data = *dataValue;
        else if (auto savesValue = value("--saves="))
            options.saves = std::max(1, std::atoi(savesValue->c_str()));
        else if (auto cpuSecondsValue = value("--cpu-seconds="))
            options.cpuSeconds = std::max(0.5, std::atof(cpuSecondsValue->c_str()));
        else if (arg == "--no-floor")
            options.floor = false;
        else
            return false;
    }
    return true;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Truncates the file and writes the pieces, pausing between them with the file open.
void writeInPlace(const std::string& path, const std::vector<std::string>& pieces, int pauseMs = 0)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        if (write(fd, pieces[i].data(), pieces[i].size()) != static_cast<ssize_t>(pieces[i].size()))
            std::cerr << "short write to " << path << "\n";
    }
    close(fd);
}

// Runs a command to its end.
void runCommand(const std::vector<std::string>& command)
{
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& word : command)
            argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    waitpid(pid, nullptr, 0);
}

// The viewer started in a scratch directory, its standard output on a pipe read line by line.
// The viewer and its decoder helper beside it, copied into the scratch folder for another user to
// run (the build folder may be closed to other users); the copied viewer's path.
std::string copyForAnotherUser(const std::string& viewer, const std::string& scratch)
{
    const fs::path built = fs::absolute(viewer);
    const fs::path programs = fs::path(scratch) / "programs";
    std::error_code ignored;
    fs::create_directory(programs, ignored);
    fs::copy_file(built, programs / built.filename(), fs::copy_options::overwrite_existing, ignored);
    fs::copy_file(built.parent_path() / "tesmorel-decode", programs / "tesmorel-decode",
                  fs::copy_options::overwrite_existing, ignored);
    return (programs / built.filename()).string();
}

class Viewer {
public:
    Viewer(const Options& options, const std::string& scratch, bool watch, bool asNobody)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        const std::string viewer
            = asNobody ? copyForAnotherUser(options.viewer, scratch) : fs::absolute(options.viewer).string();
        pid_ = fork();
        if (pid_ == 0) {
            if (chdir(scratch.c_str()) != 0)
                _exit(127);
            dup2(fds[1], STDOUT_FILENO);
            const int devNull = open("/dev/null", O_WRONLY);
            dup2(devNull, STDERR_FILENO);
            close(fds[0]);
            setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
            if (asNobody && (setgid(NOBODY) != 0 || setuid(NOBODY) != 0))
                _exit(126);
            if (watch)
                execl(viewer.c_str(), viewer.c_str(), "--watch", SHADER, static_cast<char*>(nullptr));
            else
                execl(viewer.c_str(), viewer.c_str(), SHADER, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        fd_ = fds[0];
        fcntl(fd_, F_SETFL, O_NONBLOCK);
    }
    ~Viewer()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0)
            close(fd_);
    }
    Viewer(const Viewer&) = delete;
    Viewer& operator=(const Viewer&) = delete;

    pid_t pid() const { return pid_; }

    // Reads lines until one equals the text; when it was read, or nothing at the time limit. Every
    // line read is counted in reports when it is a report's first line.
    std::optional<Clock::time_point> waitForLine(const std::string& text, Clock::duration limit)
    {
        const Clock::time_point deadline = Clock::now() + limit;
        for (;;) {
            for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
                const std::string line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                if (line == REPORT_HEADER)
                    ++reports;
                if (line == text)
                    return Clock::now();
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return std::nullopt;
            pollfd entry{fd_, POLLIN, 0};
            if (poll(&entry, 1, static_cast<int>(left.count())) <= 0)
                continue;
            char buffer[4096];
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                return std::nullopt;
            pending_.append(buffer, static_cast<std::size_t>(n));
        }
    }

    int reports = 0;

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string pending_;
};

// A scratch copy of the data, removed with the object.
struct Scratch {
    std::string path;
    explicit Scratch(const std::string& data)
    {
        std::string pattern = SCRATCH_TEMPLATE;
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        path = pattern;
        for (const char* dir : DATA_DIRECTORIES)
            fs::copy(fs::path(data) / dir, fs::path(path) / dir, fs::copy_options::recursive);
    }
    ~Scratch()
    {
        std::error_code ignored;
        fs::permissions(path + "/shaders", fs::perms::owner_all, ignored);
        fs::remove_all(path, ignored);
    }
};

// One save style: performs save number n of the pair in shaders/, so that its bytes differ from
// every save before it.
struct Style {
    const char* name;
    std::function<void(const std::string& shaders, const std::string& vs, const std::string& fs, int n)> save;
};

// The fragment stage with a last line that names the save.
std::string numbered(const std::string& text, int n)
{
    return text + "// save " + std::to_string(n) + "\n";
}

std::vector<Style> styles(const std::string& vsText, const std::string& fsText)
{
    return {
        {"in place", [=](const std::string&, const std::string&, const std::string& fs, int n) {
             writeInPlace(fs, {numbered(fsText, n)});
         }},
        {"in pieces, held open", [=](const std::string&, const std::string&, const std::string& fs, int n) {
             const std::string text = numbered(fsText, n);
             writeInPlace(fs, {text.substr(0, text.size() / 2), text.substr(text.size() / 2)}, 20);
         }},
        {"atomic rename", [=](const std::string& dir, const std::string&, const std::string& fs, int n) {
             writeInPlace(dir + "/.toon.fs.tmp", {numbered(fsText, n)});
             std::rename((dir + "/.toon.fs.tmp").c_str(), fs.c_str());
         }},
        {"backup rename, then write", [=](const std::string& dir, const std::string&, const std::string& fs, int n) {
             std::rename(fs.c_str(), (dir + "/toon.fs~").c_str());
             writeInPlace(fs, {numbered(fsText, n)});
         }},
        {"delete, re-create 100 ms later", [=](const std::string&, const std::string&, const std::string& fs, int n) {
             unlink(fs.c_str());
             std::this_thread::sleep_for(std::chrono::milliseconds(100));
             writeInPlace(fs, {numbered(fsText, n)});
         }},
        {"cp", [=](const std::string& dir, const std::string&, const std::string& fs, int n) {
             writeInPlace(dir + "/../copy.fs", {numbered(fsText, n)});
             runCommand({"cp", dir + "/../copy.fs", fs});
         }},
        {"sed -i", [=](const std::string&, const std::string&, const std::string& fs, int n) {
             runCommand({"sed", "-i", "s|^// save [0-9]*$|// save " + std::to_string(n) + "|", fs});
         }},
        {"both files", [=](const std::string&, const std::string& vs, const std::string& fs, int n) {
             writeInPlace(fs, {numbered(fsText, n)});
             writeInPlace(vs, {numbered(vsText, n)});
         }},
    };
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// Saves in every style against one viewer and prints median and maximum latency; false when a
// save gave no report or more than one.
bool measureLatency(const Options& options, bool floor)
{
    Scratch scratch(options.data);
    const std::string shaders = scratch.path + "/shaders";
    const std::string vs = shaders + "/toon.vs";
    const std::string fs = shaders + "/toon.fs";
    const std::string vsText = readFile(vs);
    const std::string fsText = readFile(fs);
    if (floor) {
        // No read permission on the folder: no change events for the viewer, only the metadata.
        fs::permissions(scratch.path, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        fs::permissions(shaders, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    }
    Viewer viewer(options, scratch.path, true, floor);
    if (!viewer.waitForLine(REPORT_END, REPORT_TIMEOUT)) {
        std::cerr << "the viewer gave no start-up report\n";
        return false;
    }
    std::this_thread::sleep_for(START_SETTLE);
    viewer.waitForLine("", std::chrono::milliseconds(1));
    viewer.reports = 0;

    bool sound = true;
    int n = 0;
    std::printf("%-32s %10s %10s %8s\n", floor ? "save style (no change events)" : "save style", "median ms",
                "max ms", "reports");
    for (const Style& style : styles(vsText, fsText)) {
        // The sed style needs a numbered line to change: one untimed save first.
        writeInPlace(fs, {numbered(fsText, ++n)});
        viewer.waitForLine(REPORT_END, REPORT_TIMEOUT);
        std::this_thread::sleep_for(BETWEEN_SAVES);
        viewer.reports = 0;

        std::vector<double> latencies;
        for (int i = 0; i < options.saves; ++i) {
            style.save(shaders, vs, fs, ++n);
            const Clock::time_point complete = Clock::now();
            const auto reported = viewer.waitForLine(REPORT_END, REPORT_TIMEOUT);
            if (!reported) {
                std::cerr << style.name << ": no report after save " << i << "\n";
                sound = false;
                break;
            }
            latencies.push_back(millisecondsBetween(complete, *reported));
            std::this_thread::sleep_for(BETWEEN_SAVES);
        }
        viewer.waitForLine("", LATE_REPORT_WAIT);
        if (latencies.empty())
            continue;
        std::printf("%-32s %10.1f %10.1f %5d/%d\n", style.name, median(latencies),
                    *std::max_element(latencies.begin(), latencies.end()), viewer.reports, options.saves);
        sound = sound && viewer.reports == options.saves;
    }
    return sound;
}

// CPU time of the whole process so far (every thread), in seconds.
double processCpuSeconds(pid_t pid)
{
    std::istringstream stat(readFile("/proc/" + std::to_string(pid) + "/stat"));
    std::string field;
    // After the command name in parentheses: fields 3 onwards; utime and stime are 14 and 15.
    std::string all = stat.str();
    const std::size_t close = all.rfind(')');
    std::istringstream rest(all.substr(close + 2));
    std::vector<std::string> fields;
    while (rest >> field)
        fields.push_back(field);
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    return (std::atof(fields[11].c_str()) + std::atof(fields[12].c_str())) / ticks;
}

// The viewer's CPU, in per cent of one core, over the measuring time with nothing saved.
double measureCpu(const Options& options, bool watch)
{
    Scratch scratch(options.data);
    Viewer viewer(options, scratch.path, watch, false);
    viewer.waitForLine(REPORT_END, REPORT_TIMEOUT);
    std::this_thread::sleep_for(START_SETTLE);
    const double before = processCpuSeconds(viewer.pid());
    const Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(options.cpuSeconds));
    const double used = processCpuSeconds(viewer.pid()) - before;
    return 100.0 * used / (millisecondsBetween(start, Clock::now()) / 1000.0);
}
} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::cerr << "usage: " << argv[0]
                  << " [--viewer=PATH] [--data=DIR] [--saves=N] [--cpu-seconds=S] [--no-floor]\n";
        return 2;
    }
    std::printf("Save to the end of the report, %d saves of each style (toon pair):\n", options.saves);
    bool sound = measureLatency(options, false);
    if (options.floor && geteuid() == 0) {
        std::printf("\nThe same, the viewer run as nobody with shaders/ unreadable (metadata only):\n");
        sound = measureLatency(options, true) && sound;
    }

    std::printf("\nViewer CPU over %.0f s with nothing saved, whole process, %% of one core:\n", options.cpuSeconds);
    for (int round = 0; round < 2; ++round) {
        const double without = measureCpu(options, false);
        const double with = measureCpu(options, true);
        std::printf("  without --watch %6.1f %%   with --watch %6.1f %%\n", without, with);
    }
    if (!sound)
        std::cerr << "a save gave no report, or more than one\n";
    return sound ? 0 : 1;
}
