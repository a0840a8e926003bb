// Small model files made to break a reader.
#include "hostile_models.h"

#include "model_files.h"

#include <cstdint>
#include <cstring>

namespace {
// The bytes of little-endian 32-bit values, as binary PLY holds them.
std::string littleEndian(std::initializer_list<std::uint32_t> values)
{
    // Each value goes out lowest byte first, four bytes apiece, whatever the host's byte order: 1u
    // << 31 becomes 00 00 00 80.
    std::string bytes;
    for (std::uint32_t value : values)
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>((value >> (8 * i)) & 0xff);
    return bytes;
}

// The triangle (0,0,0), (1,0,0), (0,1,0) as binary floats.
std::string triangleCorners()
{
    const float corners[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    // The string is sized to the nine floats and then filled from their memory, so the three
    // corners come out as raw binary floats.
    std::string bytes(sizeof corners, '\0');
    std::memcpy(bytes.data(), corners, sizeof corners);
    return bytes;
}

// Every PLY writer here declares the same three float properties, so each binary vertex is three
// floats.
const char* const PLY_VERTEX = "property float x\nproperty float y\nproperty float z\n";
} // namespace

void writeBracketBomb(const std::string& path)
{
    // After "extras": the text holds 300,000 '[' characters and nothing closes them or the outer
    // objects.
    writeBytes(path, "{\"asset\":{\"version\":\"2.0\"},\"extras\":" + std::string(300000, '['));
}

void writeEndlessPlyHeader(const std::string& path)
{
    // The header stops after the vertex properties, with no end_header line and no vertex data.
    writeBytes(path, std::string("ply\nformat ascii 1.0\nelement vertex 3\n") + PLY_VERTEX);
}

void writeHugeFaceList(const std::string& path)
{
    // The face list's count is a uint read as 1u << 31, yet only the three indices 0, 1, 2 follow
    // it.
    writeBytes(path, std::string("ply\nformat binary_little_endian 1.0\nelement vertex 3\n") + PLY_VERTEX
                         + "element face 1\nproperty list uint int vertex_indices\nend_header\n" + triangleCorners()
                         + littleEndian({1u << 31, 0, 1, 2}));
}

void writeManyClaimedVertices(const std::string& path)
{
    // The header claims 100000000 vertices, but only the three corners' floats follow, then one
    // face of count byte 3 and three int indices.
    writeBytes(path, std::string("ply\nformat binary_little_endian 1.0\nelement vertex 100000000\n") + PLY_VERTEX
                         + "element face 1\nproperty list uchar int vertex_indices\nend_header\n" + triangleCorners()
                         + '\3' + littleEndian({0, 1, 2}));
}

void writeOutOfRangeFace(const std::string& path)
{
    // The last line "3 0 1 7" is a three-corner face whose third index is 7, while only vertices 0
    // to 2 are given.
    writeBytes(path, std::string("ply\nformat ascii 1.0\nelement vertex 3\n") + PLY_VERTEX
                         + "element face 1\nproperty list uchar int vertex_indices\nend_header\n"
                           "0 0 0\n1 0 0\n0 1 0\n3 0 1 7\n");
}

void writeObjNaming(const std::string& path, const std::string& materialFile)
{
    // The material name is put after mtllib as given; OBJ indices count from 1, so "f 1 2 3" uses
    // all three vertices.
    writeBytes(path, "mtllib " + materialFile + "\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
}
