// The loaded model's buffer objects and its draw calls.
#pragma once

#include "model/model_data.h"

#include <GL/glew.h>

#include <string>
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

// A model in buffer objects: vertices, normals, texture coordinates and indices, and the range
// of indices each mesh draws.
struct ModelBuffers {
    BufferObject positions;
    BufferObject normals;
    BufferObject texCoords;
    BufferObject indices;
    std::vector<ModelData::Mesh> meshes;
};

// Copies the model's arrays into the buffers; false, with the reason, when the GL refuses them.
bool uploadModel(const ModelData& model, ModelBuffers& buffers, std::string& problem);

// Draws the buffers through the classic vertex, normal and texture-coordinate arrays, so that the
// shaders read them as gl_Vertex, gl_Normal and gl_MultiTexCoord0.
void drawModelBuffers(const ModelBuffers& buffers);
