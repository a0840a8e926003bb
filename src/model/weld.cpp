// Welding a mesh's repeated vertices into one, so that the GL shades each corner once.
#include "model/first_seen.h"
#include "model/model_data.h"

#include <cstring>
#include <exception>
#include <system_error>
#include <thread>

namespace {
using VertexTable = FirstSeen<8>;

// The fewest vertices welded on two threads: below it, starting a thread costs more than it saves.
constexpr std::size_t CORNERS_FOR_TWO_THREADS = std::size_t{1} << 16;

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

// For each of the count vertices from first whose hash's low bit is part (every vertex when
// parts is 1), the vertex (counted from first) where the same bits were first seen, into
// firstSeen. Equal vertices have equal hashes, so each part finds its firsts on its own.
void findFirstSeen(const ModelData& model, std::size_t first, std::size_t count, std::uint64_t part,
                   std::uint64_t parts, std::uint32_t* firstSeen)
{
    // A closed surface read corner by corner repeats each vertex about six times: a table made for
    // a quarter of the corners is smaller for the processor's caches, and grows for a mesh whose
    // corners are more often distinct.
    VertexTable table(count / 4 / parts + 1);
    std::vector<std::uint32_t> firstOfNumber; // the vertex each of the table's numbers was first seen at
    firstOfNumber.reserve(count / 4 / parts + 1);
    for (std::size_t v = 0; v < count; ++v) {
        const VertexTable::Key key = vertexBits(model, first + v);
        const std::uint64_t hash = VertexTable::hashOf(key);
        if ((hash & (parts - 1)) != part)
            continue;
        const std::uint32_t number = table.numberOf(key, hash);
        if (number == firstOfNumber.size())
            firstOfNumber.push_back(static_cast<std::uint32_t>(v));
        firstSeen[v] = firstOfNumber[number];
    }
}

// findFirstSeen over every vertex: on two threads, each with half the hashes, where the vertices
// are many. Either way the result is the same.
void findFirstSeen(const ModelData& model, std::size_t first, std::size_t count, std::uint32_t* firstSeen)
{
    if (count < CORNERS_FOR_TWO_THREADS) {
        findFirstSeen(model, first, count, 0, 1, firstSeen);
        return;
    }
    std::exception_ptr failure;
    std::thread other;
    const auto otherHalf = [&] {
        try {
            findFirstSeen(model, first, count, 1, 2, firstSeen);
        } catch (...) {
            failure = std::current_exception();
        }
    };
    // Where no thread can be started (a sandbox that allows none), the other half is done here.
    try {
        other = std::thread(otherHalf);
    } catch (const std::system_error&) {
        otherHalf();
    }
    findFirstSeen(model, first, count, 0, 2, firstSeen);
    if (other.joinable())
        other.join();
    if (failure)
        std::rethrow_exception(failure);
}
} // namespace

void weldVertices(ModelData& model, ModelData::Mesh& mesh)
{
    const std::size_t first = mesh.firstVertex;
    const std::size_t count = static_cast<std::size_t>(mesh.lastVertex) - first + 1;
    std::vector<std::uint32_t> welded(count); // each vertex's first of its kind, then its welded index
    findFirstSeen(model, first, count, welded.data());

    // The kept vertices numbered in the order they first appear, as one table over all of them
    // would number them.
    std::size_t kept = 0;
    for (std::size_t v = 0; v < count; ++v) {
        if (welded[v] != v) {
            welded[v] = welded[welded[v]]; // seen before v, so numbered already
            continue;
        }
        // A new vertex moves down to the next kept place; kept <= v, so nothing unread is
        // overwritten.
        const std::size_t to = first + kept, from = first + v;
        for (int c = 0; c < 3; ++c) {
            model.positions[to * 3 + c] = model.positions[from * 3 + c];
            model.normals[to * 3 + c] = model.normals[from * 3 + c];
        }
        model.texCoords[to * 2] = model.texCoords[from * 2];
        model.texCoords[to * 2 + 1] = model.texCoords[from * 2 + 1];
        welded[v] = static_cast<std::uint32_t>(kept++);
    }

    for (std::size_t i = mesh.firstIndex; i < mesh.firstIndex + mesh.indexCount; ++i)
        model.indices[i] = static_cast<std::uint32_t>(first + welded[model.indices[i] - first]);
    mesh.lastVertex = static_cast<std::uint32_t>(first + kept - 1);
    model.positions.resize((first + kept) * 3);
    model.normals.resize((first + kept) * 3);
    model.texCoords.resize((first + kept) * 2);
}
