// The one loaded model: read, checked, fitted, uploaded; drawn by the frame.
#include "model/model.h"

#include "model/buffers.h"
#include "model/model_data.h"

#include <malloc.h>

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

// Reads, checks, fits and uploads the model, and makes it the loaded one.
bool readAndUpload(const std::string& path, std::string& problem)
{
    ModelData model;
    if (!importModel(path, modelMemoryBudget(), model, problem))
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
} // namespace

bool loadModel(const std::string& path, std::string& problem)
{
    unloadModel();
    const bool done = readAndUpload(path, problem);
    // The library's scene and the arrays went back to the allocator in many small blocks, which it
    // would otherwise keep for the rest of the process: a large model's worth of memory.
    malloc_trim(0);
    return done;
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
