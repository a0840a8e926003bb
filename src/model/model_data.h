// A model as plain arrays, free of GL: read from a file by the model library, checked and fitted
// to the scene. The GL side of src/model/ uploads it as it stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A model ready for buffer objects: one set of vertex arrays for all its meshes, and the indices
// of every mesh's triangles into them.
struct ModelData {
    std::vector<float> positions;        // x, y, z per vertex
    std::vector<float> normals;          // x, y, z per vertex, unit length
    std::vector<float> texCoords;        // s, t per vertex; 0, 0 where the file has none
    std::vector<std::uint32_t> indices;  // three per triangle, into the whole model's vertices

    // One mesh placed by one node: its triangles' indices and the vertices they reach.
    struct Mesh {
        std::size_t firstIndex = 0;
        std::size_t indexCount = 0;
        std::uint32_t firstVertex = 0;
        std::uint32_t lastVertex = 0;
    };
    std::vector<Mesh> meshes;

    std::size_t vertexCount() const { return positions.size() / 3; }
    std::size_t triangleCount() const { return indices.size() / 3; }
};

// Bytes one vertex and one triangle take in a ModelData, and again in the GL's buffers.
constexpr std::size_t BYTES_PER_VERTEX = (3 + 3 + 2) * sizeof(float);
constexpr std::size_t BYTES_PER_TRIANGLE = 3 * sizeof(std::uint32_t);

// The size of a model before it is converted: what ModelData and the GL's copy of it will hold.
struct ModelSize {
    std::uint64_t vertices = 0;
    std::uint64_t triangles = 0;

    // The bytes of one copy of the model's arrays.
    std::uint64_t bytes() const { return vertices * BYTES_PER_VERTEX + triangles * BYTES_PER_TRIANGLE; }
};

// Why a model of this size cannot be taken, given the bytes of memory free for it: it is held
// twice, here and in the GL's buffers, so it must fit in half; empty when it can.
std::string sizeProblem(const ModelSize& size, std::uint64_t memoryBudget);

// The bytes of memory free for a model now: what the system has available, less where the
// process's address space is limited.
std::uint64_t modelMemoryBudget();

// What becomes of the model library's own scene once importModel has the arrays: freed, or left
// in memory for the end of the process to take back (a helper that ends as soon as it has replied
// need not spend the time freeing it first).
enum class LibraryScene { FREED, LEFT };

// Reads the file with the model library: every mesh's triangles, placed by the transforms of the
// nodes that use it, with smooth normals made where the file has none and the first texture-
// coordinate set (else 0). Points and lines are left out. False with a one-line reason when the
// file cannot be read, has no triangles, or is too big for memoryBudget (the file itself larger
// than half of it, or the model as sizeProblem finds it).
bool importModel(const std::string& path, std::uint64_t memoryBudget, ModelData& model, std::string& problem,
                 LibraryScene scene = LibraryScene::FREED);

// Reads the model file as importModel does, but in a helper process (tesmorel-import) that runs
// the model library in a sandbox under limits on its memory and wall time (20 s, or what
// setDecodeSeconds set), then checks the model (geometryProblem) and fits it to MODEL_RADIUS; only
// the arrays come back, checked again here. Besides importModel's reasons: a path that is not a
// regular file, "the model library crashed (signal N)", "took longer than N s". Defined in the
// client library (tesmorel_model_import), not in the model data's.
bool importModelApart(const std::string& path, std::uint64_t memoryBudget, ModelData& model, std::string& problem);

// Makes importModelApart run another helper program from now on (a stand-in in a test); an empty
// path restores the project's own.
void setModelImporter(const std::string& helperPath);

// Makes the vertices of the mesh, the last one of the model, that have the same position, normal
// and texture coordinates one vertex: its triangles keep their corners, and the arrays shrink.
void weldVertices(ModelData& model, ModelData::Mesh& mesh);

// Gives the mesh's vertices smooth normals: at each place, the normals of the triangles that meet
// there, weighted by their angles at it. Vertices with no triangle of any area get +Z.
void makeSmoothNormals(ModelData& model, const ModelData::Mesh& mesh);

// Why the model's vertices cannot be drawn (a coordinate or a normal that is NaN or infinite);
// empty when they can.
std::string geometryProblem(const ModelData& model);

// Moves and scales the model once so that the sphere about the centre of its bounding box that
// holds every vertex becomes the sphere of the radius about the origin. A model of no extent is
// only moved.
void fitToSphere(ModelData& model, float radius);

// "1.5 GB", "12 MB", "300 bytes": a size for a message.
std::string describeBytes(std::uint64_t bytes);
