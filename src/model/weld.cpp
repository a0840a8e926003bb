// Welding a mesh's repeated vertices into one, so that the GL shades each corner once.
#include "model/model_data.h"

#include <cstring>

namespace {
// The exact bits of a vertex's position, normal and texture coordinates, -0 counted as 0.
struct VertexBits {
    std::uint32_t bits[8];
    bool operator==(const VertexBits&) const = default;
};

VertexBits vertexBits(const ModelData& model, std::size_t v)
{
    const float values[8] = {model.positions[v * 3] + 0.0f, model.positions[v * 3 + 1] + 0.0f,
                             model.positions[v * 3 + 2] + 0.0f, model.normals[v * 3] + 0.0f,
                             model.normals[v * 3 + 1] + 0.0f, model.normals[v * 3 + 2] + 0.0f,
                             model.texCoords[v * 2] + 0.0f, model.texCoords[v * 2 + 1] + 0.0f};
    VertexBits key;
    std::memcpy(key.bits, values, sizeof key.bits);
    return key;
}

std::size_t slotOf(const VertexBits& key, std::size_t mask)
{
    std::size_t hash = 0;
    for (std::uint32_t b : key.bits)
        hash = (hash ^ b) * 0x100000001b3ull;
    return (hash ^ (hash >> 29)) & mask;
}
} // namespace

void weldVertices(ModelData& model, ModelData::Mesh& mesh)
{
    const std::size_t first = mesh.firstVertex;
    const std::size_t count = static_cast<std::size_t>(mesh.lastVertex) - first + 1;
    std::size_t capacity = 1;
    while (capacity < count * 2)
        capacity <<= 1;
    constexpr std::uint32_t EMPTY = 0xffffffffu;
    std::vector<std::uint32_t> slots(capacity, EMPTY); // the welded vertex holding each key
    std::vector<std::uint32_t> welded(count);           // each vertex's welded index, from first
    std::size_t kept = 0;
    for (std::size_t v = 0; v < count; ++v) {
        const VertexBits key = vertexBits(model, first + v);
        std::size_t slot = slotOf(key, capacity - 1);
        while (slots[slot] != EMPTY && !(vertexBits(model, first + slots[slot]) == key))
            slot = (slot + 1) & (capacity - 1);
        if (slots[slot] == EMPTY) {
            // A new vertex moves down to the next kept place; kept <= v, so nothing unread is
            // overwritten.
            const std::size_t to = first + kept, from = first + v;
            for (int c = 0; c < 3; ++c) {
                model.positions[to * 3 + c] = model.positions[from * 3 + c];
                model.normals[to * 3 + c] = model.normals[from * 3 + c];
            }
            model.texCoords[to * 2] = model.texCoords[from * 2];
            model.texCoords[to * 2 + 1] = model.texCoords[from * 2 + 1];
            slots[slot] = static_cast<std::uint32_t>(kept++);
        }
        welded[v] = slots[slot];
    }

    for (std::size_t i = mesh.firstIndex; i < mesh.firstIndex + mesh.indexCount; ++i)
        model.indices[i] = static_cast<std::uint32_t>(first + welded[model.indices[i] - first]);
    mesh.lastVertex = static_cast<std::uint32_t>(first + kept - 1);
    model.positions.resize((first + kept) * 3);
    model.normals.resize((first + kept) * 3);
    model.texCoords.resize((first + kept) * 2);
}
