// Faces split into triangles, and tangents made from the texture coordinates.
#include "mesh/mesh.h"

#include <cmath>

namespace {
// Area in texture space below which a triangle gives no directions (s and t do not vary over it).
constexpr float SMALLEST_TEXTURE_AREA = 1e-12f;
// Share of a vertex's summed s direction that must lie across its normal for a tangent to be
// made of it.
constexpr float SMALLEST_SHARE_ACROSS = 1e-4f;

Vec3 operator+(const Vec3& a, const Vec3& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

Vec3 operator-(const Vec3& a, const Vec3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vec3 operator*(float k, const Vec3& a)
{
    return {k * a.x, k * a.y, k * a.z};
}

float dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The direction at right angles to the normal nearest to the given one; none when the given one
// is (nearly) along the normal.
Vec3 acrossNormal(const Vec3& direction, const Vec3& normal)
{
    return direction - dot(direction, normal) * normal;
}

// Some unit direction at right angles to the unit normal.
Vec3 anyAcross(const Vec3& normal)
{
    const Vec3 axis = std::fabs(normal.x) < 0.9f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    const Vec3 across = acrossNormal(axis, normal);
    return (1.0f / std::sqrt(dot(across, across))) * across;
}
} // namespace

std::vector<std::uint32_t> triangleIndices(const Mesh& mesh)
{
    if (mesh.faceShape == FaceShape::TRIANGLES)
        return mesh.indices;
    std::vector<std::uint32_t> triangles;
    triangles.reserve(mesh.faceCount() * 6);
    for (std::size_t face = 0; face + 4 <= mesh.indices.size(); face += 4) {
        const std::uint32_t* q = &mesh.indices[face];
        triangles.insert(triangles.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
    }
    return triangles;
}

// Each triangle's directions of growing s and t are added to its corners' sums; each vertex's
// tangent is then its s direction made square to its normal, and the sign says whether its t
// direction lies on the side of cross(normal, tangent).
void makeTangents(Mesh& mesh)
{
    std::vector<Vec3> alongS(mesh.vertexCount()), alongT(mesh.vertexCount());
    const std::vector<std::uint32_t> triangles = triangleIndices(mesh);
    for (std::size_t first = 0; first + 3 <= triangles.size(); first += 3) {
        const std::uint32_t a = triangles[first], b = triangles[first + 1], c = triangles[first + 2];
        const Vec3 edge1 = mesh.positions[b] - mesh.positions[a], edge2 = mesh.positions[c] - mesh.positions[a];
        const float ds1 = mesh.texCoords[b].x - mesh.texCoords[a].x, dt1 = mesh.texCoords[b].y - mesh.texCoords[a].y;
        const float ds2 = mesh.texCoords[c].x - mesh.texCoords[a].x, dt2 = mesh.texCoords[c].y - mesh.texCoords[a].y;
        const float area = ds1 * dt2 - ds2 * dt1;
        if (std::fabs(area) < SMALLEST_TEXTURE_AREA)
            continue;
        const Vec3 s = (1.0f / area) * (dt2 * edge1 - dt1 * edge2);
        const Vec3 t = (1.0f / area) * (ds1 * edge2 - ds2 * edge1);
        for (std::uint32_t corner : {a, b, c}) {
            alongS[corner] = alongS[corner] + s;
            alongT[corner] = alongT[corner] + t;
        }
    }

    mesh.tangents.resize(mesh.vertexCount());
    for (std::size_t v = 0; v < mesh.vertexCount(); ++v) {
        const Vec3& normal = mesh.normals[v];
        Vec3 tangent = acrossNormal(alongS[v], normal);
        const float length = std::sqrt(dot(tangent, tangent));
        const bool across = length > 0.0f && length > SMALLEST_SHARE_ACROSS * std::sqrt(dot(alongS[v], alongS[v]));
        tangent = across ? (1.0f / length) * tangent : anyAcross(normal);
        const float handedness = dot(cross(normal, tangent), alongT[v]) < 0.0f ? -1.0f : 1.0f;
        mesh.tangents[v] = {tangent.x, tangent.y, tangent.z, handedness};
    }
}
