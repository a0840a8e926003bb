// Welding a mesh's repeated vertices into one, so that the GL shades each corner once.
#include "model/first_seen.h"
#include "model/model_data.h"

#include <cstring>

namespace {
using VertexTable = FirstSeen<8>;

// The exact bits of a vertex's position, normal and texture coordinates, -0 counted as 0.
VertexTable::Key vertexBits(const ModelData& model, std::size_t v)
{
    const float values[8] = {model.positions[v * 3] + 0.0f, model.positions[v * 3 + 1] + 0.0f,
                             model.positions[v * 3 + 2] + 0.0f, model.normals[v * 3] + 0.0f,
                             model.normals[v * 3 + 1] + 0.0f, model.normals[v * 3 + 2] + 0.0f,
                             model.texCoords[v * 2] + 0.0f, model.texCoords[v * 2 + 1] + 0.0f};
    VertexTable::Key key;
    std::memcpy(key.data(), values, sizeof values);
    return key;
}
} // namespace

void weldVertices(ModelData& model, ModelData::Mesh& mesh)
{
    const std::size_t first = mesh.firstVertex;
    const std::size_t count = static_cast<std::size_t>(mesh.lastVertex) - first + 1;
    // A closed surface read corner by corner repeats each vertex about six times: a table made for
    // a quarter of the corners is smaller for the processor's caches, and grows for a mesh whose
    // corners are more often distinct.
    VertexTable table(count / 4 + 1);
    std::vector<std::uint32_t> welded(count); // each vertex's welded index, from first
    for (std::size_t v = 0; v < count; ++v) {
        const std::size_t kept = table.size();
        welded[v] = table.numberOf(vertexBits(model, first + v));
        if (welded[v] == kept) {
            // A new vertex moves down to the next kept place; kept <= v, so nothing unread is
            // overwritten.
            const std::size_t to = first + kept, from = first + v;
            for (int c = 0; c < 3; ++c) {
                model.positions[to * 3 + c] = model.positions[from * 3 + c];
                model.normals[to * 3 + c] = model.normals[from * 3 + c];
            }
            model.texCoords[to * 2] = model.texCoords[from * 2];
            model.texCoords[to * 2 + 1] = model.texCoords[from * 2 + 1];
        }
    }

    const std::size_t kept = table.size();
    for (std::size_t i = mesh.firstIndex; i < mesh.firstIndex + mesh.indexCount; ++i)
        model.indices[i] = static_cast<std::uint32_t>(first + welded[model.indices[i] - first]);
    mesh.lastVertex = static_cast<std::uint32_t>(first + kept - 1);
    model.positions.resize((first + kept) * 3);
    model.normals.resize((first + kept) * 3);
    model.texCoords.resize((first + kept) * 2);
}
