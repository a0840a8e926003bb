// The author's model without a GL: each format read from a small file the test writes, node
// transforms, normals made or kept, texture coordinates, the size and coordinate checks, and the
// fit to the scene's sphere.
#include "model/model_data.h"
#include "model_files.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <limits>
#include <map>
#include <string>

namespace {
constexpr float EPSILON = 1e-4f;
// Plenty of memory for the fixtures.
constexpr std::uint64_t AMPLE_MEMORY = std::uint64_t{1} << 32;

// A directory of this process's own, removed with everything in it when the process ends.
struct ScratchDirectory {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("tesmorel_model_logic_" + std::to_string(getpid()));
    ScratchDirectory() { std::filesystem::create_directories(path); }
    ~ScratchDirectory()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// A file in the test's temporary directory.
std::string scratchPath(const std::string& name)
{
    static const ScratchDirectory directory;
    return (directory.path / name).string();
}

// The vertex's position or normal as three floats.
std::array<float, 3> triple(const std::vector<float>& values, std::size_t vertex)
{
    return {values[vertex * 3], values[vertex * 3 + 1], values[vertex * 3 + 2]};
}

float length(const std::array<float, 3>& v)
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// A format, the writer of the shared-corner cube in it, and whether the file carries normals.
struct FormatCase {
    const char* extension;
    void (*write)(const std::string& path, const FixtureMesh& mesh);
    bool flatNormalsInFile; // STL has one normal per facet
};

std::ostream& operator<<(std::ostream& out, const FormatCase& c)
{
    return out << c.extension;
}

void writeOneNodeGltf(const std::string& path, const FixtureMesh& mesh) { writeGltf(path, mesh, {FixtureNode{}}); }
void writeOneNodeGlb(const std::string& path, const FixtureMesh& mesh) { writeGlb(path, mesh, {FixtureNode{}}); }

const FormatCase FORMATS[] = {
    {"obj", writeObj, false},         {"ply", writePly, false},         {"stl", writeStl, true},
    {"gltf", writeOneNodeGltf, false}, {"glb", writeOneNodeGlb, false}, {"fbx", writeFbx, false},
};

class ModelFormat : public ::testing::TestWithParam<FormatCase> {};

// The cube's 12 triangles come through every format in one mesh, each corner once, with unit
// normals pointing out of the cube: from the file's facets for STL, made smooth for the others,
// which carry none, whether their corners are shared (PLY, glTF) or repeated per face (OBJ); and
// texture coordinates of 0, which none of these files has.
TEST_P(ModelFormat, ReadsTheCubeWithOutwardNormals)
{
    const std::string path = scratchPath(std::string("cube.") + GetParam().extension);
    GetParam().write(path, sharedCornerCube());
    ModelData model;
    std::string problem;
    ASSERT_TRUE(importModel(path, AMPLE_MEMORY, model, problem)) << problem;

    EXPECT_EQ(model.triangleCount(), 12u);
    ASSERT_EQ(model.meshes.size(), 1u);
    EXPECT_EQ(model.meshes[0].indexCount, 36u);
    // Corners repeated face by face (OBJ, STL and FBX as the library reads them) are welded: the 8
    // corners, or 4 on each face where each face has its own normal.
    EXPECT_EQ(model.vertexCount(), GetParam().flatNormalsInFile ? 24u : 8u);
    ASSERT_GT(model.vertexCount(), 0u);
    EXPECT_EQ(model.normals.size(), model.positions.size());
    EXPECT_EQ(model.texCoords, std::vector<float>(model.vertexCount() * 2, 0.0f));
    for (std::uint32_t index : model.indices)
        EXPECT_LT(index, model.vertexCount());
    // Some importers scale by the file's unit; the cube stays a cube about the origin.
    const float side = std::fabs(model.positions[0]);
    for (std::size_t v = 0; v < model.vertexCount(); ++v) {
        SCOPED_TRACE(v);
        const auto p = triple(model.positions, v);
        const auto n = triple(model.normals, v);
        for (float c : p)
            EXPECT_NEAR(std::fabs(c), side, side * EPSILON);
        EXPECT_NEAR(length(n), 1.0f, EPSILON);
        const float along = (p[0] * n[0] + p[1] * n[1] + p[2] * n[2]) / length(p);
        if (GetParam().flatNormalsInFile) {
            // A face's normal meets the corner's direction at 1/sqrt(3).
            EXPECT_NEAR(along, 1.0f / std::sqrt(3.0f), EPSILON);
        } else {
            // A smooth normal weighs the three faces alike, whether a face meets the corner with
            // one triangle or two: it lies along the corner's diagonal.
            EXPECT_NEAR(along, 1.0f, EPSILON);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, ModelFormat, ::testing::ValuesIn(FORMATS),
                         [](const auto& named) { return std::string(named.param.extension); });

// A large mesh, welded on two threads, comes out bit for bit as a plain weld numbering the
// vertices in the order they are first seen makes it: the same kept vertices in the same order,
// the same indices, -0 taken for 0; a mesh before it in the model stays as it was.
TEST(ModelWeld, ALargeMeshWeldsAsAPlainFirstSeenNumbering)
{
    constexpr std::size_t DISTINCT = 30000, CORNERS = 3 * 70000;
    ModelData model;
    // A triangle of another mesh first, so that the welded mesh starts past vertex 0.
    model.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    model.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    model.texCoords = std::vector<float>(6, 0.5f);
    model.indices = {0, 1, 2};
    model.meshes.push_back({0, 3, 0, 2});
    std::uint32_t state = 12345;
    const auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    for (std::size_t c = 0; c < CORNERS; ++c) {
        const std::uint32_t pick = next() % DISTINCT;
        // Every tenth vertex of the pool is written with -0 half the time, which is the same vertex.
        const float zero = pick % 10 == 0 && (next() & 1) != 0 ? -0.0f : 0.0f;
        const float x = static_cast<float>(pick % 173), y = static_cast<float>(pick / 173);
        model.positions.insert(model.positions.end(), {x, y, zero});
        model.normals.insert(model.normals.end(), {zero, static_cast<float>(pick % 3), 1.0f});
        model.texCoords.push_back(static_cast<float>(pick % 7) * 0.25f);
        model.texCoords.push_back(zero);
        model.indices.push_back(static_cast<std::uint32_t>(3 + c));
    }
    ModelData::Mesh mesh{3, CORNERS, 3, static_cast<std::uint32_t>(3 + CORNERS - 1)};

    // The plain weld: each vertex's bits, -0 as 0, numbered by a map as first seen.
    ModelData expected = model;
    expected.positions.resize(9);
    expected.normals.resize(9);
    expected.texCoords.resize(6);
    std::map<std::array<std::uint32_t, 8>, std::uint32_t> numbers;
    for (std::size_t v = 3; v < 3 + CORNERS; ++v) {
        const float values[8] = {model.positions[v * 3] + 0.0f, model.positions[v * 3 + 1] + 0.0f,
                                 model.positions[v * 3 + 2] + 0.0f, model.normals[v * 3] + 0.0f,
                                 model.normals[v * 3 + 1] + 0.0f, model.normals[v * 3 + 2] + 0.0f,
                                 model.texCoords[v * 2] + 0.0f, model.texCoords[v * 2 + 1] + 0.0f};
        std::array<std::uint32_t, 8> bits;
        std::memcpy(bits.data(), values, sizeof values);
        const auto [at, added] = numbers.emplace(bits, static_cast<std::uint32_t>(3 + numbers.size()));
        if (added) {
            expected.positions.insert(expected.positions.end(), &model.positions[v * 3], &model.positions[v * 3 + 3]);
            expected.normals.insert(expected.normals.end(), &model.normals[v * 3], &model.normals[v * 3 + 3]);
            expected.texCoords.insert(expected.texCoords.end(), &model.texCoords[v * 2], &model.texCoords[v * 2 + 2]);
        }
        expected.indices[v] = at->second;
    }
    ASSERT_GT(numbers.size(), DISTINCT * 9 / 10); // nearly every vertex of the pool, each repeated

    weldVertices(model, mesh);
    EXPECT_EQ(mesh.lastVertex, 3 + numbers.size() - 1);
    EXPECT_EQ(model.indices, expected.indices);
    const auto sameBits = [](const std::vector<float>& a, const std::vector<float>& b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
    };
    EXPECT_TRUE(sameBits(model.positions, expected.positions));
    EXPECT_TRUE(sameBits(model.normals, expected.normals));
    EXPECT_TRUE(sameBits(model.texCoords, expected.texCoords));
}

// A file's own normals and texture coordinates are kept as they are, not smoothed or zeroed.
TEST(ModelImport, KeepsTheFilesNormalsAndTextureCoordinates)
{
    const FixtureMesh cube = faceCornerCube();
    for (const char* extension : {"obj", "ply"}) {
        SCOPED_TRACE(extension);
        const std::string path = scratchPath(std::string("faces.") + extension);
        (extension[0] == 'o' ? writeObj : writePly)(path, cube);
        ModelData model;
        std::string problem;
        ASSERT_TRUE(importModel(path, AMPLE_MEMORY, model, problem)) << problem;
        ASSERT_EQ(model.triangleCount(), 12u);
        EXPECT_EQ(model.vertexCount(), 24u) << "the fixture's vertices, each once";
        // Every corner of every triangle has its fixture vertex's normal and coordinates.
        for (std::size_t i = 0; i < model.indices.size(); ++i) {
            const std::uint32_t v = model.indices[i];
            const auto p = triple(model.positions, v);
            const std::uint32_t source = cube.triangles[i / 3][i % 3];
            ASSERT_EQ(p, cube.positions[source]) << "corner " << i;
            EXPECT_EQ(triple(model.normals, v), cube.normals[source]) << "corner " << i;
            EXPECT_EQ(model.texCoords[v * 2], cube.texCoords[source][0]) << "corner " << i;
            EXPECT_EQ(model.texCoords[v * 2 + 1], cube.texCoords[source][1]) << "corner " << i;
        }
    }
}

// A mesh used by two nodes is placed twice, once by each node's transform, as two meshes with
// their own vertices and indices.
TEST(ModelImport, PlacesAMeshOncePerNode)
{
    const std::string path = scratchPath("two_nodes.glb");
    writeGlb(path, sharedCornerCube(), {{{-2, 0, 0}}, {{2, 0, 5}}});
    ModelData model;
    std::string problem;
    ASSERT_TRUE(importModel(path, AMPLE_MEMORY, model, problem)) << problem;
    ASSERT_EQ(model.meshes.size(), 2u);
    EXPECT_EQ(model.triangleCount(), 24u);
    const float centres[2][3] = {{-2, 0, 0}, {2, 0, 5}};
    for (std::size_t m = 0; m < 2; ++m) {
        const ModelData::Mesh& mesh = model.meshes[m];
        EXPECT_EQ(mesh.indexCount, 36u);
        for (std::size_t i = mesh.firstIndex; i < mesh.firstIndex + mesh.indexCount; ++i) {
            const std::uint32_t v = model.indices[i];
            ASSERT_GE(v, mesh.firstVertex);
            ASSERT_LE(v, mesh.lastVertex);
            const auto p = triple(model.positions, v);
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_NEAR(std::fabs(p[axis] - centres[m][axis]), 1.0f, EPSILON) << "mesh " << m << " corner " << i;
        }
    }
}

// Polygons are cut into triangles, and a node that mirrors the mesh (a negative scale) keeps its
// faces turned outwards: every triangle, in its index order, winds counter-clockwise seen from
// outside the cube it belongs to.
TEST(ModelImport, TriangulatesAndKeepsMirroredFacesOutward)
{
    std::string quads;
    const FixtureMesh cube = sharedCornerCube();
    for (const auto& p : cube.positions)
        quads += "v " + std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) + "\n";
    // Each pair of the fixture's triangles is one quad: a, b, c and a, c, d.
    for (std::size_t t = 0; t < cube.triangles.size(); t += 2)
        quads += "f " + std::to_string(cube.triangles[t][0] + 1) + " " + std::to_string(cube.triangles[t][1] + 1) + " "
            + std::to_string(cube.triangles[t][2] + 1) + " " + std::to_string(cube.triangles[t + 1][2] + 1) + "\n";
    writeBytes(scratchPath("quads.obj"), quads);
    writeGlb(scratchPath("mirrored.glb"), cube, {{{3, 0, 0}, {-1, 1, 1}}, {{-3, 0, 0}, {1, -2, 1}}});

    for (const char* name : {"quads.obj", "mirrored.glb"}) {
        SCOPED_TRACE(name);
        ModelData model;
        std::string problem;
        ASSERT_TRUE(importModel(scratchPath(name), AMPLE_MEMORY, model, problem)) << problem;
        EXPECT_EQ(model.triangleCount(), 12 * model.meshes.size());
        for (const ModelData::Mesh& mesh : model.meshes) {
            // The mesh's centre: the middle of its vertices' box.
            std::array<float, 3> low = triple(model.positions, mesh.firstVertex), high = low;
            for (std::uint32_t v = mesh.firstVertex; v <= mesh.lastVertex; ++v) {
                for (int axis = 0; axis < 3; ++axis) {
                    low[axis] = std::min(low[axis], triple(model.positions, v)[axis]);
                    high[axis] = std::max(high[axis], triple(model.positions, v)[axis]);
                }
            }
            for (std::size_t i = mesh.firstIndex; i < mesh.firstIndex + mesh.indexCount; i += 3) {
                const auto a = triple(model.positions, model.indices[i]);
                const auto b = triple(model.positions, model.indices[i + 1]);
                const auto c = triple(model.positions, model.indices[i + 2]);
                const std::array<float, 3> ab = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
                const std::array<float, 3> ac = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
                const std::array<float, 3> n = {ab[1] * ac[2] - ab[2] * ac[1], ab[2] * ac[0] - ab[0] * ac[2],
                                                ab[0] * ac[1] - ab[1] * ac[0]};
                float outward = 0.0f;
                for (int axis = 0; axis < 3; ++axis)
                    outward += n[axis] * ((a[axis] + b[axis] + c[axis]) / 3.0f - (low[axis] + high[axis]) / 2.0f);
                EXPECT_GT(outward, 0.0f) << "triangle " << (i - mesh.firstIndex) / 3;
            }
        }
    }
}

// The size check: the model is held twice, so it fits in half the budget; counts beyond what
// 32-bit indices and one draw call take are refused whatever the memory.
TEST(ModelSizeCheck, RefusesWhatDoesNotFitAndSaysHowBig)
{
    const ModelSize cube{8, 12}; // 8 * 32 + 12 * 12 = 400 bytes
    EXPECT_EQ(cube.bytes(), 400u);
    EXPECT_EQ(sizeProblem(cube, 800), "");
    EXPECT_EQ(sizeProblem(cube, 799),
              "too big for memory: 8 vertices and 12 triangles take 400 bytes twice (here and in the GL), "
              "and 799 bytes are free");
    EXPECT_EQ(sizeProblem({1, 1}, 1), "too big for memory: 1 vertex and 1 triangle take 44 bytes twice (here "
                                      "and in the GL), and 1 bytes are free");
    const std::uint64_t unlimited = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(sizeProblem({std::uint64_t{1} << 32, 1}, unlimited),
              "too big: 4294967296 vertices and 1 triangle are more than one draw call takes");
    EXPECT_EQ(sizeProblem({3, std::uint64_t{1} << 30}, unlimited),
              "too big: 3 vertices and 1073741824 triangles are more than one draw call takes");
    EXPECT_EQ(sizeProblem({std::uint64_t{1} << 31, std::uint64_t{1} << 29}, unlimited), "");
}

TEST(ModelSizeCheck, DescribesBytesInUnitsOfAThousand)
{
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0 bytes"},         {999, "999 bytes"},         {1000, "1.0 kB"},
        {12345678, "12 MB"},    {1500000000, "1.5 GB"},     {1099511627776, "1.1 TB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(describeBytes(bytes), text) << bytes;
}

// A position that is NaN or infinite is named with its vertex; finite ones pass, however large.
TEST(ModelGeometryCheck, RefusesCoordinatesThatAreNotNumbers)
{
    ModelData model;
    model.positions = {0, 0, 0, 3.0e38f, -3.0e38f, 1, 0, 1, 0};
    EXPECT_EQ(geometryProblem(model), "");
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    const char* const shown[] = {"nan", "inf", "-inf"};
    for (int i = 0; i < 3; ++i) {
        ModelData broken = model;
        broken.positions[7] = bad[i];
        EXPECT_EQ(geometryProblem(broken),
                  std::string("vertex 2 is at (0, ") + shown[i] + ", 0): coordinates must be finite numbers");
    }
}

// The farthest vertex from the bounding box's centre lands on the sphere, the box's centre on the
// origin, and shapes keep their proportions; huge coordinates do not overflow on the way.
TEST(ModelFit, CentresAndScalesToTheSphere)
{
    struct FitCase {
        const char* label;
        std::vector<float> positions;
        std::vector<float> expected;
    };
    const float r = 4.0f;
    const float third = r / std::sqrt(3.0f);
    const FitCase cases[] = {
        {"off_centre_segment", {10, 0, 0, 30, 0, 0}, {-r, 0, 0, r, 0, 0}},
        {"box_corner_sets_the_radius", {1, 1, 1, 3, 3, 3, 2, 2, 2}, {-third, -third, -third, third, third, third, 0, 0, 0}},
        {"uneven_box", {0, 0, 0, 6, 8, 0}, {-2.4f, -3.2f, 0, 2.4f, 3.2f, 0}},
        {"near_the_float_limit", {-3e38f, 0, 0, 3e38f, 0, 0}, {-r, 0, 0, r, 0, 0}},
        {"single_point_only_moved", {5, 6, 7, 5, 6, 7}, {0, 0, 0, 0, 0, 0}},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.label);
        ModelData model;
        model.positions = c.positions;
        model.normals = std::vector<float>(c.positions.size(), 0.5f);
        fitToSphere(model, r);
        ASSERT_EQ(model.positions.size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NEAR(model.positions[i], c.expected[i], 1e-5f) << "coordinate " << i;
        EXPECT_EQ(model.normals, std::vector<float>(c.positions.size(), 0.5f));
    }
}
} // namespace
