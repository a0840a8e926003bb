// Smooth normals for a mesh whose file has none: each triangle's normal weighted by its angle at
// the corner, summed over every corner at the same place.
#include "model/model_data.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

namespace {
struct Vector {
    double x = 0, y = 0, z = 0;
};

Vector operator-(const Vector& a, const Vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector cross(const Vector& a, const Vector& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A place in the model: the exact bits of its three coordinates, -0 counted as 0.
struct Place {
    std::uint32_t bits[3];
    bool operator==(const Place&) const = default;
};

struct PlaceHash {
    std::size_t operator()(const Place& p) const
    {
        return (static_cast<std::size_t>(p.bits[0]) * 73856093u) ^ (static_cast<std::size_t>(p.bits[1]) * 19349663u)
            ^ (static_cast<std::size_t>(p.bits[2]) * 83492791u);
    }
};
} // namespace

void makeSmoothNormals(ModelData& model, const ModelData::Mesh& mesh)
{
    const std::size_t first = mesh.firstVertex;
    const std::size_t count = static_cast<std::size_t>(mesh.lastVertex) - first + 1;
    const auto position = [&](std::size_t v) {
        return Vector{model.positions[v * 3], model.positions[v * 3 + 1], model.positions[v * 3 + 2]};
    };

    // Corners at the same place share one sum, so that a file that repeats a corner for each
    // face it belongs to (as OBJ files read do) gets the same smooth normal as a shared one.
    std::vector<std::uint32_t> group(count);
    std::unordered_map<Place, std::uint32_t, PlaceHash> groups;
    groups.reserve(count);
    for (std::size_t v = 0; v < count; ++v) {
        Place place;
        for (int axis = 0; axis < 3; ++axis) {
            const float c = model.positions[(first + v) * 3 + axis] + 0.0f;
            std::memcpy(&place.bits[axis], &c, sizeof(float));
        }
        group[v] = groups.try_emplace(place, static_cast<std::uint32_t>(groups.size())).first->second;
    }

    // Each triangle's unit normal, weighted at each corner by the angle there.
    std::vector<Vector> sums(groups.size());
    for (std::size_t i = mesh.firstIndex; i < mesh.firstIndex + mesh.indexCount; i += 3) {
        const std::uint32_t corners[3] = {model.indices[i], model.indices[i + 1], model.indices[i + 2]};
        const Vector p[3] = {position(corners[0]), position(corners[1]), position(corners[2])};
        const Vector normal = cross(p[1] - p[0], p[2] - p[0]);
        const double area = std::sqrt(dot(normal, normal));
        if (!(area > 0.0))
            continue;
        for (int c = 0; c < 3; ++c) {
            const Vector a = p[(c + 1) % 3] - p[c], b = p[(c + 2) % 3] - p[c];
            const double lengths = std::sqrt(dot(a, a) * dot(b, b));
            const double angle = lengths > 0.0 ? std::acos(std::fmax(-1.0, std::fmin(1.0, dot(a, b) / lengths))) : 0.0;
            Vector& sum = sums[group[corners[c] - first]];
            sum.x += normal.x / area * angle;
            sum.y += normal.y / area * angle;
            sum.z += normal.z / area * angle;
        }
    }

    // Unit length; +Z where the corners' triangles cancel out or have no area.
    for (std::size_t v = 0; v < count; ++v) {
        const Vector& sum = sums[group[v]];
        const double length = std::sqrt(dot(sum, sum));
        float* normal = &model.normals[(first + v) * 3];
        if (length > 0.0 && std::isfinite(length)) {
            normal[0] = static_cast<float>(sum.x / length);
            normal[1] = static_cast<float>(sum.y / length);
            normal[2] = static_cast<float>(sum.z / length);
        } else {
            normal[0] = 0.0f;
            normal[1] = 0.0f;
            normal[2] = 1.0f;
        }
    }
}
