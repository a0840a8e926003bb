// Buffer objects and the meshes drawn from them: the scene's own objects and the author's model
// alike, through the classic arrays or generic vertex attributes.
#pragma once

#include "mesh/mesh.h"
#include "model/model_data.h"

#include <GL/glew.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// One GL buffer object, deleted with its owner.
class BufferObject {
public:
    BufferObject() { glGenBuffers(1, &id_); }
    ~BufferObject() { glDeleteBuffers(1, &id_); }
    BufferObject(const BufferObject&) = delete;
    BufferObject& operator=(const BufferObject&) = delete;

    GLuint id() const { return id_; }

private:
    GLuint id_ = 0;
};

// Holds one owner of GL objects for as long as the program says: made by emplace, freed by reset
// or by the next emplace, and never by a static destructor, since at the process's exit the GL
// context its objects belong to may already be gone.
template <typename T>
class ProgramOwned {
public:
    ProgramOwned() = default;
    // Lets go of the held owner without freeing it, for the reason above; the process's end frees
    // what it holds.
    ~ProgramOwned() { static_cast<void>(held_.release()); }
    ProgramOwned(const ProgramOwned&) = delete;
    ProgramOwned& operator=(const ProgramOwned&) = delete;

    // Frees the owner held before, then makes a new one.
    template <typename... Arguments>
    T& emplace(Arguments&&... arguments)
    {
        held_.reset();
        held_ = std::make_unique<T>(std::forward<Arguments>(arguments)...);
        return *held_;
    }
    void reset() { held_.reset(); }
    // The owner held; none before the first emplace and after a reset.
    T* get() const { return held_.get(); }

private:
    std::unique_ptr<T> held_;
};

// The quantities a vertex can have, each kept in a buffer of its own.
enum class VertexQuantity : std::uint8_t { POSITION, NORMAL, TEX_COORD, TANGENT };
constexpr std::size_t VERTEX_QUANTITY_COUNT = 4;

// One draw call: a range of the index buffer and the vertices it reaches.
struct DrawRange {
    std::size_t firstIndex = 0;
    std::size_t indexCount = 0;
    std::uint32_t firstVertex = 0;
    std::uint32_t lastVertex = 0;
};

// A mesh in buffer objects: a buffer per vertex quantity with its floats per vertex (0: the mesh
// has none), the indices, the kind of face they make, and the ranges drawn, one call each.
struct MeshBuffers {
    std::array<BufferObject, VERTEX_QUANTITY_COUNT> arrays;
    std::array<GLint, VERTEX_QUANTITY_COUNT> components = {};
    BufferObject indices;
    GLenum faces = GL_TRIANGLES;
    std::vector<DrawRange> ranges;
};

// True when the GL has the buffer objects and the draw call that MeshBuffers need.
bool bufferEntryPointsLoaded();

// Copies the mesh's arrays into the buffers, to be drawn in one call; false, with the reason,
// when the GL refuses them.
bool uploadMesh(const Mesh& mesh, MeshBuffers& buffers, std::string& problem);

// Copies the model's arrays into the buffers, to be drawn in one call per mesh; it has no
// tangents. False, with the reason, when the GL refuses them.
bool uploadModel(const ModelData& model, MeshBuffers& buffers, std::string& problem);

// Feeds the generic vertex attribute at the location from the quantity's buffer and enables it;
// false, leaving the attribute alone, when the buffers hold no such quantity. Until
// releaseAttribute, every draw call reads it.
bool bindAttribute(const MeshBuffers& buffers, VertexQuantity quantity, GLuint location);

// Disables the generic vertex attribute array at the location.
void releaseAttribute(GLuint location);

// Draws the buffers through the classic vertex, normal and texture-coordinate arrays, so that the
// shaders read them as gl_Vertex, gl_Normal and gl_MultiTexCoord0, along with any generic
// attributes bound; the classic arrays are off again afterwards.
void drawMeshBuffers(const MeshBuffers& buffers);
