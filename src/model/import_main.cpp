// The model import helper: reads one model file with the model library in a sandbox, under limits
// it sets on itself, does everything the viewer does to the model before upload (placing,
// welding, normals, the checks and the fit), and writes the reply of import_protocol.h on its
// standard output. It never touches the GL or the display.
//
//   tesmorel-import PATH MEMORY_BUDGET ADDRESS_SPACE SECONDS
#include "model/import_protocol.h"
#include "model/model.h"
#include "model/model_data.h"
#include "sys/file_descriptor.h"
#include "sys/paths.h"
#include "sys/sandbox.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
// Exit statuses; the client reads the reply, not these, but they tell a shell user what happened.
constexpr int EXIT_REPLIED = 0;
constexpr int EXIT_BAD_ARGUMENTS = 2;
constexpr int EXIT_WRITE_FAILED = 3;

// This process's peak resident memory in kilobytes, as the system counts it.
std::uint32_t peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::uint32_t>(usage.ru_maxrss);
}

bool send(const void* data, std::size_t size)
{
    return size == 0 || writeAll(STDOUT_FILENO, data, size);
}

template <typename T>
bool sendArray(const std::vector<T>& values)
{
    return send(values.data(), values.size() * sizeof(T));
}

int refuse(std::string reason)
{
    reason.resize(std::min<std::size_t>(reason.size(), MAX_IMPORT_REASON));
    ImportReplyHeader header;
    header.magic = IMPORT_REPLY_MAGIC;
    header.kind = static_cast<std::uint32_t>(ImportReplyKind::REFUSED);
    header.textLength = static_cast<std::uint32_t>(reason.size());
    header.peakKilobytes = peakKilobytes();
    return send(&header, sizeof header) && send(reason.data(), reason.size()) ? EXIT_REPLIED : EXIT_WRITE_FAILED;
}

int sendModel(const ModelData& model)
{
    ImportReplyHeader header;
    header.magic = IMPORT_REPLY_MAGIC;
    header.kind = static_cast<std::uint32_t>(ImportReplyKind::LOADED);
    header.vertexCount = model.vertexCount();
    header.indexCount = model.indices.size();
    header.meshCount = model.meshes.size();
    header.peakKilobytes = peakKilobytes();
    std::vector<ImportReplyMesh> meshes;
    for (const ModelData::Mesh& mesh : model.meshes)
        meshes.push_back({mesh.firstIndex, mesh.indexCount, mesh.firstVertex, mesh.lastVertex});
    const bool sent = send(&header, sizeof header) && sendArray(model.positions) && sendArray(model.normals)
        && sendArray(model.texCoords) && sendArray(model.indices) && sendArray(meshes);
    return sent ? EXIT_REPLIED : EXIT_WRITE_FAILED;
}

// The helper's own limits: its address space, and an alarm that ends it should the client not
// (a client that died, say).
void limitSelf(std::uint64_t memoryBytes, double seconds)
{
    // AddressSanitizer's shadow memory takes terabytes of address space, so a build with it goes
    // without this limit.
#ifndef __SANITIZE_ADDRESS__
    const rlimit addressSpace = {memoryBytes, memoryBytes};
    setrlimit(RLIMIT_AS, &addressSpace);
#else
    (void)memoryBytes;
#endif
    alarm(static_cast<unsigned>(std::ceil(seconds)) + 1);
}
} // namespace

int main(int argc, char** argv)
{
    // Nothing of the client's but the three standard streams: no X connection, no GL device.
    close_range(3, ~0U, 0);
    const rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    if (argc != 1 + IMPORT_ARGUMENT_COUNT)
        return EXIT_BAD_ARGUMENTS;
    const std::string path = argv[1];
    char* end = nullptr;
    const std::uint64_t memoryBudget = std::strtoull(argv[2], &end, 10);
    if (*end != '\0' || memoryBudget == 0)
        return EXIT_BAD_ARGUMENTS;
    const std::uint64_t addressSpace = std::strtoull(argv[3], &end, 10);
    if (*end != '\0' || addressSpace == 0)
        return EXIT_BAD_ARGUMENTS;
    const double seconds = std::strtod(argv[4], &end);
    if (*end != '\0' || !(seconds > 0.0))
        return EXIT_BAD_ARGUMENTS;

    limitSelf(addressSpace, seconds);
    // A fresh process pays a page fault for every page it first touches: memory freed by one step
    // stays in the heap for the next (the library's scene, then the arrays) rather than going
    // back to the system and being faulted in again. The process is short-lived.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    mallopt(M_TOP_PAD, 64 << 20);
    // The model may name other files beside it (materials, buffers, images): its folder may be
    // read, nothing else, and nothing written.
    const std::string problem = enterSandbox({folderOf(path)});
    if (!problem.empty())
        return refuse("the model reader could not enter its sandbox: " + problem);

    ModelData model;
    std::string reason;
    if (!importModel(path, memoryBudget, model, reason))
        return refuse(reason);
    reason = geometryProblem(model);
    if (!reason.empty())
        return refuse(reason);
    fitToSphere(model, MODEL_RADIUS);
    return sendModel(model);
}
