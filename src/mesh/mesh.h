// The scene's own objects as plain arrays, free of GL: the teapot, the cube and the sphere, made
// here once and uploaded into buffer objects as they stand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Two, three and four floats, packed as the GL reads them from a buffer.
struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
};
struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};
struct Vec4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

// How a mesh's indices make faces: three corners each, or four (drawn as quads, so that a
// wireframe outlines each face without its diagonal).
enum class FaceShape : std::uint8_t { TRIANGLES = 3, QUADS = 4 };

// An object ready for buffer objects: arrays of one entry per vertex, and the faces' corners.
struct Mesh {
    std::vector<Vec3> positions;
    // Unit length, pointing out of the object.
    std::vector<Vec3> normals;
    // s and t.
    std::vector<Vec2> texCoords;
    // xyz: unit length, at right angles to the normal, the way s grows along the surface;
    // w = +1 or -1: the way t grows is w * cross(normal, xyz).
    std::vector<Vec4> tangents;
    // Each face's corners in turn, counter-clockwise seen from outside.
    std::vector<std::uint32_t> indices;
    FaceShape faceShape = FaceShape::TRIANGLES;

    std::size_t vertexCount() const { return positions.size(); }
    std::size_t cornersPerFace() const { return static_cast<std::size_t>(faceShape); }
    std::size_t faceCount() const { return indices.size() / cornersPerFace(); }
};

// The teapot of size 7 from Newell's 32 Bezier patches, spout towards +X and lid towards +Y,
// centred on y = 0 from its base to its knob: each patch a grid of its own, with its patch
// coordinates as s and t.
Mesh makeTeapot();

// The cube from -5 to 5 on every axis: six quads with a normal each and the corners' texture
// coordinates 0 or 1.
Mesh makeCube();

// The sphere of radius 4 about the origin in 20 slices about the Z axis and 20 stacks from +Z to
// -Z, s growing with the slice and t from 0 at -Z to 1 at +Z.
Mesh makeSphere();

// The rectangle of --screen: one quad from (-1, -1, 0) to (1, 1, 0), the clip-space corners of
// the drawing area, facing +Z, with texture coordinates 0 to 1.
Mesh makeScreenRectangle();

// The mesh's faces as triangles: a quad a, b, c, d as a, b, c and a, c, d.
std::vector<std::uint32_t> triangleIndices(const Mesh& mesh);

// Fills the tangents from the positions, normals and texture coordinates: each vertex gets the
// directions in which s and t grow over the faces around it. A vertex whose faces give no such
// direction gets one at right angles to its normal.
void makeTangents(Mesh& mesh);
