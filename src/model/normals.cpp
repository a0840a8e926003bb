// Smooth normals for a mesh whose file has none: each triangle's normal weighted by its angle at
// the corner, summed over every corner at the same place.
#include "model/first_seen.h"
#include "model/model_data.h"

#include <cmath>
#include <cstring>
#include <cstdint>
#include <vector>

namespace {
constexpr double PI = 3.14159265358979323846;

struct Vector {
    double x = 0, y = 0, z = 0;
};

Vector operator-(const Vector& a, const Vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector cross(const Vector& a, const Vector& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The exact bits of a coordinate, -0 counted as 0, so that equal places compare equal.
std::uint32_t coordinateBits(float c)
{
    c += 0.0f;
    std::uint32_t bits = 0;
    std::memcpy(&bits, &c, sizeof bits);
    return bits;
}

// Numbers the distinct places of the mesh's vertices, 0 upwards: group[v] is the number of vertex
// v's place. Returns how many there are.
std::size_t groupByPlace(const ModelData& model, std::size_t first, std::size_t count, std::vector<std::uint32_t>& group)
{
    FirstSeen<3> places(count);
    group.resize(count);
    const float* positions = model.positions.data() + first * 3;
    for (std::size_t v = 0; v < count; ++v)
        group[v] = places.numberOf(
            {coordinateBits(positions[v * 3]), coordinateBits(positions[v * 3 + 1]), coordinateBits(positions[v * 3 + 2])});
    return places.size();
}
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
    std::vector<std::uint32_t> group;
    const std::size_t places = groupByPlace(model, first, count, group);

    // Each triangle's unit normal, weighted at each corner by the angle there; the third angle is
    // what the other two leave of a half turn.
    std::vector<Vector> sums(places);
    for (std::size_t i = mesh.firstIndex; i < mesh.firstIndex + mesh.indexCount; i += 3) {
        const std::uint32_t corners[3] = {model.indices[i], model.indices[i + 1], model.indices[i + 2]};
        const Vector p[3] = {position(corners[0]), position(corners[1]), position(corners[2])};
        const Vector edges[3] = {p[1] - p[0], p[2] - p[1], p[0] - p[2]};
        const Vector normal = cross(edges[0], Vector{} - edges[2]);
        const double area = std::sqrt(dot(normal, normal));
        if (!(area > 0.0) || !std::isfinite(area))
            continue;
        const Vector unit = {normal.x / area, normal.y / area, normal.z / area};
        double angles[3];
        for (int c = 0; c < 2; ++c) {
            const Vector& out = edges[c];
            const Vector& in = edges[(c + 2) % 3];
            const double cosine = -dot(out, in) / std::sqrt(dot(out, out) * dot(in, in));
            angles[c] = std::acos(std::fmax(-1.0, std::fmin(1.0, cosine)));
        }
        angles[2] = std::fmax(0.0, PI - angles[0] - angles[1]);
        for (int c = 0; c < 3; ++c) {
            Vector& sum = sums[group[corners[c] - first]];
            sum.x += unit.x * angles[c];
            sum.y += unit.y * angles[c];
            sum.z += unit.z * angles[c];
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
