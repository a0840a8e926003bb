// The objects of the scene: teapot, cube and sphere in buffer objects of their own, and the
// author's model when one is loaded.
#include "render/render.h"

#include "app/app_state.h"
#include "mesh/mesh.h"
#include "model/buffers.h"
#include "model/model.h"

#include <array>

namespace {
// The built-in objects' makers, in the order the C key cycles through them.
Mesh (*const MAKERS[OBJECT_COUNT])() = {makeTeapot, makeCube, makeSphere};

// The built-in objects' buffers, made by makeObjectBuffers, in the order of their makers.
ProgramOwned<std::array<MeshBuffers, OBJECT_COUNT>> objects;
} // namespace

std::string makeObjectBuffers()
{
    objects.reset();
    if (!bufferEntryPointsLoaded())
        return "the GL has no buffer objects to hold them";
    std::array<MeshBuffers, OBJECT_COUNT>& made = objects.emplace();
    std::string problem;
    for (std::size_t object = 0; object < made.size(); ++object)
        if (!uploadMesh(MAKERS[object](), made[object], problem)) {
            objects.reset();
            return problem;
        }
    return std::string();
}

const MeshBuffers* objectBuffers(std::int32_t objectIndex)
{
    if (objectIndex == MODEL_OBJECT)
        return loadedModelBuffers();
    std::array<MeshBuffers, OBJECT_COUNT>* made = objects.get();
    if (made == nullptr || objectIndex < 0 || objectIndex >= OBJECT_COUNT)
        return nullptr;
    return &(*made)[static_cast<std::size_t>(objectIndex)];
}

void drawObject()
{
    if (const MeshBuffers* buffers = objectBuffers(app.objectIndex))
        drawMeshBuffers(*buffers);
}
