// The model in buffer objects: uploaded once, drawn with one indexed draw call per mesh.
#include "model/buffers.h"

#include <cstdint>

namespace {
// Fills the bound buffer of the target with the array; false when the GL is out of memory.
template <typename T>
bool fillBuffer(GLenum target, const BufferObject& buffer, const std::vector<T>& values)
{
    glBindBuffer(target, buffer.id());
    glBufferData(target, static_cast<GLsizeiptr>(values.size() * sizeof(T)), values.data(), GL_STATIC_DRAW);
    return glGetError() != GL_OUT_OF_MEMORY;
}
} // namespace

bool uploadModel(const ModelData& model, ModelBuffers& buffers, std::string& problem)
{
    // Errors left by earlier calls are not the upload's.
    while (glGetError() != GL_NO_ERROR) {
    }
    const bool stored = fillBuffer(GL_ARRAY_BUFFER, buffers.positions, model.positions)
        && fillBuffer(GL_ARRAY_BUFFER, buffers.normals, model.normals)
        && fillBuffer(GL_ARRAY_BUFFER, buffers.texCoords, model.texCoords)
        && fillBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers.indices, model.indices);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    if (!stored) {
        const ModelSize size{model.vertexCount(), model.triangleCount()};
        problem = "too big for the GL: it has no memory for " + describeBytes(size.bytes());
        return false;
    }
    buffers.meshes = model.meshes;
    return true;
}

void drawModelBuffers(const ModelBuffers& buffers)
{
    // The three arrays, read from the buffers; texture coordinates for unit 0.
    glEnableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, buffers.positions.id());
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    glEnableClientState(GL_NORMAL_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, buffers.normals.id());
    glNormalPointer(GL_FLOAT, 0, nullptr);
    glClientActiveTexture(GL_TEXTURE0);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, buffers.texCoords.id());
    glTexCoordPointer(2, GL_FLOAT, 0, nullptr);

    // One draw call per mesh, over its own range of the index buffer.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers.indices.id());
    for (const ModelData::Mesh& mesh : buffers.meshes) {
        const auto offset = static_cast<std::uintptr_t>(mesh.firstIndex * sizeof(std::uint32_t));
        glDrawRangeElements(GL_TRIANGLES, mesh.firstVertex, mesh.lastVertex, static_cast<GLsizei>(mesh.indexCount),
                            GL_UNSIGNED_INT, reinterpret_cast<const void*>(offset));
    }

    // The arrays off again, so that the other objects' immediate-mode calls are theirs alone.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}
