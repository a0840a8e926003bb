// The teapot: each of Newell's patches evaluated on a grid of its own, turned to stand on the
// scene's Y axis and scaled to size 7.
#include "mesh/mesh.h"
#include "mesh/teapot_patches.h"

#include <array>
#include <cmath>

namespace {
// Grid cells along each side of a patch.
constexpr std::uint32_t SUBDIVISIONS = 7;
// Half the teapot's size: the patches' units per scene unit.
constexpr double SCALE = 3.5;
// How far the patches' Z is lowered before the turn, so that the teapot sits about the origin.
constexpr double LOWERING = 1.575;
// Shortest cross product of the two directions along a patch that still gives a normal; where a
// side of the patch shrinks to a point it is 0.
constexpr double SMALLEST_CROSS = 1e-9;
// How far into the patch a normal is looked for where the side shrinks to a point.
constexpr double NUDGE = 1e-4;

struct Point {
    double x = 0.0, y = 0.0, z = 0.0;
};

Point operator+(const Point& a, const Point& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

Point operator*(double k, const Point& a)
{
    return {k * a.x, k * a.y, k * a.z};
}

Point cross(const Point& a, const Point& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double length(const Point& a)
{
    return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}

// The four cubic Bernstein polynomials at u, and their derivatives.
std::array<double, 4> bernstein(double u)
{
    const double w = 1.0 - u;
    return {w * w * w, 3.0 * u * w * w, 3.0 * u * u * w, u * u * u};
}

std::array<double, 4> bernsteinDerivative(double u)
{
    const double w = 1.0 - u;
    return {-3.0 * w * w, 3.0 * w * w - 6.0 * u * w, 6.0 * u * w - 3.0 * u * u, 3.0 * u * u};
}

// A patch's point and its two directions at (s, t): the patch weighted by the row and column
// polynomials given.
struct PatchSample {
    Point point, alongS, alongT;
};

Point weigh(const Patch& patch, const std::array<double, 4>& rows, const std::array<double, 4>& columns)
{
    const std::span<const ControlPoint> controls = teapotControlPoints();
    Point sum;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            const ControlPoint& c = controls[patch.points[row * 4 + column]];
            sum = sum + (rows[static_cast<std::size_t>(row)] * columns[static_cast<std::size_t>(column)]) * Point{c.x, c.y, c.z};
        }
    return sum;
}

PatchSample sample(const Patch& patch, double s, double t)
{
    const std::array<double, 4> bs = bernstein(s), bt = bernstein(t);
    return {weigh(patch, bs, bt), weigh(patch, bernsteinDerivative(s), bt), weigh(patch, bs, bernsteinDerivative(t))};
}

// The outward normal at (s, t), not yet of unit length. Where a side of the patch shrinks to a
// point the directions there give none, and the normal is taken a little way inside instead,
// which is the limit the surface's normals approach at that point.
Point patchNormal(const Patch& patch, double s, double t)
{
    PatchSample at = sample(patch, s, t);
    Point normal = cross(at.alongT, at.alongS);
    if (length(normal) < SMALLEST_CROSS) {
        at = sample(patch, s < 0.5 ? s + NUDGE : s - NUDGE, t < 0.5 ? t + NUDGE : t - NUDGE);
        normal = cross(at.alongT, at.alongS);
    }
    return normal;
}

// The patches' frame to the scene's: Z up becomes Y up and the front (-Y) faces +Z.
Vec3 toScene(const Point& p)
{
    return {static_cast<float>(p.x), static_cast<float>(p.z), static_cast<float>(-p.y)};
}

bool samePoint(const Vec3& a, const Vec3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Whether two of the triangle's corners are at the same point.
bool isLine(const Mesh& mesh, const std::array<std::uint32_t, 3>& corners)
{
    const Vec3 &a = mesh.positions[corners[0]], &b = mesh.positions[corners[1]], &c = mesh.positions[corners[2]];
    return samePoint(a, b) || samePoint(b, c) || samePoint(c, a);
}

void addPatch(const Patch& patch, Mesh& mesh)
{
    const auto first = static_cast<std::uint32_t>(mesh.positions.size());
    for (std::uint32_t i = 0; i <= SUBDIVISIONS; ++i) {
        const double s = static_cast<double>(i) / SUBDIVISIONS;
        for (std::uint32_t j = 0; j <= SUBDIVISIONS; ++j) {
            const double t = static_cast<double>(j) / SUBDIVISIONS;
            const Point p = sample(patch, s, t).point;
            const Point normal = patchNormal(patch, s, t);
            mesh.positions.push_back(toScene(SCALE * Point{p.x, p.y, p.z - LOWERING}));
            mesh.normals.push_back(toScene((1.0 / length(normal)) * normal));
            mesh.texCoords.push_back(patch.textureTurned ? Vec2{static_cast<float>(1.0 - s), static_cast<float>(1.0 - t)}
                                                         : Vec2{static_cast<float>(s), static_cast<float>(t)});
        }
    }
    // Two triangles per cell, counter-clockwise from outside: t's direction turns onto s's. Where
    // the patch's edge shrinks to a point (the lid's top, the bottom's middle) one of them is a
    // line, and is left out.
    const auto at = [first](std::uint32_t i, std::uint32_t j) { return first + i * (SUBDIVISIONS + 1) + j; };
    for (std::uint32_t i = 0; i < SUBDIVISIONS; ++i)
        for (std::uint32_t j = 0; j < SUBDIVISIONS; ++j)
            for (const std::array<std::uint32_t, 3>& corners :
                 {std::array{at(i, j), at(i, j + 1), at(i + 1, j + 1)}, std::array{at(i, j), at(i + 1, j + 1), at(i + 1, j)}})
                if (!isLine(mesh, corners))
                    mesh.indices.insert(mesh.indices.end(), corners.begin(), corners.end());
}
} // namespace

Mesh makeTeapot()
{
    Mesh mesh;
    for (const Patch& patch : teapotPatches())
        addPatch(patch, mesh);
    makeTangents(mesh);
    return mesh;
}
