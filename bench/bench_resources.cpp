// The two start-up loads on their own: the textures, and the shader program with its report.
#include "bench_resources.h"

#include "bench_support.h"

#include "app/app_state.h"
#include "decode/decode.h"
#include "resources/shader_program.h"
#include "resources/textures.h"

#include <IL/il.h>

#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {
// loadTextures as at start-up, on texture unit 0: decode the 2D image and six faces, seven helper
// processes at once, build their mipmaps and upload them. Every call reads the same files again (from the page cache) into new
// texture objects, each call's deleted by the next (and the last with the benchmark), so that the
// memory stays flat; the viewer's own textures are put back afterwards.
void BM_LoadTextures(benchmark::State& state)
{
    GlTexture viewerTexture2D = std::move(app.texture2D);
    GlTexture viewerCubeMap = std::move(app.cubeMapTexture);
    glActiveTexture(GL_TEXTURE0);
    for (auto _ : state) {
        loadTextures();
        glFinish();
        state.PauseTiming();
        const bool uploaded = uploadedWidth(GL_TEXTURE_2D, GL_TEXTURE_2D, app.texture2D.get()) > 0
            && uploadedWidth(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, app.cubeMapTexture.get()) > 0;
        app.texture2D = GlTexture();
        app.cubeMapTexture = GlTexture();
        state.ResumeTiming();
        if (!uploaded) {
            failBenchmark(state, "loadTextures uploaded nothing");
            break;
        }
    }
    app.texture2D = std::move(viewerTexture2D);
    app.cubeMapTexture = std::move(viewerCubeMap);
}

// The seven images loadTextures reads: the 2D texture, then the faces in the face table's order.
std::vector<std::string> startupImagePaths()
{
    std::vector<std::string> paths = {app.texture2DPath};
    for (const CubeMapFace& face : CUBE_MAP_FACES)
        paths.push_back(app.cubeMapBase + face.suffix + ".png");
    return paths;
}

// The processor time, in milliseconds, of this process's helpers that are still running (a fork
// server: its own and that of the children it has reaped), from /proc/PID/stat.
double runningHelpersMs()
{
    const double tick = 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    double total = 0.0;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream file(entry.path() / "stat");
        std::string text;
        if (!std::getline(file, text) || text.rfind(')') == std::string::npos)
            continue;
        // After the name in parentheses: state, parent, then ten fields, then utime, stime,
        // cutime, cstime.
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string state;
        long parent = 0;
        fields >> state >> parent;
        if (parent != getpid())
            continue;
        std::string skipped;
        for (int i = 0; i < 10; ++i)
            fields >> skipped;
        double ticks = 0.0, value = 0.0;
        for (int i = 0; i < 4 && fields >> value; ++i)
            ticks += value;
        total += ticks * tick;
    }
    return total;
}

// This thread's processor time in milliseconds.
double threadMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The decodes alone, as loadTextures runs them: seven helper children at once, taken in order,
// their pixels brought back through pipes; no GL. Counter all_cpu_ms: the processor time of the
// whole decode, this thread's and the helpers' (reaped by the fork server, so counted once
// reaped: the last batch's may be missing), to set beside BareDecodeImages' CPU.
void BM_DecodeImages(benchmark::State& state)
{
    std::vector<DecodeRequest> requests;
    for (const std::string& path : startupImagePaths())
        requests.push_back({path, defaultDecodeLimits(16384)});
    startDecoderEarly();
    const double helpersBefore = runningHelpersMs(), threadBefore = threadMs();
    for (auto _ : state) {
        DecodeBatch batch(requests);
        for (std::size_t i = 0; i < requests.size(); ++i)
            if (!batch.take(i).loaded)
                return failBenchmark(state, "an image did not decode: " + requests[i].path);
    }
    const double threadSpent = threadMs() - threadBefore;
    // The server reaps the last children as they end.
    usleep(20000);
    state.counters["all_cpu_ms"] =
        benchmark::Counter(threadSpent + runningHelpersMs() - helpersBefore, benchmark::Counter::kAvgIterations);
}

// The same seven decodes in this process, one after another, into one image of the image
// library, as the textures were read before decoding moved into helpers.
void BM_BareDecodeImages(benchmark::State& state)
{
    ilInit();
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    const std::vector<std::string> paths = startupImagePaths();
    for (auto _ : state)
        for (const std::string& path : paths)
            if (!ilLoadImage(path.c_str()) || !ilConvertImage(IL_RGB, IL_UNSIGNED_BYTE))
                return failBenchmark(state, "an image did not decode: " + path);
    ilDeleteImages(1, &image);
}

// buildShaderProgram on the toon pair: read both files, compile, link, fetch the logs and print
// the report (to /dev/null). Each build replaces the last, which the viewer deletes.
void BM_BuildShaderProgram(benchmark::State& state)
{
    SilencedStdout silenced;
    for (auto _ : state)
        buildShaderProgram();
    if (!programLinked(app.program.get()))
        failBenchmark(state, "buildShaderProgram left no linked program");
}
} // namespace

// Registers the texture load and the shader build.
void registerResourceBenchmarks()
{
    benchmark::RegisterBenchmark("LoadTextures", BM_LoadTextures)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("DecodeImages", BM_DecodeImages)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BareDecodeImages", BM_BareDecodeImages)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BuildShaderProgram", BM_BuildShaderProgram)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}
