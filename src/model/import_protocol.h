// What passes between the model import client and its helper process: the helper's command line,
// and its reply on standard output.
#pragma once

#include <cstdint>

// The helper's arguments after its name: the model's path, the bytes of memory free for the model
// (the budget of importModel), the address space the helper may take, and its wall time in seconds.
constexpr int IMPORT_ARGUMENT_COUNT = 4;

// What the helper made of the model.
enum class ImportReplyKind : std::uint32_t {
    LOADED = 1,  // the arrays follow: positions, normals, texture coordinates, indices, meshes
    REFUSED = 2, // textLength bytes of reason follow
};

// The fixed start of every reply, in the byte order of the machine (both ends are on it).
struct ImportReplyHeader {
    std::uint32_t magic = 0;
    std::uint32_t kind = 0;
    std::uint64_t vertexCount = 0;
    std::uint64_t indexCount = 0;
    std::uint64_t meshCount = 0;
    std::uint32_t textLength = 0;
    std::uint32_t peakKilobytes = 0; // the helper's peak resident memory
};

// One mesh as it travels: ModelData::Mesh's fields at a fixed width.
struct ImportReplyMesh {
    std::uint64_t firstIndex = 0;
    std::uint64_t indexCount = 0;
    std::uint32_t firstVertex = 0;
    std::uint32_t lastVertex = 0;
};

constexpr std::uint32_t IMPORT_REPLY_MAGIC = 0x7e5d3c4d;
// The longest reason a reply may carry.
constexpr std::uint32_t MAX_IMPORT_REASON = 1024;
