// tesmorel-render on hostile model and image files, one of each class that once crashed, hung or
// blew up the renderer: each ends with its one line (and status 1 for a model) while the
// renderer's own memory stays that of a small model; the files a model names are opened only when
// they are regular files.
#include "gallery_support.h"
#include "hostile_models.h"
#include "model_files.h"
#include "x_server.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {
namespace fs = std::filesystem;

// Only a renderer that hangs takes this long; the slowest case is given up at its 2 s limit.
constexpr double HANG_SECONDS = 90.0;
// What the renderer's peak may exceed that of drawing a one-triangle model by: none of the files
// may bring their claims (gigabytes) into the renderer.
constexpr long PEAK_MARGIN_KB = 100 * 1024;

struct ScratchDirectory {
    fs::path path = fs::temp_directory_path() / ("tesmorel_untrusted_" + std::to_string(getpid()));
    ScratchDirectory() { fs::create_directories(path); }
    ~ScratchDirectory()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

std::string scratchPath(const std::string& name)
{
    static const ScratchDirectory directory;
    return (directory.path / name).string();
}

// The process's peak resident memory so far, kilobytes; 0 once it has gone.
long peakKilobytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// A finished renderer: its status (-1 for a signal or a hang), standard output, and the peak of
// its own resident memory (not its helpers'), read from the system as it ran.
struct RenderRun {
    int exitStatus = -1;
    std::string out;
    long peakKb = 0;
};

RenderRun render(const std::vector<std::string>& arguments)
{
    SpawnRequest request;
    request.program = RENDER_PROGRAM;
    request.argv = {RENDER_PROGRAM};
    request.argv.insert(request.argv.end(), arguments.begin(), arguments.end());
    request.display = privateDisplay();
    request.standardOutput = scratchPath("out.txt");
    const pid_t pid = spawnProcess(request);
    RenderRun run;
    if (pid < 0)
        return run;
    int status = 0;
    const auto start = std::chrono::steady_clock::now();
    while (waitpid(pid, &status, WNOHANG) == 0) {
        run.peakKb = std::max(run.peakKb, peakKilobytes(pid));
        if (std::chrono::steady_clock::now() - start > std::chrono::duration<double>(HANG_SECONDS)) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        usleep(5000);
    }
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = readTextFile(request.standardOutput);
    return run;
}

// One hostile file, and the reason the renderer gives after "Could not load model FILE: ".
struct HostileCase {
    const char* name;
    const char* file;
    void (*write)(const std::string& path);
    const char* reason;
};

std::ostream& operator<<(std::ostream& out, const HostileCase& c)
{
    return out << c.name;
}

const HostileCase HOSTILE_CASES[] = {
    {"Crash", "brackets.gltf", writeBracketBomb, "the model library crashed (signal 11)"},
    {"Hang", "endless.ply", writeEndlessPlyHeader, "took longer than 2 s"},
    {"Fifo", "pipe.obj", [](const std::string& p) { mkfifo(p.c_str(), 0600); }, "it is not a regular file"},
    {"Memory", "list.ply", writeHugeFaceList,
     "too big for memory: the model library ran out of memory reading this file of 220 bytes"},
    {"Slow", "claims.ply", writeManyClaimedVertices,
     "too big for memory: the model library ran out of memory reading this file of 226 bytes"},
    {"OutOfRange", "range.ply", writeOutOfRangeFace,
     "the model library could not read it: Validation failed: aiMesh::mFaces[0]::mIndices[2] is out of range"},
};

class HostileModel : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileModel, RefusedInOneLineWithoutTheRenderersMemory)
{
    const std::string good = scratchPath("triangle.obj");
    writeObjNaming(good, "none.mtl");
    const RenderRun baseline = render({"phong", "--object", "model", "--model", good, "-o", scratchPicturePath("triangle")});
    ASSERT_EQ(baseline.exitStatus, 0) << baseline.out;

    const HostileCase& entry = GetParam();
    const std::string path = scratchPath(entry.file);
    entry.write(path);
    const RenderRun run = render({"phong", "--decode-limit", "2", "--object", "model", "--model", path, "-o",
                            scratchPicturePath(entry.name)});
    EXPECT_EQ(run.exitStatus, 1) << run.out;
    EXPECT_NE(run.out.find("Could not load model " + path + ": " + entry.reason + "\n"), std::string::npos) << run.out;
    EXPECT_LT(run.peakKb, baseline.peakKb + PEAK_MARGIN_KB) << "a small model drew with " << baseline.peakKb << " kB";
}

INSTANTIATE_TEST_SUITE_P(Files, HostileModel, ::testing::ValuesIn(HOSTILE_CASES),
                         [](const auto& named) { return std::string(named.param.name); });

// A material library that is a FIFO is never opened (it would block the reader): the model draws
// without it.
TEST(HostileModelNames, FifoMaterialIsPassedOver)
{
    const std::string fifo = scratchPath("pipe.mtl");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string model = scratchPath("names_fifo.obj");
    writeObjNaming(model, "pipe.mtl");
    const RenderRun run = render({"phong", "--object", "model", "--model", model, "-o", scratchPicturePath("names_fifo")});
    EXPECT_EQ(run.exitStatus, 0) << run.out;
    EXPECT_EQ(run.out.find("Could not load model"), std::string::npos) << run.out;
}

// A 58-byte run-length TGA declaring 16384x16384, which decodes to 0.8 GB of pixels and would
// cost the renderer several times that; a FIFO, which would block its decoder. Neither reaches the
// renderer's memory, and the picture is still drawn.
TEST(HostileImages, RefusedBeforeThePixelsAreTaken)
{
    std::string tga = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0x40, 24, 0};
    for (int packet = 0; packet < 10; ++packet)
        tga += "\xff\x10\x20\x30";
    const std::string bomb = scratchPath("bomb.tga");
    writeBytes(bomb, tga);
    // The cube map's first face.
    const std::string fifo = scratchPath("sky_front.png");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string good = scratchPath("small.obj");
    writeObjNaming(good, "none.mtl");
    const RenderRun baseline = render({"phong", "--object", "model", "--model", good, "-o", scratchPicturePath("small")});
    ASSERT_EQ(baseline.exitStatus, 0) << baseline.out;

    // The decode of the bomb takes seconds in its helper; the time limit is raised so that it is
    // the caller's memory that refuses it.
    const RenderRun run = render({"phong", bomb, scratchPath("sky"), "--decode-limit", "60", "-o",
                                  scratchPicturePath("hostile_images")});
    EXPECT_EQ(run.exitStatus, 0) << run.out;
    EXPECT_NE(run.out.find("Could not load image " + bomb + " (16384x16384: 3.5 GB would not fit in the "),
              std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Could not load image " + fifo + " (it is not a regular file)"), std::string::npos) << run.out;
    EXPECT_LT(run.peakKb, baseline.peakKb + PEAK_MARGIN_KB) << "a small model drew with " << baseline.peakKb << " kB";
}
} // namespace
