// The one loaded model: read, checked, fitted, uploaded; drawn by the frame.
#include "model/model.h"

#include "model/buffers.h"
#include "model/model_data.h"

#include <memory>

namespace {
// Freed by unloadModel only, never by a static destructor: at the process's exit the GL context
// the buffers belong to may already be gone.
ModelBuffers* loaded = nullptr;

// True when the GL has buffer objects and the draw call the model needs.
bool bufferEntryPointsLoaded()
{
    return glGenBuffers != nullptr && glBindBuffer != nullptr && glBufferData != nullptr
        && glDeleteBuffers != nullptr && glDrawRangeElements != nullptr && glClientActiveTexture != nullptr;
}
} // namespace

bool loadModel(const std::string& path, std::string& problem)
{
    unloadModel();
    ModelData model;
    if (!importModelApart(path, modelMemoryBudget(), model, problem))
        return false;
    problem = geometryProblem(model);
    if (!problem.empty())
        return false;
    if (!bufferEntryPointsLoaded()) {
        problem = "the GL has no buffer objects to hold it";
        return false;
    }
    fitToSphere(model, MODEL_RADIUS);

    auto buffers = std::make_unique<ModelBuffers>();
    if (!uploadModel(model, *buffers, problem))
        return false;
    loaded = buffers.release();
    return true;
}

void drawModel()
{
    if (loaded != nullptr)
        drawModelBuffers(*loaded);
}

void unloadModel()
{
    delete loaded;
    loaded = nullptr;
}
