// tesmorel-render's picture written to a PNG file, beside the image library's own save.
#include "bench_png.h"

#include "bench_support.h"

#include "render/render.h"
#include "render_tool/png_file.h"

#include <IL/il.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {
constexpr std::size_t RGBA_CHANNELS = 4;
constexpr std::size_t RGB_CHANNELS = 3;

// The viewer's current frame as rows of RGB bytes, bottom row first, as the renderer reads it.
std::vector<unsigned char> viewerFrameRgb()
{
    displayFrame();
    const std::vector<std::uint8_t> rgba = readSwappedFrame();
    std::vector<unsigned char> rgb;
    rgb.reserve(rgba.size() / RGBA_CHANNELS * RGB_CHANNELS);
    for (std::size_t i = 0; i + RGBA_CHANNELS <= rgba.size(); i += RGBA_CHANNELS)
        rgb.insert(rgb.end(), rgba.begin() + i, rgba.begin() + i + RGB_CHANNELS);
    return rgb;
}

// A folder of the benchmark's own in the temporary directory, removed with its one file.
struct ScratchFolder {
    std::string path;
    ScratchFolder()
    {
        char pattern[] = "/tmp/tesmorel-bench-png-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~ScratchFolder()
    {
        unlink((path + "/frame.png").c_str());
        rmdir(path.c_str());
    }
    std::string picture() const { return path + "/frame.png"; }
};

// True when a file of some size is at the path.
bool written(const std::string& path)
{
    struct stat file;
    return stat(path.c_str(), &file) == 0 && file.st_size > 0;
}

// writePng replacing the same file again and again: encoded in memory, written to a temporary
// file, flushed to the disk and renamed over the last one.
void BM_WritePng(benchmark::State& state)
{
    const std::vector<unsigned char> rgb = viewerFrameRgb();
    ScratchFolder folder;
    std::string problem;
    for (auto _ : state) {
        if (!writePng(folder.picture(), BENCH_WINDOW_WIDTH, BENCH_WINDOW_HEIGHT, rgb, problem)) {
            failBenchmark(state, "writePng failed: " + problem);
            break;
        }
    }
    if (!written(folder.picture()))
        failBenchmark(state, "writePng left no file");
}

// The same picture saved by the image library straight to the file, replacing it: no check of
// the write, no flush, a half-written file when it fails.
void BM_BareImageLibrarySave(benchmark::State& state)
{
    std::vector<unsigned char> rgb = viewerFrameRgb();
    ScratchFolder folder;
    ilInit();
    ilEnable(IL_FILE_OVERWRITE);
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    for (auto _ : state) {
        ilTexImage(BENCH_WINDOW_WIDTH, BENCH_WINDOW_HEIGHT, 1, RGB_CHANNELS, IL_RGB, IL_UNSIGNED_BYTE, rgb.data());
        if (!ilSave(IL_PNG, folder.picture().c_str())) {
            failBenchmark(state, "ilSave failed");
            break;
        }
    }
    ilDeleteImages(1, &image);
    if (!written(folder.picture()))
        failBenchmark(state, "ilSave left no file");
}
} // namespace

// Registers the PNG writes.
void registerPngBenchmarks()
{
    benchmark::RegisterBenchmark("WritePng", BM_WritePng)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BareImageLibrarySave", BM_BareImageLibrarySave)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}
