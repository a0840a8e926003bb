// Reading a model file with the model library into ModelData: every mesh placed by its nodes.
#include "model/model_data.h"
#include "sys/regular_file.h"

#include <assimp/DefaultIOSystem.h>
#include <assimp/DefaultLogger.hpp>
#include <assimp/LogStream.hpp>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>

#include <fcntl.h>
#include <unistd.h>

namespace {
// What the library does to the file as it reads it: polygons cut into triangles, and meshes split
// by primitive type, so that points and lines stand in meshes of their own that are left out; and
// the scene it made checked by its own validation (indices in range, counts that agree) before
// this code reads an array of it. Smooth normals are made here rather than by the library, whose
// own step gives a vertex shared by several faces the normal of only one of them.
constexpr unsigned IMPORT_STEPS = aiProcess_ValidateDataStructure | aiProcess_Triangulate | aiProcess_SortByPType;

// The library's file system with everything but regular files refused: a file the model names
// (an OBJ's material library, a glTF buffer or image) is opened only when it is one, so that a
// FIFO or a device it names never blocks the reader.
class RegularFilesOnly : public Assimp::DefaultIOSystem {
public:
    bool Exists(const char* path) const override { return regularFileProblem(path).empty(); }
    Assimp::IOStream* Open(const char* path, const char* mode) override
    {
        if (std::strchr(mode, 'r') == nullptr || !regularFileProblem(path).empty())
            return nullptr;
        return Assimp::DefaultIOSystem::Open(path, mode);
    }
};

// The library's warnings and errors while one file is read, the first one kept: a reader that drops
// what it cannot read (as the FBX reader does with a broken geometry) says why only there.
class LastComplaint : public Assimp::LogStream {
public:
    LastComplaint()
    {
        Assimp::DefaultLogger::create("", Assimp::Logger::NORMAL, 0);
        Assimp::DefaultLogger::get()->attachStream(this, Assimp::Logger::Warn | Assimp::Logger::Err);
    }
    ~LastComplaint() override
    {
        Assimp::DefaultLogger::get()->detachStream(this, Assimp::Logger::Warn | Assimp::Logger::Err);
        Assimp::DefaultLogger::kill();
    }
    LastComplaint(const LastComplaint&) = delete;
    LastComplaint& operator=(const LastComplaint&) = delete;

    void write(const char* message) override
    {
        // The logger's own prefix ("Warn, T0: ") goes.
        std::string line = message;
        const std::size_t prefix = line.find(": ");
        if (prefix != std::string::npos && prefix < 16)
            line.erase(0, prefix + 2);
        // The first failure the reader reports says what went wrong; the rest follow from it.
        const bool failure = line.find("fail") != std::string::npos || line.find("rror") != std::string::npos;
        if (text.empty() || (failure && !textIsFailure_)) {
            text = line;
            textIsFailure_ = failure;
        }
    }

    std::string text;

private:
    bool textIsFailure_ = false;
};

// One mesh as one node places it.
struct Placement {
    const aiMesh* mesh;
    aiMatrix4x4 transform;
};

// Whether the mesh holds triangles; after the sorting step such a mesh holds nothing else.
bool hasTriangles(const aiMesh* mesh)
{
    return (mesh->mPrimitiveTypes & aiPrimitiveType_TRIANGLE) != 0 && mesh->mNumVertices > 0;
}

// The most placements a scene may make: a node graph that reuses its nodes can name a mesh more
// times than there are atoms in the file.
constexpr std::size_t MOST_PLACEMENTS = 1u << 20;

// Every mesh with triangles in the node tree, each with its nodes' transforms multiplied down
// from the root; the tree is walked with a list of its own rather than by recursion, so that a
// deep one cannot exhaust the stack. False with the reason when a node names a mesh the scene
// does not have, or the placements pass MOST_PLACEMENTS.
bool collectPlacements(const aiScene* scene, std::vector<Placement>& placements, std::string& problem)
{
    std::vector<std::pair<const aiNode*, aiMatrix4x4>> pending = {{scene->mRootNode, aiMatrix4x4()}};
    while (!pending.empty()) {
        const auto [node, parent] = pending.back();
        pending.pop_back();
        const aiMatrix4x4 transform = parent * node->mTransformation;
        for (unsigned i = 0; i < node->mNumMeshes; ++i) {
            if (node->mMeshes[i] >= scene->mNumMeshes || scene->mMeshes[node->mMeshes[i]] == nullptr) {
                problem = "a node names mesh " + std::to_string(node->mMeshes[i]) + " of "
                    + std::to_string(scene->mNumMeshes);
                return false;
            }
            const aiMesh* mesh = scene->mMeshes[node->mMeshes[i]];
            if (hasTriangles(mesh))
                placements.push_back({mesh, transform});
        }
        if (placements.size() + pending.size() > MOST_PLACEMENTS) {
            problem = "too big for memory: the scene places its meshes more than "
                + std::to_string(MOST_PLACEMENTS) + " times";
            return false;
        }
        // Children pushed last first, so that the meshes come out in the order of the tree.
        for (unsigned i = node->mNumChildren; i-- > 0;)
            if (node->mChildren[i] != nullptr)
                pending.emplace_back(node->mChildren[i], transform);
    }
    return true;
}

// Why the mesh cannot be read: a face whose corner is not one of its vertices; empty when every
// corner is.
std::string indexProblem(const aiMesh* mesh)
{
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
        const aiFace& face = mesh->mFaces[f];
        if (face.mNumIndices != 3)
            continue;
        for (unsigned c = 0; c < 3; ++c)
            if (face.mIndices[c] >= mesh->mNumVertices)
                return "face " + std::to_string(f) + " has corner " + std::to_string(face.mIndices[c])
                    + ", past the mesh's " + std::to_string(mesh->mNumVertices) + " vertices";
    }
    return {};
}

// The mesh's faces with three corners.
std::uint64_t triangleCount(const aiMesh* mesh)
{
    std::uint64_t count = 0;
    for (unsigned f = 0; f < mesh->mNumFaces; ++f)
        count += mesh->mFaces[f].mNumIndices == 3 ? 1 : 0;
    return count;
}

// A unit vector, or +Z where the vector has no direction (a degenerate triangle's normal).
aiVector3D unitOrUp(const aiVector3D& v)
{
    const float length = v.Length();
    if (!(length > 0.0f) || !std::isfinite(length))
        return {0.0f, 0.0f, 1.0f};
    return v / length;
}

// Appends the mesh's vertices, placed by the transform, and its triangles.
void appendPlacement(const Placement& placement, ModelData& model)
{
    const aiMesh* mesh = placement.mesh;
    const bool identity = placement.transform.IsIdentity();
    // Normals go through the inverse transpose of the placement, so that they stay at right
    // angles to a surface stretched unevenly.
    aiMatrix3x3 normalMatrix(placement.transform);
    normalMatrix.Inverse().Transpose();

    const auto firstVertex = static_cast<std::uint32_t>(model.vertexCount());
    const std::size_t vertexCount = mesh->mNumVertices;
    model.positions.resize((firstVertex + vertexCount) * 3);
    model.normals.resize((firstVertex + vertexCount) * 3, 0.0f);
    model.texCoords.resize((firstVertex + vertexCount) * 2, 0.0f);
    float* positions = model.positions.data() + firstVertex * 3;
    float* normals = model.normals.data() + firstVertex * 3;
    float* texCoords = model.texCoords.data() + firstVertex * 2;
    const aiVector3D* uv = mesh->HasTextureCoords(0) ? mesh->mTextureCoords[0] : nullptr;
    for (std::size_t v = 0; v < vertexCount; ++v) {
        const aiVector3D position = identity ? mesh->mVertices[v] : placement.transform * mesh->mVertices[v];
        positions[v * 3] = position.x;
        positions[v * 3 + 1] = position.y;
        positions[v * 3 + 2] = position.z;
        // Without normals in the file, they are made once the triangles are in place, below.
        if (mesh->HasNormals()) {
            const aiVector3D normal = unitOrUp(identity ? mesh->mNormals[v] : normalMatrix * mesh->mNormals[v]);
            normals[v * 3] = normal.x;
            normals[v * 3 + 1] = normal.y;
            normals[v * 3 + 2] = normal.z;
        }
        if (uv != nullptr && std::isfinite(uv[v].x) && std::isfinite(uv[v].y)) {
            texCoords[v * 2] = uv[v].x;
            texCoords[v * 2 + 1] = uv[v].y;
        }
    }

    // A placement that mirrors the mesh turns its triangles' winding round; two corners swap places
    // so that the faces that were in front stay in front.
    const bool mirrored = placement.transform.Determinant() < 0.0f;
    const unsigned second = mirrored ? 2 : 1, third = mirrored ? 1 : 2;
    ModelData::Mesh drawn;
    drawn.firstIndex = model.indices.size();
    drawn.firstVertex = firstVertex;
    drawn.lastVertex = firstVertex + mesh->mNumVertices - 1;
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
        const aiFace& face = mesh->mFaces[f];
        if (face.mNumIndices != 3)
            continue;
        model.indices.push_back(firstVertex + face.mIndices[0]);
        model.indices.push_back(firstVertex + face.mIndices[second]);
        model.indices.push_back(firstVertex + face.mIndices[third]);
    }
    drawn.indexCount = model.indices.size() - drawn.firstIndex;
    // A mesh with more vertices than triangles repeats its corners face by face (as the library
    // reads OBJ files): the same ones become one vertex, which the GL then shades once rather than
    // up to six times. Normals are made after, from the corners' places.
    if (vertexCount > drawn.indexCount / 3)
        weldVertices(model, drawn);
    if (!mesh->HasNormals())
        makeSmoothNormals(model, drawn);
    model.meshes.push_back(drawn);
}

// The longest reason of the library's that is quoted; some quote the file itself at length.
constexpr std::size_t LONGEST_LIBRARY_REASON = 160;

// The library's reason on one readable line: line breaks and other control bytes as spaces, runs
// of spaces as one, and cut at a word short of LONGEST_LIBRARY_REASON.
std::string oneLine(const std::string& text)
{
    std::string line;
    for (char c : text) {
        const bool space = static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == ' ';
        if (space && (line.empty() || line.back() == ' '))
            continue;
        line += space ? ' ' : c;
    }
    if (line.size() > LONGEST_LIBRARY_REASON) {
        const std::size_t cut = line.rfind(' ', LONGEST_LIBRARY_REASON);
        line.resize(cut == std::string::npos || cut < LONGEST_LIBRARY_REASON / 2 ? LONGEST_LIBRARY_REASON : cut);
        line += " ...";
    }
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

// Why the file cannot be opened for reading, as the system says it; empty when it can. A path
// that is not a regular file is refused before anything opens it.
std::string openProblem(const std::string& path)
{
    std::string problem = regularFileProblem(path);
    if (!problem.empty())
        return problem;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    close(fd);
    return {};
}

// Why the library could not read the file, told as the viewer's own message where it can be.
std::string readProblem(const Assimp::Importer& importer, const std::string& path)
{
    const std::string reason = oneLine(importer.GetErrorString());
    const std::string extension = std::filesystem::path(path).extension().string();
    if (!importer.IsExtensionSupported(extension))
        return "unknown format: no reader for " + (extension.empty() ? std::string("files without an extension")
                                                                     : "\"" + extension + "\" files");
    // The library's validation refuses a mesh of points alone, which is a file without triangles.
    if (reason.find("Validation failed") != std::string::npos && reason.find("no faces") != std::string::npos)
        return "no triangles: the file holds only points or lines";
    if (reason.find("bad_alloc") != std::string::npos) {
        std::error_code error;
        const auto fileSize = std::filesystem::file_size(path, error);
        return "too big for memory: the model library ran out of memory reading this file of "
            + describeBytes(error ? 0 : fileSize);
    }
    return "the model library could not read it: " + (reason.empty() ? std::string("no reason given") : reason);
}
} // namespace

bool importModel(const std::string& path, std::uint64_t memoryBudget, ModelData& model, std::string& problem,
                 LibraryScene afterwards)
{
    model = ModelData{};
    problem = openProblem(path);
    if (!problem.empty())
        return false;
    // The library holds the whole file and the scene it makes of it at once: a file larger than
    // half the memory there is would not fit, and is refused before the system runs out.
    std::error_code error;
    const std::uintmax_t fileSize = std::filesystem::file_size(path, error);
    if (!error && fileSize > memoryBudget / 2) {
        problem = "too big for memory: the file is " + describeBytes(fileSize) + " and " + describeBytes(memoryBudget)
            + " are free";
        return false;
    }

    const LastComplaint complaint;
    auto importer = std::make_unique<Assimp::Importer>();
    importer->SetIOHandler(new RegularFilesOnly);
    const aiScene* scene = importer->ReadFile(path, IMPORT_STEPS);
    if (scene == nullptr || scene->mRootNode == nullptr) {
        problem = readProblem(*importer, path);
        return false;
    }

    // Every corner checked once per mesh, before any placement reads one.
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        if (scene->mMeshes[m] != nullptr)
            problem = indexProblem(scene->mMeshes[m]);
        if (!problem.empty())
            return false;
    }
    std::vector<Placement> placements;
    if (!collectPlacements(scene, placements, problem))
        return false;
    ModelSize size;
    for (const Placement& placement : placements) {
        size.vertices += placement.mesh->mNumVertices;
        size.triangles += triangleCount(placement.mesh);
    }
    if (size.triangles == 0) {
        // A file whose meshes the library dropped with a complaint could not be read; one that
        // holds none without a word has none.
        if (scene->mNumMeshes == 0 && !complaint.text.empty())
            problem = "the model library could not read it: " + oneLine(complaint.text);
        else
            problem = scene->mNumMeshes == 0 ? "no triangles: the file holds no meshes"
                                             : "no triangles: the file holds only points or lines";
        return false;
    }
    problem = sizeProblem(size, memoryBudget);
    if (!problem.empty())
        return false;

    try {
        model.positions.reserve(size.vertices * 3);
        model.normals.reserve(size.vertices * 3);
        model.texCoords.reserve(size.vertices * 2);
        model.indices.reserve(size.triangles * 3);
        for (const Placement& placement : placements)
            appendPlacement(placement, model);
    } catch (const std::bad_alloc&) {
        model = ModelData{};
        problem = "too big for memory: " + describeBytes(size.bytes()) + " could not be set aside for it";
        return false;
    }
    if (afterwards == LibraryScene::LEFT)
        (void)importer.release(); // the process's end takes it back
    return true;
}
