// Meshes in buffer objects: uploaded once, drawn with one indexed draw call per range.
#include "model/buffers.h"

namespace {
// Fills the buffer, bound to the target, with the values; false when the GL is out of memory.
bool fillBuffer(GLenum target, const BufferObject& buffer, const void* values, std::size_t bytes)
{
    glBindBuffer(target, buffer.id());
    glBufferData(target, static_cast<GLsizeiptr>(bytes), values, GL_STATIC_DRAW);
    return glGetError() != GL_OUT_OF_MEMORY;
}

template <typename T>
bool fillBuffer(GLenum target, const BufferObject& buffer, const std::vector<T>& values)
{
    return fillBuffer(target, buffer, values.data(), values.size() * sizeof(T));
}

// The buffer and floats per vertex of one quantity.
const BufferObject& arrayOf(const MeshBuffers& buffers, VertexQuantity quantity)
{
    return buffers.arrays[static_cast<std::size_t>(quantity)];
}

GLint componentsOf(const MeshBuffers& buffers, VertexQuantity quantity)
{
    return buffers.components[static_cast<std::size_t>(quantity)];
}

// Fills the buffers with the arrays given, in VertexQuantity order, and the indices; false when
// the GL has no memory for them.
bool fillAll(MeshBuffers& buffers, const std::array<std::pair<const void*, std::size_t>, VERTEX_QUANTITY_COUNT>& arrays,
             const std::vector<std::uint32_t>& indices)
{
    // Errors left by earlier calls are not the upload's.
    while (glGetError() != GL_NO_ERROR) {
    }
    bool stored = true;
    for (std::size_t quantity = 0; stored && quantity < VERTEX_QUANTITY_COUNT; ++quantity)
        if (buffers.components[quantity] != 0)
            stored = fillBuffer(GL_ARRAY_BUFFER, buffers.arrays[quantity], arrays[quantity].first, arrays[quantity].second);
    stored = stored && fillBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers.indices, indices);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return stored;
}
} // namespace

bool bufferEntryPointsLoaded()
{
    return glGenBuffers != nullptr && glBindBuffer != nullptr && glBufferData != nullptr
        && glDeleteBuffers != nullptr && glDrawRangeElements != nullptr && glClientActiveTexture != nullptr;
}

bool uploadMesh(const Mesh& mesh, MeshBuffers& buffers, std::string& problem)
{
    buffers.components = {3, 3, 2, 4};
    buffers.faces = mesh.faceShape == FaceShape::QUADS ? GL_QUADS : GL_TRIANGLES;
    const std::size_t vertices = mesh.vertexCount();
    if (!fillAll(buffers,
                 {{{mesh.positions.data(), vertices * sizeof(Vec3)},
                   {mesh.normals.data(), vertices * sizeof(Vec3)},
                   {mesh.texCoords.data(), vertices * sizeof(Vec2)},
                   {mesh.tangents.data(), vertices * sizeof(Vec4)}}},
                 mesh.indices)) {
        problem = "the GL has no memory for it";
        return false;
    }
    const auto lastVertex = static_cast<std::uint32_t>(vertices == 0 ? 0 : vertices - 1);
    buffers.ranges = {{0, mesh.indices.size(), 0, lastVertex}};
    return true;
}

bool uploadModel(const ModelData& model, MeshBuffers& buffers, std::string& problem)
{
    buffers.components = {3, 3, 2, 0};
    buffers.faces = GL_TRIANGLES;
    if (!fillAll(buffers,
                 {{{model.positions.data(), model.positions.size() * sizeof(float)},
                   {model.normals.data(), model.normals.size() * sizeof(float)},
                   {model.texCoords.data(), model.texCoords.size() * sizeof(float)},
                   {nullptr, 0}}},
                 model.indices)) {
        const ModelSize size{model.vertexCount(), model.triangleCount()};
        problem = "too big for the GL: it has no memory for " + describeBytes(size.bytes());
        return false;
    }
    buffers.ranges.clear();
    for (const ModelData::Mesh& mesh : model.meshes)
        buffers.ranges.push_back({mesh.firstIndex, mesh.indexCount, mesh.firstVertex, mesh.lastVertex});
    return true;
}

bool bindAttribute(const MeshBuffers& buffers, VertexQuantity quantity, GLuint location)
{
    const GLint components = componentsOf(buffers, quantity);
    if (components == 0)
        return false;
    glBindBuffer(GL_ARRAY_BUFFER, arrayOf(buffers, quantity).id());
    glVertexAttribPointer(location, components, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(location);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

void releaseAttribute(GLuint location)
{
    glDisableVertexAttribArray(location);
}

void drawMeshBuffers(const MeshBuffers& buffers)
{
    // The three classic arrays, read from the buffers; texture coordinates for unit 0.
    glEnableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, arrayOf(buffers, VertexQuantity::POSITION).id());
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    glEnableClientState(GL_NORMAL_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, arrayOf(buffers, VertexQuantity::NORMAL).id());
    glNormalPointer(GL_FLOAT, 0, nullptr);
    glClientActiveTexture(GL_TEXTURE0);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, arrayOf(buffers, VertexQuantity::TEX_COORD).id());
    glTexCoordPointer(2, GL_FLOAT, 0, nullptr);

    // One draw call per range of the index buffer.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers.indices.id());
    for (const DrawRange& range : buffers.ranges) {
        const auto offset = static_cast<std::uintptr_t>(range.firstIndex * sizeof(std::uint32_t));
        glDrawRangeElements(buffers.faces, range.firstVertex, range.lastVertex, static_cast<GLsizei>(range.indexCount),
                            GL_UNSIGNED_INT, reinterpret_cast<const void*>(offset));
    }

    // The arrays off again, so that later immediate-mode calls (the light's marker) are theirs alone.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}
