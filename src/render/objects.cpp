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

// Where each attribute quantity comes from, in AttributeQuantity's order: the buffer that holds
// it, or the constant given when the object has none.
const struct FedQuantity {
    bool fromBuffer;
    VertexQuantity buffer;
    GLfloat constant[4];
} FED_QUANTITIES[] = {
    {true, VertexQuantity::POSITION, {0.0f, 0.0f, 0.0f, 1.0f}},
    {true, VertexQuantity::NORMAL, {0.0f, 0.0f, 1.0f, 0.0f}},
    {true, VertexQuantity::TEX_COORD, {0.0f, 0.0f, 0.0f, 1.0f}},
    {false, VertexQuantity::POSITION, {1.0f, 1.0f, 1.0f, 1.0f}},
    {true, VertexQuantity::TANGENT, {1.0f, 0.0f, 0.0f, 1.0f}},
};

// The built-in objects' buffers, made by makeObjectBuffers, in the order of their makers.
ProgramOwned<std::array<MeshBuffers, OBJECT_COUNT>> objects;
// The rectangle of --screen, made with them.
ProgramOwned<MeshBuffers> screenRectangle;

// Draws the buffers with the latest build's generic attributes fed from them.
void drawFed(const MeshBuffers& buffers)
{
    // The fed attributes from the buffers; colour, and a quantity the buffers lack, as a
    // constant: the material's white, or a tangent along X.
    const std::vector<AttributeFeed>& attributes = app.lastBuild.feed.attributes;
    for (const AttributeFeed& feed : attributes) {
        const std::size_t at = static_cast<std::size_t>(feed.quantity);
        if (FED_QUANTITIES[at].fromBuffer && bindAttribute(buffers, FED_QUANTITIES[at].buffer, feed.location))
            continue;
        releaseAttribute(feed.location);
        glVertexAttrib4fv(feed.location, FED_QUANTITIES[at].constant);
    }

    drawMeshBuffers(buffers);

    // The generic arrays off again, for the marker and the next program.
    for (const AttributeFeed& feed : attributes)
        releaseAttribute(feed.location);
}
} // namespace

std::string makeObjectBuffers()
{
    objects.reset();
    screenRectangle.reset();
    if (!bufferEntryPointsLoaded())
        return "the GL has no buffer objects to hold them";
    std::array<MeshBuffers, OBJECT_COUNT>& made = objects.emplace();
    std::string problem;
    for (std::size_t object = 0; object < made.size(); ++object)
        if (!uploadMesh(MAKERS[object](), made[object], problem)) {
            objects.reset();
            return problem;
        }
    if (!uploadMesh(makeScreenRectangle(), screenRectangle.emplace(), problem)) {
        objects.reset();
        screenRectangle.reset();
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
        drawFed(*buffers);
}

void drawScreenRectangle()
{
    if (const MeshBuffers* buffers = screenRectangle.get())
        drawFed(*buffers);
}
