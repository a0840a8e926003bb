// Writers of the test model files: each format from its own published layout, kept minimal.
#include "model_files.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {
// The cube's faces: outward normal, and the axes along which s and t grow on it.
struct CubeFace {
    // Each entry is a unit axis; a face's corner is normal plus or minus sAxis plus or minus
    // tAxis, so it lies on the cube from -1 to 1.
    std::array<float, 3> normal, sAxis, tAxis;
};
// For the second face, cross(-X, +Y) is -Z, its normal; each row keeps this order so s-t corner
// order runs counter-clockwise from outside.
const CubeFace CUBE_FACES[] = {
    {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
};

// Right-handed cross product; writeStl uses it unnormalised, so its length is twice the triangle's
// area.
std::array<float, 3> cross(const std::array<float, 3>& a, const std::array<float, 3>& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Appends the bytes of a value as it lies in memory (little-endian on the machines we run on).
template <typename T>
void appendRaw(std::string& bytes, const T& value)
{
    // Copying through a char array reads the value's bytes without casting its address to another
    // type.
    char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    bytes.append(raw, sizeof(T));
}

std::string base64(const std::string& bytes)
{
    static const char* const digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // Three bytes make four digits; a short last group ends in '=': four bytes give "xxxx" then
    // two digits and "==", eight characters in all.
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // Bytes past the end are left zero in group, so the digits still taken from a short group
        // come out right.
        std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            group |= static_cast<unsigned char>(bytes[i + 2]);
        text += digits[(group >> 18) & 63];
        text += digits[(group >> 12) & 63];
        text += i + 1 < bytes.size() ? digits[(group >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? digits[group & 63] : '=';
    }
    return text;
}

// The glTF buffer: positions, normals and texture coordinates where present, then 32-bit indices;
// and the JSON that describes it, with the buffer's URI (none in a .glb).
struct GltfParts {
    std::string buffer;
    std::string json;
};

// Positions must not be empty, since front() seeds the bounds. Each attribute and then the indices
// get one buffer view and one accessor with the same number, counted by view, so after the
// attributes view is also the number of the index accessor.
GltfParts gltfParts(const FixtureMesh& mesh, const std::vector<FixtureNode>& nodes, bool dataUri)
{
    GltfParts parts;
    std::ostringstream views, accessors, attributes;
    int view = 0;
    // One tightly packed float attribute: its view, its accessor, its place in the primitive.
    const auto addAttribute = [&](const char* name, const float* values, std::size_t count, int components,
                                  const char* type, const std::string& extra) {
        const std::size_t offset = parts.buffer.size();
        // Copies count times components floats from the first element on, e.g. the face-corner
        // cube's 24 positions give 288 bytes.
        parts.buffer.append(reinterpret_cast<const char*>(values), count * components * sizeof(float));
        // view counts the entries written so far, so only the first one goes without a leading
        // comma.
        views << (view ? "," : "") << "{\"buffer\":0,\"byteOffset\":" << offset
              << ",\"byteLength\":" << count * components * sizeof(float) << ",\"target\":34962}";
        accessors << (view ? "," : "") << "{\"bufferView\":" << view << ",\"componentType\":5126,\"count\":"
                  << count << ",\"type\":\"" << type << "\"" << extra << "}";
        attributes << (view ? "," : "") << "\"" << name << "\":" << view;
        ++view;
    };
    // Seeding both bounds with the first position makes them the data's own extremes: the
    // shared-corner cube gives min [-1,-1,-1] and max [1,1,1].
    std::array<float, 3> low = mesh.positions.front(), high = mesh.positions.front();
    for (const auto& p : mesh.positions) {
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = std::min(low[axis], p[axis]);
            high[axis] = std::max(high[axis], p[axis]);
        }
    }
    std::ostringstream bounds;
    bounds << ",\"min\":[" << low[0] << "," << low[1] << "," << low[2] << "],\"max\":[" << high[0] << ","
           << high[1] << "," << high[2] << "]";
    // Only POSITION gets min and max, passed as extra text inside its accessor object.
    addAttribute("POSITION", mesh.positions.front().data(), mesh.positions.size(), 3, "VEC3", bounds.str());
    if (!mesh.normals.empty())
        addAttribute("NORMAL", mesh.normals.front().data(), mesh.normals.size(), 3, "VEC3", "");
    if (!mesh.texCoords.empty())
        addAttribute("TEXCOORD_0", mesh.texCoords.front().data(), mesh.texCoords.size(), 2, "VEC2", "");

    // Indices follow all float data, three uint32 per triangle: 12 triangles give 36 indices and
    // 144 bytes.
    const std::size_t indexOffset = parts.buffer.size();
    for (const auto& triangle : mesh.triangles)
        for (std::uint32_t index : triangle)
            appendRaw(parts.buffer, index);
    // The comma is unconditional because the POSITION view always comes first.
    views << ",{\"buffer\":0,\"byteOffset\":" << indexOffset << ",\"byteLength\":"
          << parts.buffer.size() - indexOffset << ",\"target\":34963}";
    // The accessor's bufferView is view, one past the last attribute, which is the view just
    // appended for the indices.
    accessors << ",{\"bufferView\":" << view << ",\"componentType\":5125,\"count\":" << mesh.triangles.size() * 3
              << ",\"type\":\"SCALAR\"}";

    std::ostringstream nodeList, nodeIndices;
    // Every node uses mesh 0, and the scene lists each node by its place 0 to n-1; no nodes gives
    // a scene with an empty node list.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const FixtureNode& node = nodes[i];
        nodeList << (i ? "," : "") << "{\"mesh\":0,\"translation\":[" << node.translation[0] << ","
                 << node.translation[1] << "," << node.translation[2] << "],\"scale\":[" << node.scale[0] << ","
                 << node.scale[1] << "," << node.scale[2] << "]}";
        nodeIndices << (i ? "," : "") << i;
    }
    std::ostringstream json;
    json << "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[" << nodeIndices.str()
         << "]}],\"nodes\":[" << nodeList.str() << "],\"meshes\":[{\"primitives\":[{\"attributes\":{"
         << attributes.str() << "},\"indices\":" << view << ",\"mode\":4}]}],\"buffers\":[{\"byteLength\":"
         << parts.buffer.size();
    // Without a uri the buffer's bytes are carried outside the JSON; byteLength is the unpadded
    // size either way.
    if (dataUri)
        json << ",\"uri\":\"data:application/octet-stream;base64," << base64(parts.buffer) << "\"";
    json << "}],\"bufferViews\":[" << views.str() << "],\"accessors\":[" << accessors.str() << "]}";
    parts.json = json.str();
    return parts;
}
} // namespace

// Eight corners and twelve triangles, with normals and texCoords empty so each writer leaves those
// out.
FixtureMesh sharedCornerCube()
{
    FixtureMesh mesh;
    for (int i = 0; i < 8; ++i)
        mesh.positions.push_back({i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f});
    // Corner i has x = bit 0, y = bit 1, z = bit 2; each face's quad counter-clockwise from outside.
    const std::uint32_t quads[6][4] = {{4, 5, 7, 6}, {1, 0, 2, 3}, {5, 1, 3, 7}, {0, 4, 6, 2}, {6, 7, 3, 2}, {0, 1, 5, 4}};
    // Quad a, b, c, d is cut along a-c into (a, b, c) and (a, c, d), keeping its winding:
    // {4,5,7,6} gives (4,5,7) and (4,7,6).
    for (const auto& q : quads) {
        mesh.triangles.push_back({q[0], q[1], q[2]});
        mesh.triangles.push_back({q[0], q[2], q[3]});
    }
    return mesh;
}

// Six faces of four corners give 24 vertices, each with its face's normal and its own s, t, and 12
// triangles.
FixtureMesh faceCornerCube()
{
    FixtureMesh mesh;
    for (const CubeFace& face : CUBE_FACES) {
        // The index of this face's first corner: 0, 4, 8 and so on to 20.
        const auto first = static_cast<std::uint32_t>(mesh.positions.size());
        const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (const auto& st : corners) {
            std::array<float, 3> p;
            for (int axis = 0; axis < 3; ++axis)
                p[axis] = face.normal[axis] + (st[0] * 2 - 1) * face.sAxis[axis] + (st[1] * 2 - 1) * face.tAxis[axis];
            mesh.positions.push_back(p);
            mesh.normals.push_back(face.normal);
            mesh.texCoords.push_back({st[0], st[1]});
        }
        // Every face's sAxis x tAxis is its normal, so corners in s-t order run counter-clockwise.
        mesh.triangles.push_back({first, first + 1, first + 2});
        mesh.triangles.push_back({first, first + 2, first + 3});
    }
    return mesh;
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    // Binary mode keeps the bytes as given, with no newline translation, and trunc drops what the
    // file held before.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
    // Checked after writing, so a file that could not be opened or written both end in the throw.
    if (!file)
        throw std::runtime_error("cannot write " + path);
}

void writeObj(const std::string& path, const FixtureMesh& mesh)
{
    std::ostringstream text;
    for (const auto& p : mesh.positions)
        text << "v " << p[0] << " " << p[1] << " " << p[2] << "\n";
    for (const auto& n : mesh.normals)
        text << "vn " << n[0] << " " << n[1] << " " << n[2] << "\n";
    for (const auto& t : mesh.texCoords)
        text << "vt " << t[0] << " " << t[1] << "\n";
    // One index i serves v, vt and vn, since all are per vertex: index 0 gives "1", "1/1", "1//1"
    // or "1/1/1" as uvs and normals are present.
    const bool normals = !mesh.normals.empty(), uvs = !mesh.texCoords.empty();
    for (const auto& triangle : mesh.triangles) {
        text << "f";
        for (std::uint32_t index : triangle) {
            const std::uint32_t i = index + 1;
            text << " " << i;
            if (normals || uvs)
                text << "/" << (uvs ? std::to_string(i) : "") << (normals ? "/" + std::to_string(i) : "");
        }
        text << "\n";
    }
    writeBytes(path, text.str());
}

// Properties are declared in the order each vertex is written below: x y z, then nx ny nz, then s
// t. The shared-corner cube gives 8 vertices of 12 bytes and 12 faces of 13 bytes.
void writePly(const std::string& path, const FixtureMesh& mesh)
{
    std::ostringstream header;
    header << "ply\nformat binary_little_endian 1.0\nelement vertex " << mesh.positions.size()
           << "\nproperty float x\nproperty float y\nproperty float z\n";
    if (!mesh.normals.empty())
        header << "property float nx\nproperty float ny\nproperty float nz\n";
    if (!mesh.texCoords.empty())
        header << "property float s\nproperty float t\n";
    header << "element face " << mesh.triangles.size() << "\nproperty list uchar uint vertex_indices\nend_header\n";
    std::string bytes = header.str();
    // normals[v] and texCoords[v] are read by vertex, so when present they need as many entries as
    // positions.
    for (std::size_t v = 0; v < mesh.positions.size(); ++v) {
        for (float c : mesh.positions[v])
            appendRaw(bytes, c);
        if (!mesh.normals.empty())
            for (float c : mesh.normals[v])
                appendRaw(bytes, c);
        if (!mesh.texCoords.empty())
            for (float c : mesh.texCoords[v])
                appendRaw(bytes, c);
    }
    for (const auto& triangle : mesh.triangles) {
        // The count byte 3 matches the uchar list count declared in the header, then three uint
        // indices follow.
        appendRaw(bytes, static_cast<std::uint8_t>(3));
        for (std::uint32_t index : triangle)
            appendRaw(bytes, index);
    }
    writeBytes(path, bytes);
}

// The shared-corner cube's first triangle (4, 5, 7) has edges (2,0,0) and (2,2,0), giving the
// facet normal (0,0,4): outward but not of unit length. Normals and texture coordinates are not
// written.
void writeStl(const std::string& path, const FixtureMesh& mesh)
{
    std::ostringstream text;
    text << "solid fixture\n";
    for (const auto& triangle : mesh.triangles) {
        const auto& a = mesh.positions[triangle[0]];
        const auto& b = mesh.positions[triangle[1]];
        const auto& c = mesh.positions[triangle[2]];
        const auto n = cross({b[0] - a[0], b[1] - a[1], b[2] - a[2]}, {c[0] - a[0], c[1] - a[1], c[2] - a[2]});
        text << "facet normal " << n[0] << " " << n[1] << " " << n[2] << "\nouter loop\n";
        for (const auto* p : {&a, &b, &c})
            text << "vertex " << (*p)[0] << " " << (*p)[1] << " " << (*p)[2] << "\n";
        text << "endloop\nendfacet\n";
    }
    text << "endsolid fixture\n";
    writeBytes(path, text.str());
}

void writeGltf(const std::string& path, const FixtureMesh& mesh, const std::vector<FixtureNode>& nodes)
{
    // The buffer goes base64 into a data URI, so the .gltf stands alone.
    writeBytes(path, gltfParts(mesh, nodes, true).json);
}

void writeGlb(const std::string& path, const FixtureMesh& mesh, const std::vector<FixtureNode>& nodes)
{
    GltfParts parts = gltfParts(mesh, nodes, false);
    // Each chunk is padded to 4 bytes: the JSON with spaces, the binary with zeros.
    while (parts.json.size() % 4 != 0)
        parts.json += ' ';
    while (parts.buffer.size() % 4 != 0)
        parts.buffer += '\0';
    // A 12-byte header of magic, version 2 and total length, then each chunk as its length, its
    // type and its data.
    std::string bytes = "glTF";
    appendRaw(bytes, std::uint32_t{2});
    // Total length counts the header and both chunk headers: JSON padded to 500 and buffer to 432
    // give 12 + 8 + 500 + 8 + 432 = 960.
    appendRaw(bytes, static_cast<std::uint32_t>(12 + 8 + parts.json.size() + 8 + parts.buffer.size()));
    appendRaw(bytes, static_cast<std::uint32_t>(parts.json.size()));
    bytes += "JSON" + parts.json;
    appendRaw(bytes, static_cast<std::uint32_t>(parts.buffer.size()));
    // The type is built with an explicit length of 4, as the literal alone would stop at its zero
    // byte.
    bytes += std::string("BIN\0", 4) + parts.buffer;
    writeBytes(path, bytes);
}

// Only positions and triangles are written; normals and texture coordinates are left out.
void writeFbx(const std::string& path, const FixtureMesh& mesh)
{
    std::ostringstream vertices, polygons;
    for (std::size_t v = 0; v < mesh.positions.size(); ++v)
        for (int axis = 0; axis < 3; ++axis)
            vertices << (v || axis ? "," : "") << mesh.positions[v][axis];
    // The last corner of each polygon is stored as -(index + 1).
    for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
        const auto& triangle = mesh.triangles[t];
        // Cast to long before negating so the unsigned index cannot wrap: triangle (4, 5, 7) gives
        // "4,5,-8".
        polygons << (t ? "," : "") << triangle[0] << "," << triangle[1] << "," << -static_cast<long>(triangle[2]) - 1;
    }
    std::ostringstream text;
    // The counts after * are element counts, three per vertex and three per triangle; the
    // Connections link Geometry 1000 to Model 2000 and Model 2000 to 0.
    text << "; FBX 7.4.0 project file\n"
            "FBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n\tFBXVersion: 7400\n}\n"
            "Objects:  {\n"
            "\tGeometry: 1000, \"Geometry::fixture\", \"Mesh\" {\n"
         << "\t\tVertices: *" << mesh.positions.size() * 3 << " {\n\t\t\ta: " << vertices.str() << "\n\t\t}\n"
         << "\t\tPolygonVertexIndex: *" << mesh.triangles.size() * 3 << " {\n\t\t\ta: " << polygons.str()
         << "\n\t\t}\n"
            "\t\tGeometryVersion: 124\n\t}\n"
            "\tModel: 2000, \"Model::fixture\", \"Mesh\" {\n\t\tVersion: 232\n\t}\n"
            "}\n"
            "Connections:  {\n\tC: \"OO\",1000,2000\n\tC: \"OO\",2000,0\n}\n";
    writeBytes(path, text.str());
}
