// Small model files written by the tests themselves, in each format the viewer reads: a cube of
// known shape, and the broken files each refusal is seen on. Free of X and GL.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A triangle mesh as a model file holds it; normals and texture coordinates may be absent (empty).
struct FixtureMesh {
    std::vector<std::array<float, 3>> positions;
    std::vector<std::array<float, 3>> normals;
    std::vector<std::array<float, 2>> texCoords;
    std::vector<std::array<std::uint32_t, 3>> triangles; // counter-clockwise seen from outside
};

// The cube from -1 to 1 on every axis with its 8 corners shared by the faces' triangles, and no
// normals or texture coordinates.
FixtureMesh sharedCornerCube();

// The cube from -1 to 1 with 4 corners of its own on each face, each face's normal, and texture
// coordinates from (0, 0) at a face's corner to (1, 1) at the opposite one. On the +Z face, s
// grows along +X and t along +Y.
FixtureMesh faceCornerCube();

// A node of a scene that places the mesh: scaled about its origin, then moved.
struct FixtureNode {
    std::array<float, 3> translation = {0, 0, 0};
    std::array<float, 3> scale = {1, 1, 1};
};

// Wavefront OBJ, with vn and vt lines where the mesh has them.
void writeObj(const std::string& path, const FixtureMesh& mesh);
// Stanford PLY, binary little-endian, with nx, ny, nz and s, t where the mesh has them.
void writePly(const std::string& path, const FixtureMesh& mesh);
// ASCII STL: one facet normal per triangle, made from its corners.
void writeStl(const std::string& path, const FixtureMesh& mesh);
// glTF 2.0 as JSON with the buffer in a data URI; the nodes all use the mesh.
void writeGltf(const std::string& path, const FixtureMesh& mesh, const std::vector<FixtureNode>& nodes);
// glTF 2.0 in its binary container (.glb), with the same nodes.
void writeGlb(const std::string& path, const FixtureMesh& mesh, const std::vector<FixtureNode>& nodes);
// ASCII FBX 7.4 with one model holding the mesh's positions and polygons.
void writeFbx(const std::string& path, const FixtureMesh& mesh);

// Writes bytes to a file, creating or replacing it.
void writeBytes(const std::string& path, const std::string& bytes);
