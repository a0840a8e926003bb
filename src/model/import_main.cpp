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
#include <strings.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {
// The heap warmed for a model's import, by format, for each byte of the file: a little under the
// helper's peak as measured on a sphere of 998,000 triangles (OBJ 4.2 times the file, binary PLY
// 4.0 with normals, 5.6 without), so that every page warmed is used. Other formats are not warmed.
const std::pair<const char*, double> HEAP_PER_FILE_BYTE[] = {{"obj", 4.0}, {"ply", 3.5}};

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
    return send(&header, sizeof header) && send(reason.data(), reason.size()) ? HELPER_REPLIED : HELPER_WRITE_FAILED;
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
    return sent ? HELPER_REPLIED : HELPER_WRITE_FAILED;
}

// The heap the import will take, made ready on the second core while the first reads the file.
// A fresh process pays a fault for every page it first touches (the system clears it and charges
// it): done serially before the import, that costs as much as the faults; done ahead of the reader
// by a thread of its own, it is off the reader's path.
class WarmHeap {
public:
    // Makes the C library's allocator serve everything from the one heap and never give it back,
    // and grows that heap by the bytes at once (only the address space, not yet the memory).
    explicit WarmHeap(std::size_t bytes)
    {
        // Memory freed by one step stays in the heap for the next (the library's scene, then the
        // arrays) rather than going back to the system and being faulted in again; every thread
        // allocates from the same heap, which is the one warmed.
        mallopt(M_MMAP_MAX, 0);
        mallopt(M_ARENA_MAX, 1);
        mallopt(M_TRIM_THRESHOLD, INT_MAX);
        mallopt(M_TOP_PAD, 64 << 20);
        if (bytes == 0)
            return;
        // The block freed again is the heap's top, from which the reader's allocations are cut
        // in order, from its low end up.
        void* block = std::malloc(bytes);
        if (block == nullptr)
            return;
        const auto address = reinterpret_cast<std::uintptr_t>(block);
        std::free(block);
        const auto pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
        const std::uintptr_t start = (address + pageSize - 1) & ~(pageSize - 1);
        begin_ = reinterpret_cast<char*>(start);
        size_ = (bytes - (start - address)) & ~(pageSize - 1);
    }

    // Starts faulting the heap's pages in, from the bottom up, a chunk at a time, on a thread of its
    // own. Where no thread can be started the reader faults its pages as it goes.
    void start()
    {
        if (size_ == 0)
            return;
        try {
            thread_ = std::thread([this] {
                for (std::size_t done = 0; done < size_ && !stop_.load(std::memory_order_relaxed); done += CHUNK)
                    if (madvise(begin_ + done, std::min(CHUNK, size_ - done), MADV_POPULATE_WRITE) != 0)
                        return;
            });
        } catch (const std::system_error&) {
        }
    }

    ~WarmHeap()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    WarmHeap(const WarmHeap&) = delete;
    WarmHeap& operator=(const WarmHeap&) = delete;

private:
    static constexpr std::size_t CHUNK = std::size_t{2} << 20;

    char* begin_ = nullptr;
    std::size_t size_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The heap to warm for a model file: what the import of a file of this size and format was
// measured to take at its peak, less a margin (a page warmed and never used costs its clearing
// for nothing), within a quarter of the address space the helper may take.
std::size_t heapToWarm(const std::string& path, std::uint64_t addressSpace)
{
    // AddressSanitizer's allocator keeps freed memory aside rather than serving it again: a heap
    // warmed there would not be the one the import takes.
#ifdef __SANITIZE_ADDRESS__
    return 0;
#endif
    struct stat status {};
    if (stat(path.c_str(), &status) != 0)
        return 0;
    const std::string extension = path.substr(std::min(path.size(), path.rfind('.') + 1));
    double bytes = 0.0;
    for (const auto& [format, perFileByte] : HEAP_PER_FILE_BYTE)
        if (strcasecmp(extension.c_str(), format) == 0)
            bytes = static_cast<double>(status.st_size) * perFileByte;
    return static_cast<std::size_t>(std::min(bytes, static_cast<double>(addressSpace / 4)));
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
        return HELPER_BAD_ARGUMENTS;
    const std::string path = argv[1];
    char* end = nullptr;
    const std::uint64_t memoryBudget = std::strtoull(argv[2], &end, 10);
    if (*end != '\0' || memoryBudget == 0)
        return HELPER_BAD_ARGUMENTS;
    const std::uint64_t addressSpace = std::strtoull(argv[3], &end, 10);
    if (*end != '\0' || addressSpace == 0)
        return HELPER_BAD_ARGUMENTS;
    const double seconds = std::strtod(argv[4], &end);
    if (*end != '\0' || !(seconds > 0.0))
        return HELPER_BAD_ARGUMENTS;

    limitSelf(addressSpace, seconds);
    WarmHeap heap(heapToWarm(path, addressSpace));
    // The model may name other files beside it (materials, buffers, images): its folder may be
    // read, nothing else, and nothing written. Threads of its own it may start (the heap's, the
    // welding's second), and they are held as it is.
    const std::string problem = enterSandbox({folderOf(path), true});
    if (!problem.empty())
        return refuse("the model reader could not enter its sandbox: " + problem);
    heap.start();

    ModelData model;
    std::string reason;
    if (!importModel(path, memoryBudget, model, reason, LibraryScene::LEFT))
        return refuse(reason);
    reason = geometryProblem(model);
    if (!reason.empty())
        return refuse(reason);
    fitToSphere(model, MODEL_RADIUS);
    // Nothing is freed after the reply: the process's end takes back all its memory at once, while
    // the client, which has its arrays, goes on.
    _exit(sendModel(model));
}
