// The cube and the sphere.
#include "mesh/mesh.h"

#include <cmath>
#include <numbers>

namespace {
constexpr float CUBE_HALF_SIDE = 5.0f;
constexpr float SPHERE_RADIUS = 4.0f;
constexpr std::uint32_t SPHERE_SLICES = 20;
constexpr std::uint32_t SPHERE_STACKS = 20;

// One face of the cube: its normal and its four corners, counter-clockwise seen from outside,
// each a texture coordinate and a corner given in half sides.
struct CubeFace {
    Vec3 normal;
    struct Corner {
        Vec2 texCoord;
        Vec3 position;
    } corners[4];
};

const CubeFace CUBE_FACES[] = {
    {{0, 0, -1}, {{{0, 1}, {1, -1, -1}}, {{1, 1}, {-1, -1, -1}}, {{1, 0}, {-1, 1, -1}}, {{0, 0}, {1, 1, -1}}}},
    {{0, 0, 1}, {{{0, 0}, {-1, -1, 1}}, {{1, 0}, {1, -1, 1}}, {{1, 1}, {1, 1, 1}}, {{0, 1}, {-1, 1, 1}}}},
    {{1, 0, 0}, {{{0, 1}, {1, 1, -1}}, {{1, 1}, {1, 1, 1}}, {{1, 0}, {1, -1, 1}}, {{0, 0}, {1, -1, -1}}}},
    {{-1, 0, 0}, {{{0, 0}, {-1, -1, -1}}, {{1, 0}, {-1, -1, 1}}, {{1, 1}, {-1, 1, 1}}, {{0, 1}, {-1, 1, -1}}}},
    {{0, 1, 0}, {{{0, 0}, {-1, 1, 1}}, {{0, 1}, {1, 1, 1}}, {{1, 1}, {1, 1, -1}}, {{1, 0}, {-1, 1, -1}}}},
    {{0, -1, 0}, {{{0, 0}, {-1, -1, -1}}, {{0, 1}, {1, -1, -1}}, {{1, 1}, {1, -1, 1}}, {{1, 0}, {-1, -1, 1}}}},
};

// The point of the unit sphere at the slice and stack angles: stack 0 at +Z, slice 0 towards +X.
Vec3 onUnitSphere(double slice, double stack)
{
    return {static_cast<float>(std::sin(stack) * std::cos(slice)), static_cast<float>(std::sin(stack) * std::sin(slice)),
            static_cast<float>(std::cos(stack))};
}
} // namespace

Mesh makeCube()
{
    Mesh mesh;
    mesh.faceShape = FaceShape::QUADS;
    for (const CubeFace& face : CUBE_FACES)
        for (const CubeFace::Corner& corner : face.corners) {
            mesh.indices.push_back(static_cast<std::uint32_t>(mesh.positions.size()));
            const Vec3& p = corner.position;
            mesh.positions.push_back({p.x * CUBE_HALF_SIDE, p.y * CUBE_HALF_SIDE, p.z * CUBE_HALF_SIDE});
            mesh.normals.push_back(face.normal);
            mesh.texCoords.push_back(corner.texCoord);
        }
    makeTangents(mesh);
    return mesh;
}

// A grid of (stacks + 1) rows of (slices + 1) vertices: the last column repeats the first with
// s = 1, and the rows at the poles are one point with a texture coordinate per slice.
Mesh makeSphere()
{
    Mesh mesh;
    const double sliceStep = 2.0 * std::numbers::pi / SPHERE_SLICES;
    const double stackStep = std::numbers::pi / SPHERE_STACKS;
    for (std::uint32_t i = 0; i <= SPHERE_STACKS; ++i)
        for (std::uint32_t j = 0; j <= SPHERE_SLICES; ++j) {
            const Vec3 n = onUnitSphere(j * sliceStep, i * stackStep);
            mesh.positions.push_back({n.x * SPHERE_RADIUS, n.y * SPHERE_RADIUS, n.z * SPHERE_RADIUS});
            mesh.normals.push_back(n);
            // At a pole each slice's triangle has its own vertex there, in the middle of its s (the
            // last, which no triangle uses, stays at s = 1).
            const bool pole = (i == 0 || i == SPHERE_STACKS) && j != SPHERE_SLICES;
            const double s = (j + (pole ? 0.5 : 0.0)) / SPHERE_SLICES;
            mesh.texCoords.push_back({static_cast<float>(s), static_cast<float>(1.0 - static_cast<double>(i) / SPHERE_STACKS)});
        }
    // Going down a stack and along the slices: counter-clockwise from outside. Each cell is two
    // triangles, but at the poles one, whose pole vertex is the one in the middle of its slice.
    const auto at = [](std::uint32_t i, std::uint32_t j) { return i * (SPHERE_SLICES + 1) + j; };
    for (std::uint32_t i = 0; i < SPHERE_STACKS; ++i)
        for (std::uint32_t j = 0; j < SPHERE_SLICES; ++j) {
            if (i == 0)
                mesh.indices.insert(mesh.indices.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            else if (i + 1 == SPHERE_STACKS)
                mesh.indices.insert(mesh.indices.end(), {at(i, j), at(i + 1, j), at(i, j + 1)});
            else
                mesh.indices.insert(mesh.indices.end(),
                                    {at(i, j), at(i + 1, j), at(i, j + 1), at(i, j + 1), at(i + 1, j), at(i + 1, j + 1)});
        }
    makeTangents(mesh);
    return mesh;
}

Mesh makeScreenRectangle()
{
    Mesh mesh;
    const Vec2 corners[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const Vec2& corner : corners) {
        mesh.positions.push_back({corner.x * 2.0f - 1.0f, corner.y * 2.0f - 1.0f, 0.0f});
        mesh.normals.push_back({0.0f, 0.0f, 1.0f});
        mesh.texCoords.push_back(corner);
        mesh.tangents.push_back({1.0f, 0.0f, 0.0f, 1.0f});
    }
    mesh.indices = {0, 1, 2, 3};
    mesh.faceShape = FaceShape::QUADS;
    return mesh;
}
