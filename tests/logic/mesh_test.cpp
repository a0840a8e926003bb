// The scene's own objects without a GL: their arrays agree in length and their faces stay in
// them, the cube and the sphere are closed and the teapot open only where its pieces meet, faces
// turn outwards with the normals, and the tangents follow the texture coordinates.
#include "mesh/mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <ostream>
#include <set>
#include <tuple>
#include <utility>

namespace {
constexpr float EPSILON = 1e-4f;

Vec3 operator-(const Vec3& a, const Vec3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

float dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float length(const Vec3& a)
{
    return std::sqrt(dot(a, a));
}

Vec3 xyz(const Vec4& v)
{
    return {v.x, v.y, v.z};
}

// An object, and what it must be.
struct MeshCase {
    const char* name;
    Mesh (*make)();
    FaceShape faceShape;
    std::size_t vertices;
    std::size_t faces;
    // Edges that only one face has: where the surface is open.
    std::size_t openEdges;
    // The volume of the solid it stands for; its faces enclose between 97 % of it and all of it,
    // as a polyhedron within it does. 0 where it is not closed.
    double volume;
};

std::ostream& operator<<(std::ostream& out, const MeshCase& c)
{
    return out << c.name;
}

const MeshCase MESH_CASES[] = {
    // 32 patches of 8 by 8 vertices; 2 triangles per cell but the lines where the lid's top and
    // the bottom's middle shrink to a point. Open where the lid lies on the rim, and where the
    // handle and spout meet the body and the spout ends: 4 rings of 4 patches, 7 edges each.
    {"teapot", makeTeapot, FaceShape::TRIANGLES, 32 * 64, 32 * 49 * 2 - 8 * 7, 4 * 4 * 7, 0.0},
    {"cube", makeCube, FaceShape::QUADS, 24, 6, 0, 1000.0},
    // 21 rows of 21 vertices; one triangle per cell at each pole.
    {"sphere", makeSphere, FaceShape::TRIANGLES, 21 * 21, 20 * 2 + 18 * 20 * 2, 0, 4.0 / 3.0 * 3.14159265358979 * 64.0},
};

class MeshTest : public ::testing::TestWithParam<MeshCase> {
protected:
    const Mesh mesh = GetParam().make();
};

// Vertices at one place, within EPSILON, as one index: how the surface's pieces meet.
std::vector<std::size_t> placeIndices(const Mesh& mesh)
{
    std::map<std::tuple<long, long, long>, std::size_t> places;
    std::vector<std::size_t> place;
    for (const Vec3& p : mesh.positions) {
        const auto key = std::make_tuple(std::lround(p.x / EPSILON), std::lround(p.y / EPSILON), std::lround(p.z / EPSILON));
        place.push_back(places.emplace(key, places.size()).first->second);
    }
    return place;
}

TEST_P(MeshTest, ArraysAgreeAndFacesStayInThem)
{
    const MeshCase& c = GetParam();
    EXPECT_EQ(mesh.faceShape, c.faceShape);
    EXPECT_EQ(mesh.vertexCount(), c.vertices);
    EXPECT_EQ(mesh.normals.size(), mesh.vertexCount());
    EXPECT_EQ(mesh.texCoords.size(), mesh.vertexCount());
    EXPECT_EQ(mesh.tangents.size(), mesh.vertexCount());
    ASSERT_EQ(mesh.indices.size() % mesh.cornersPerFace(), 0u);
    EXPECT_EQ(mesh.faceCount(), c.faces);
    for (std::uint32_t index : mesh.indices)
        ASSERT_LT(index, mesh.vertexCount());
    for (const Vec2& st : mesh.texCoords) {
        EXPECT_TRUE(st.x >= 0.0f && st.x <= 1.0f && st.y >= 0.0f && st.y <= 1.0f) << st.x << ", " << st.y;
    }
}

// Every edge inside the surface is met by two faces going opposite ways, so that all faces turn
// the same way; only the expected edges have one face. With the faces going counter-clockwise
// from outside, a closed surface encloses a positive volume.
TEST_P(MeshTest, SurfaceIsClosedWhereItShouldBeAndTurnsOutwards)
{
    const std::vector<std::size_t> place = placeIndices(mesh);
    const std::vector<std::uint32_t> triangles = triangleIndices(mesh);
    std::multiset<std::pair<std::size_t, std::size_t>> edges;
    double volume = 0.0;
    for (std::size_t first = 0; first < triangles.size(); first += 3) {
        const std::uint32_t corner[3] = {triangles[first], triangles[first + 1], triangles[first + 2]};
        for (int k = 0; k < 3; ++k) {
            const std::size_t from = place[corner[k]], to = place[corner[(k + 1) % 3]];
            ASSERT_NE(from, to) << "a triangle with two corners at one place";
            edges.emplace(from, to);
        }
        const Vec3 &a = mesh.positions[corner[0]], &b = mesh.positions[corner[1]], &c = mesh.positions[corner[2]];
        volume += dot(a, cross(b, c)) / 6.0;
    }
    std::size_t open = 0;
    for (const auto& [from, to] : edges) {
        EXPECT_EQ(edges.count({from, to}), 1u) << "an edge two faces go the same way";
        if (edges.count({to, from}) == 0)
            ++open;
    }
    EXPECT_EQ(open, GetParam().openEdges);
    if (GetParam().volume > 0.0) {
        EXPECT_LE(volume, GetParam().volume * (1.0 + 1e-6));
        EXPECT_GE(volume, GetParam().volume * 0.97);
    } else {
        EXPECT_GT(volume, 0.0);
    }
}

// Normals are of unit length and on the side each of their faces turns to; the convex objects'
// point away from the centre.
TEST_P(MeshTest, NormalsAreUnitAndOutward)
{
    for (const Vec3& n : mesh.normals)
        ASSERT_NEAR(length(n), 1.0f, EPSILON);
    const std::vector<std::uint32_t> triangles = triangleIndices(mesh);
    for (std::size_t first = 0; first < triangles.size(); first += 3) {
        const Vec3 &a = mesh.positions[triangles[first]], &b = mesh.positions[triangles[first + 1]],
                   &c = mesh.positions[triangles[first + 2]];
        const Vec3 facing = cross(b - a, c - a);
        for (std::size_t k = 0; k < 3; ++k)
            ASSERT_GT(dot(facing, mesh.normals[triangles[first + k]]), 0.0f) << "triangle " << first / 3 << ", corner " << k;
    }
    if (std::string(GetParam().name) != "teapot") {
        for (std::size_t v = 0; v < mesh.vertexCount(); ++v)
            EXPECT_GT(dot(mesh.normals[v], mesh.positions[v]), 0.0f) << "vertex " << v;
    }
}

// Tangents are unit, square to the normal, with a handedness of 1 or -1; over every triangle
// whose texture coordinates vary, each corner's tangent leans the way s grows and its
// w * cross(normal, tangent) the way t grows.
TEST_P(MeshTest, TangentsFollowTheTextureCoordinates)
{
    for (std::size_t v = 0; v < mesh.vertexCount(); ++v) {
        const Vec4& t = mesh.tangents[v];
        ASSERT_NEAR(length(xyz(t)), 1.0f, EPSILON) << "vertex " << v;
        ASSERT_NEAR(dot(xyz(t), mesh.normals[v]), 0.0f, EPSILON) << "vertex " << v;
        ASSERT_TRUE(t.w == 1.0f || t.w == -1.0f) << "vertex " << v << ": " << t.w;
    }
    const std::vector<std::uint32_t> triangles = triangleIndices(mesh);
    for (std::size_t first = 0; first < triangles.size(); first += 3) {
        const std::uint32_t a = triangles[first], b = triangles[first + 1], c = triangles[first + 2];
        const Vec3 e1 = mesh.positions[b] - mesh.positions[a], e2 = mesh.positions[c] - mesh.positions[a];
        const Vec2 &ta = mesh.texCoords[a], &tb = mesh.texCoords[b], &tc = mesh.texCoords[c];
        const float ds1 = tb.x - ta.x, dt1 = tb.y - ta.y, ds2 = tc.x - ta.x, dt2 = tc.y - ta.y;
        const float area = ds1 * dt2 - ds2 * dt1;
        if (std::fabs(area) < 1e-6f)
            continue;
        const Vec3 alongS = {(dt2 * e1.x - dt1 * e2.x) / area, (dt2 * e1.y - dt1 * e2.y) / area, (dt2 * e1.z - dt1 * e2.z) / area};
        const Vec3 alongT = {(ds1 * e2.x - ds2 * e1.x) / area, (ds1 * e2.y - ds2 * e1.y) / area, (ds1 * e2.z - ds2 * e1.z) / area};
        for (std::uint32_t corner : {a, b, c}) {
            const Vec4& t = mesh.tangents[corner];
            const Vec3 bitangent = cross(mesh.normals[corner], xyz(t));
            EXPECT_GT(dot(xyz(t), alongS), 0.0f) << "triangle " << first / 3 << ", vertex " << corner;
            EXPECT_GT(t.w * dot(bitangent, alongT), 0.0f) << "triangle " << first / 3 << ", vertex " << corner;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Objects, MeshTest, ::testing::ValuesIn(MESH_CASES),
                         [](const ::testing::TestParamInfo<MeshCase>& named) { return std::string(named.param.name); });

// The cube's front face as the frame has always drawn it: its corners counter-clockwise from
// (-5, -5, 5), with s growing along +X and t along +Y.
TEST(Cube, FrontFaceKeepsItsCornersAndTexture)
{
    const Mesh cube = makeCube();
    const Vec3 corners[] = {{-5, -5, 5}, {5, -5, 5}, {5, 5, 5}, {-5, 5, 5}};
    const Vec2 texCoords[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    bool found = false;
    for (std::size_t face = 0; face < cube.faceCount(); ++face) {
        const std::uint32_t* q = &cube.indices[face * 4];
        if (cube.normals[q[0]].z != 1.0f)
            continue;
        found = true;
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(length(cube.positions[q[k]] - corners[k]), 0.0f) << "corner " << k;
            EXPECT_EQ(cube.texCoords[q[k]].x, texCoords[k].x) << "corner " << k;
            EXPECT_EQ(cube.texCoords[q[k]].y, texCoords[k].y) << "corner " << k;
            EXPECT_NEAR(length(xyz(cube.tangents[q[k]]) - Vec3{1, 0, 0}), 0.0f, EPSILON);
            EXPECT_EQ(cube.tangents[q[k]].w, 1.0f);
        }
    }
    EXPECT_TRUE(found);
}

// The teapot stands as the frame places it: centred on y = 0 from its base to the knob's top, 3.15
// patch units of 3.5 scene units each apart, the body 2 units in radius.
TEST(Teapot, StandsWhereTheFrameDrawsIt)
{
    const Mesh teapot = makeTeapot();
    Vec3 low = teapot.positions.front(), high = low;
    for (const Vec3& p : teapot.positions) {
        low = {std::fmin(low.x, p.x), std::fmin(low.y, p.y), std::fmin(low.z, p.z)};
        high = {std::fmax(high.x, p.x), std::fmax(high.y, p.y), std::fmax(high.z, p.z)};
    }
    EXPECT_NEAR(low.y, -5.5125f, EPSILON);
    EXPECT_NEAR(high.y, 5.5125f, EPSILON);
    EXPECT_NEAR(low.x, -10.5f, 0.01f);
    EXPECT_NEAR(high.x, 12.0f, 0.2f);
    EXPECT_NEAR(low.z, -7.0f, EPSILON);
    EXPECT_NEAR(high.z, 7.0f, EPSILON);
}

} // namespace
