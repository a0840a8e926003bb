// --watch in the viewer's process: the idle poll with nothing saved, and a save written in place
// until the watch has built it, in a scratch copy of the pair.
#include "bench_watch.h"

#include "bench_support.h"

#include "app/app_state.h"
#include "resources/shader_program.h"
#include "watch/file_changes.h"
#include "watch/watch.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {
constexpr auto BUILD_TIMEOUT = std::chrono::seconds(2);
// Past the watch's start and its first look at the files.
constexpr auto WATCH_START = std::chrono::milliseconds(300);

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A scratch folder with a copy of the current pair in its shaders/, made once and used as the
// working directory while a watch benchmark runs, so the repository's files are never written.
class ScratchPair {
public:
    ScratchPair()
    {
        std::string pattern = "/tmp/tesmorel-bench-watch-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        path_ = pattern;
        fs::create_directory(path_ + "/shaders");
        for (const char* extension : {".vs", ".fs"})
            fs::copy_file(shaderFilePath(extension), path_ + "/" + shaderFilePath(extension));
    }
    ~ScratchPair()
    {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The scratch pair as the working directory and the watch on while it lives.
class WatchingInScratch {
public:
    WatchingInScratch() : home_(fs::current_path())
    {
        static ScratchPair pair;
        fs::current_path(pair.path());
        options_.watch = true;
        app.options = &options_;
    }
    ~WatchingInScratch()
    {
        app.options = viewerOptions_;
        fs::current_path(home_);
    }

private:
    fs::path home_;
    const Options* viewerOptions_ = app.options;
    Options options_ = *app.options;
};

// The bytes the latest build read from the fragment file; empty when it read none.
std::string lastBuildFragment()
{
    return app.lastBuild.fragment.readWhole ? app.lastBuild.fragment.source : std::string();
}

// Calls the poll for a while, so that the watch has started and looked at the files.
void settleWatch()
{
    const auto end = std::chrono::steady_clock::now() + WATCH_START;
    while (std::chrono::steady_clock::now() < end)
        pollWatch();
}

// One idle poll with nothing saved: the cost the watch adds to every idle moment.
void BM_WatchPollNothingSaved(benchmark::State& state)
{
    SilencedStdout silenced;
    WatchingInScratch watching;
    settleWatch();
    const std::string built = lastBuildFragment();
    for (auto _ : state)
        pollWatch();
    if (lastBuildFragment() != built)
        failBenchmark(state, "the watch built with nothing saved");
}

// The metadata snapshot of both files that the watch takes every poll interval.
void BM_WatchSnapshot(benchmark::State& state)
{
    WatchingInScratch watching;
    const std::string vs = shaderFilePath(".vs");
    const std::string fs = shaderFilePath(".fs");
    for (auto _ : state) {
        benchmark::DoNotOptimize(takeStamp(vs));
        benchmark::DoNotOptimize(takeStamp(fs));
    }
    if (takeStamp(fs).kind != FileStamp::Regular)
        failBenchmark(state, "the snapshot did not find the fragment file");
}

// The fragment file written in place with new bytes, then the poll called until the watch has built
// them: the settle time, the byte comparison and the build, without frames in between.
void BM_WatchSaveInPlace(benchmark::State& state)
{
    SilencedStdout silenced;
    WatchingInScratch watching;
    settleWatch();
    const std::string path = shaderFilePath(".fs");
    const std::string original = readFile(path);
    int save = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string text = original + "// save " + std::to_string(++save) + "\n";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        const auto deadline = std::chrono::steady_clock::now() + BUILD_TIMEOUT;
        state.ResumeTiming();
        while (lastBuildFragment() != text) {
            if (std::chrono::steady_clock::now() > deadline) {
                failBenchmark(state, "the watch did not build a save");
                return;
            }
            pollWatch();
        }
    }
    if (!programLinked(app.program.get()))
        failBenchmark(state, "the watched build did not link");
}
} // namespace

// Registers the idle poll with nothing saved, the snapshot and the save rebuilt through the watch.
void registerWatchBenchmarks()
{
    benchmark::RegisterBenchmark("WatchPollNothingSaved", BM_WatchPollNothingSaved)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("WatchSnapshot", BM_WatchSnapshot)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("WatchSaveInPlace", BM_WatchSaveInPlace)->Unit(benchmark::kMillisecond)->UseRealTime();
}
