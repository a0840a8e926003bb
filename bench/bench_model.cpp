// The model benchmarks: load time against the library's own import of the same file, frame time
// against bare GL calls drawing the same buffers, and the memory a loaded model takes.
#include "bench_model.h"

#include "bare_scene.h"
#include "bench_support.h"

#include "app/app_state.h"
#include "model/model.h"
#include "model/model_data.h"
#include "render/render.h"
#include "sys/child_process.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {
// A sphere of 1000 slices and 500 stacks: 998,000 triangles and 501,501 vertices.
constexpr int SLICES = 1000;
constexpr int STACKS = 500;
constexpr double PI = 3.14159265358979323846;

struct SphereMesh {
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<std::uint32_t> triangles;
};

// A latitude-longitude sphere of radius 1 with a gentle bump pattern, so that it is not a shape any
// step could shortcut; the poles' degenerate triangles are left out.
SphereMesh makeSphere()
{
    SphereMesh mesh;
    for (int stack = 0; stack <= STACKS; ++stack) {
        const double theta = PI * stack / STACKS;
        for (int slice = 0; slice <= SLICES; ++slice) {
            const double phi = 2.0 * PI * slice / SLICES;
            const double r = 1.0 + 0.02 * std::sin(12 * phi) * std::sin(9 * theta);
            mesh.positions.push_back(static_cast<float>(r * std::sin(theta) * std::cos(phi)));
            mesh.positions.push_back(static_cast<float>(r * std::cos(theta)));
            mesh.positions.push_back(static_cast<float>(r * std::sin(theta) * std::sin(phi)));
            // The plain sphere's normal: close enough to the bumped surface's for a picture.
            mesh.normals.push_back(static_cast<float>(std::sin(theta) * std::cos(phi)));
            mesh.normals.push_back(static_cast<float>(std::cos(theta)));
            mesh.normals.push_back(static_cast<float>(std::sin(theta) * std::sin(phi)));
        }
    }
    const auto at = [](int stack, int slice) { return static_cast<std::uint32_t>(stack * (SLICES + 1) + slice); };
    for (int stack = 0; stack < STACKS; ++stack) {
        for (int slice = 0; slice < SLICES; ++slice) {
            if (stack != 0)
                mesh.triangles.insert(mesh.triangles.end(), {at(stack, slice), at(stack, slice + 1), at(stack + 1, slice)});
            if (stack != STACKS - 1)
                mesh.triangles.insert(mesh.triangles.end(),
                                      {at(stack, slice + 1), at(stack + 1, slice + 1), at(stack + 1, slice)});
        }
    }
    return mesh;
}

// Binary PLY, with the normals or without them.
void writePly(const std::string& path, const SphereMesh& mesh, bool normals)
{
    std::ofstream file(path, std::ios::binary);
    file << "ply\nformat binary_little_endian 1.0\nelement vertex " << mesh.positions.size() / 3
         << "\nproperty float x\nproperty float y\nproperty float z\n"
         << (normals ? "property float nx\nproperty float ny\nproperty float nz\n" : "") << "element face "
         << mesh.triangles.size() / 3 << "\nproperty list uchar uint vertex_indices\nend_header\n";
    for (std::size_t v = 0; v < mesh.positions.size(); v += 3) {
        file.write(reinterpret_cast<const char*>(&mesh.positions[v]), 3 * sizeof(float));
        if (normals)
            file.write(reinterpret_cast<const char*>(&mesh.normals[v]), 3 * sizeof(float));
    }
    for (std::size_t i = 0; i < mesh.triangles.size(); i += 3) {
        const char three = 3;
        file.write(&three, 1);
        file.write(reinterpret_cast<const char*>(&mesh.triangles[i]), 3 * sizeof(std::uint32_t));
    }
}

void writeObj(const std::string& path, const SphereMesh& mesh)
{
    std::FILE* file = std::fopen(path.c_str(), "w");
    for (std::size_t i = 0; i < mesh.positions.size(); i += 3)
        std::fprintf(file, "v %.6g %.6g %.6g\n", mesh.positions[i], mesh.positions[i + 1], mesh.positions[i + 2]);
    for (std::size_t i = 0; i < mesh.normals.size(); i += 3)
        std::fprintf(file, "vn %.6g %.6g %.6g\n", mesh.normals[i], mesh.normals[i + 1], mesh.normals[i + 2]);
    for (std::size_t i = 0; i < mesh.triangles.size(); i += 3) {
        const std::uint32_t a = mesh.triangles[i] + 1, b = mesh.triangles[i + 1] + 1, c = mesh.triangles[i + 2] + 1;
        std::fprintf(file, "f %u//%u %u//%u %u//%u\n", a, a, b, b, c, c);
    }
    std::fclose(file);
}

// The benchmark's model files, written once: "ply" and "obj" with normals, "bare.ply" without;
// named after the process, so that two runs at once keep apart.
std::string modelFile(const char* kind)
{
    const std::string name = "tesmorel_bench_sphere_" + std::to_string(getpid()) + "." + kind;
    return (std::filesystem::temp_directory_path() / name).string();
}

// Removes the model files when the process ends.
struct ModelFilesRemover {
    ~ModelFilesRemover()
    {
        std::error_code ignored;
        for (const char* kind : {"ply", "obj", "bare.ply"})
            std::filesystem::remove(modelFile(kind), ignored);
    }
};

// A process's memory: the most it has had resident (VmHWM) and what it has resident now (VmRSS),
// bytes; both 0 once it has ended.
struct ProcessMemory {
    double peak = 0.0;
    double resident = 0.0;
};

ProcessMemory processMemory(pid_t pid)
{
    ProcessMemory memory;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (status >> key) {
        double kilobytes = 0;
        if (key == "VmHWM:" && status >> kilobytes)
            memory.peak = kilobytes * 1024.0;
        else if (key == "VmRSS:" && status >> kilobytes)
            memory.resident = kilobytes * 1024.0;
        status.ignore(1 << 20, '\n');
    }
    return memory;
}

// The memory of tesmorel-render, beside this program, drawing one frame with the arguments: its
// peak, and what it held last before it ended, once its frame was written; zeros when it could not
// be run or failed.
ProcessMemory rendererMemory(const std::vector<std::string>& arguments)
{
    const std::string renderer = (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path()
                                  / "tesmorel-render").string();
    std::vector<std::string> command = {renderer, "-o", "/dev/null"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    SpawnSetup setup;
    posix_spawn_file_actions_addopen(&setup.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ChildProcess child;
    if (child.spawn(command, setup) != 0)
        return {};
    // The child's own high-water mark, read until it exits: the one wait4 reports would include
    // this process's memory, which the child shared until its exec.
    const pid_t pid = child.pid();
    ProcessMemory last;
    int status = 0;
    while (!child.tryWait(status)) {
        const ProcessMemory now = processMemory(pid);
        if (now.peak > 0.0)
            last = now;
        usleep(2000);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return last;
}

// The viewer's whole load: read, checked, fitted and uploaded, the model's size as counters, and
// the memory of a whole renderer process with the model against one with the built-in sphere.
void BM_LoadModel(benchmark::State& state, const char* extension)
{
    const std::string path = modelFile(extension);
    std::string problem;
    if (!loadModel(path, problem)) {
        failBenchmark(state, "the model did not load: " + problem);
        return;
    }
    // The same model without normals takes the same memory once loaded; it is not run again.
    if (std::string(extension) == "bare.ply") {
        for (auto _ : state) {
            loadModel(path, problem);
            glFinish();
        }
        return;
    }
    const ProcessMemory withModel = rendererMemory({"--object", "model", "--model", path});
    static const ProcessMemory without = rendererMemory({"--object", "sphere"});
    if (withModel.peak == 0.0 || without.peak == 0.0) {
        failBenchmark(state, "tesmorel-render did not draw its frame for the memory figure");
        return;
    }
    state.counters["peak_MB_model"] = withModel.peak / 1e6;
    state.counters["peak_MB_sphere"] = without.peak / 1e6;
    state.counters["last_MB_model"] = withModel.resident / 1e6;
    state.counters["last_MB_sphere"] = without.resident / 1e6;
    for (auto _ : state) {
        loadModel(path, problem);
        glFinish();
    }
    ModelData data;
    importModel(path, modelMemoryBudget(), data, problem);
    state.counters["model_MB"] = static_cast<double>(ModelSize{data.vertexCount(), data.triangleCount()}.bytes()) / 1e6;
    state.counters["triangles"] = static_cast<double>(data.triangleCount());
}

// The library's own import of the same file with the given steps.
void libraryImport(benchmark::State& state, const char* extension, unsigned steps)
{
    const std::string path = modelFile(extension);
    for (auto _ : state) {
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(path, steps);
        if (scene == nullptr) {
            failBenchmark(state, std::string("the library could not read ") + path);
            return;
        }
        benchmark::DoNotOptimize(scene->mMeshes[0]->mVertices);
    }
}

// The import alone, with the steps the viewer asks the library for: triangles, sorted by type.
void BM_LibraryImport(benchmark::State& state, const char* extension)
{
    libraryImport(state, extension, aiProcess_Triangulate | aiProcess_SortByPType);
}

// The import asked for triangles and the library's own smooth normals: what a program that lets
// the library make the normals pays.
void BM_LibraryImportNormals(benchmark::State& state, const char* extension)
{
    libraryImport(state, extension, aiProcess_Triangulate | aiProcess_GenSmoothNormals);
}

// The bare frame's own copy of the model, made from the same data the viewer uploads.
BareScene bareModelScene()
{
    BareScene scene = makeBareScene(app.program.get(), app.cubeMapTexture.get(), app.texture2D.get());
    ModelData data;
    std::string problem;
    importModel(modelFile("ply"), modelMemoryBudget(), data, problem);
    fitToSphere(data, MODEL_RADIUS);
    glGenBuffers(4, scene.modelBuffers);
    const auto fill = [](GLenum target, GLuint buffer, const void* values, std::size_t bytes) {
        glBindBuffer(target, buffer);
        glBufferData(target, static_cast<GLsizeiptr>(bytes), values, GL_STATIC_DRAW);
        glBindBuffer(target, 0);
    };
    fill(GL_ARRAY_BUFFER, scene.modelBuffers[0], data.positions.data(), data.positions.size() * sizeof(float));
    fill(GL_ARRAY_BUFFER, scene.modelBuffers[1], data.normals.data(), data.normals.size() * sizeof(float));
    fill(GL_ARRAY_BUFFER, scene.modelBuffers[2], data.texCoords.data(), data.texCoords.size() * sizeof(float));
    fill(GL_ELEMENT_ARRAY_BUFFER, scene.modelBuffers[3], data.indices.data(), data.indices.size() * sizeof(std::uint32_t));
    scene.modelIndexCount = static_cast<GLsizei>(data.indices.size());
    return scene;
}

// Loads the PLY sphere into the viewer as its fourth object.
bool loadViewerModel(benchmark::State& state)
{
    std::string problem;
    app.modelLoaded = loadModel(modelFile("ply"), problem);
    if (!app.modelLoaded)
        failBenchmark(state, "the model did not load: " + problem);
    return app.modelLoaded;
}

// displayFrame with the model, after one untimed frame.
void BM_DisplayFrameModel(benchmark::State& state)
{
    if (!loadViewerModel(state))
        return;
    app.objectIndex = MODEL_OBJECT;
    displayFrame();
    glFinish();
    for (auto _ : state) {
        displayFrame();
        glFinish();
    }
    app.objectIndex = 0;
}

// The same frame in bare GL calls over buffers of its own holding the same data, after a check
// that the two pictures are the same pixel for pixel.
void BM_BareFrameModel(benchmark::State& state)
{
    if (!loadViewerModel(state))
        return;
    BareScene scene = bareModelScene();
    app.objectIndex = MODEL_OBJECT;
    displayFrame();
    const std::vector<std::uint8_t> viewer = readSwappedFrame();
    drawBareFrame(scene, MODEL_INDEX, app.shaderTime);
    const std::vector<std::uint8_t> bare = readSwappedFrame();
    app.objectIndex = 0;
    if (!snapshotDir.empty()) {
        writePpm(snapshotDir + "/viewer_model.ppm", viewer);
        writePpm(snapshotDir + "/bare_model.ppm", bare);
    }
    const std::size_t different = countDifferentPixels(viewer, bare);
    if (!frameIsLit(viewer) || different != 0) {
        failBenchmark(state, "the bare model frame differs from the viewer's in " + std::to_string(different)
                                 + " pixels, or the viewer's is black at its centre");
        glDeleteBuffers(4, scene.modelBuffers);
        return;
    }
    for (auto _ : state) {
        drawBareFrame(scene, MODEL_INDEX, app.shaderTime);
        glFinish();
    }
    glDeleteBuffers(4, scene.modelBuffers);
}

// The processor seconds rusage gives for who (RUSAGE_SELF or RUSAGE_CHILDREN).
double rusageSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Processor seconds used so far by this process and by the children it has reaped.
double processorSeconds()
{
    return rusageSeconds(RUSAGE_SELF) + rusageSeconds(RUSAGE_CHILDREN);
}

// The processor seconds of the children this process has reaped.
double reapedChildrenSeconds()
{
    return rusageSeconds(RUSAGE_CHILDREN);
}

// The viewer's load (through the import helper) and the library's import with the steps the
// viewer asks it for, in turn; beside the wall times, each side's processor time, the helper's
// included, which a busy machine sways less.
void BM_LoadBesideImport(benchmark::State& state, const char* extension)
{
    const std::string path = modelFile(extension);
    std::string problem;
    double viewerProcessor = 0.0, libraryProcessor = 0.0;
    double viewerStart = -1.0, reapedBefore = 0.0;
    // The helper is reaped in the background: its processor time is counted once it has been.
    const auto settle = [&] {
        if (viewerStart < 0.0)
            return;
        for (int i = 0; i < 2000 && reapedChildrenSeconds() == reapedBefore; ++i)
            usleep(1000);
        viewerProcessor += processorSeconds() - viewerStart;
        viewerStart = -1.0;
    };
    interleave(
        state, "viewer",
        [&] {
            reapedBefore = reapedChildrenSeconds();
            viewerStart = processorSeconds();
            loadModel(path, problem);
            glFinish();
        },
        "library",
        [&] {
            const double start = processorSeconds();
            Assimp::Importer importer;
            benchmark::DoNotOptimize(importer.ReadFile(path, aiProcess_Triangulate | aiProcess_SortByPType));
            libraryProcessor += processorSeconds() - start;
        },
        settle);
    const double count = static_cast<double>(state.iterations());
    state.counters["viewer_cpu_ms"] = viewerProcessor / count * 1e3;
    state.counters["library_cpu_ms"] = libraryProcessor / count * 1e3;
    state.counters["cpu_ratio"] = viewerProcessor / libraryProcessor;
    if (!problem.empty())
        failBenchmark(state, "the model did not load: " + problem);
}

// The model read apart, in the sandboxed helper, and read here in this process as before, with the
// same work done to it (placing, welding, normals, the check and the fit), in turn: what the
// helper's process, sandbox and pipe cost, in wall time and in processor time (the helper's
// included), the second telling the cost apart from a busy machine's waits. The helper is reaped
// on a thread of its own after its reply; its processor time is taken once it has been, untimed.
void BM_ImportApartBesideHere(benchmark::State& state, const char* extension)
{
    const std::string path = modelFile(extension);
    const std::uint64_t budget = modelMemoryBudget();
    std::string problem;
    double apartProcessor = 0.0, hereProcessor = 0.0;
    double apartStart = -1.0, reapedBefore = 0.0;
    const auto settle = [&] {
        if (apartStart < 0.0)
            return;
        for (int i = 0; i < 2000 && reapedChildrenSeconds() == reapedBefore; ++i)
            usleep(1000);
        apartProcessor += processorSeconds() - apartStart;
        apartStart = -1.0;
    };
    interleave(
        state, "apart",
        [&] {
            reapedBefore = reapedChildrenSeconds();
            apartStart = processorSeconds();
            ModelData model;
            importModelApart(path, budget, model, problem);
            benchmark::DoNotOptimize(model.positions.data());
        },
        "here",
        [&] {
            const double start = processorSeconds();
            ModelData model;
            std::string ignored;
            importModel(path, budget, model, ignored);
            geometryProblem(model);
            fitToSphere(model, MODEL_RADIUS);
            benchmark::DoNotOptimize(model.positions.data());
            hereProcessor += processorSeconds() - start;
        },
        settle);
    const double count = static_cast<double>(state.iterations());
    state.counters["apart_cpu_ms"] = apartProcessor / count * 1e3;
    state.counters["here_cpu_ms"] = hereProcessor / count * 1e3;
    state.counters["cpu_ratio"] = apartProcessor / hereProcessor;
    if (!problem.empty())
        failBenchmark(state, "the model did not load apart: " + problem);
}

// The viewer's frame of the model and the bare frame of the same buffers, in turn.
void BM_FrameBesideBare(benchmark::State& state)
{
    if (!loadViewerModel(state))
        return;
    BareScene scene = bareModelScene();
    app.objectIndex = MODEL_OBJECT;
    interleave(
        state, "viewer", [] { displayFrame(); }, "bare", [&] { drawBareFrame(scene, MODEL_INDEX, app.shaderTime); });
    app.objectIndex = 0;
    glDeleteBuffers(4, scene.modelBuffers);
}
} // namespace

void registerModelBenchmarks()
{
    static const ModelFilesRemover remover;
    const SphereMesh sphere = makeSphere();
    writePly(modelFile("ply"), sphere, true);
    writePly(modelFile("bare.ply"), sphere, false);
    writeObj(modelFile("obj"), sphere);
    for (const char* extension : {"ply", "obj", "bare.ply"}) {
        benchmark::RegisterBenchmark((std::string("LoadModel/") + extension).c_str(), BM_LoadModel, extension)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((std::string("LibraryImport/") + extension).c_str(), BM_LibraryImport, extension)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((std::string("LibraryImportNormals/") + extension).c_str(),
                                     BM_LibraryImportNormals, extension)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::RegisterBenchmark("DisplayFrame/model", BM_DisplayFrameModel)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BareFrame/model", BM_BareFrameModel)->Unit(benchmark::kMillisecond)->UseRealTime();
    for (const char* extension : {"ply", "obj"}) {
        benchmark::RegisterBenchmark((std::string("LoadBesideImport/") + extension).c_str(), BM_LoadBesideImport,
                                     extension)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
    }
    for (const char* extension : {"ply", "obj"}) {
        benchmark::RegisterBenchmark((std::string("ImportApartBesideHere/") + extension).c_str(),
                                     BM_ImportApartBesideHere, extension)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
    }
    benchmark::RegisterBenchmark("FrameBesideBare/model", BM_FrameBesideBare)->Unit(benchmark::kMillisecond)->UseManualTime();
}
