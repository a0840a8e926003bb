// The one loaded model: read, checked, fitted, uploaded; drawn by the frame.
#include "model/model.h"

#include "model/buffers.h"
#include "model/model_data.h"

namespace {
// The loaded model's buffers, freed by unloadModel or by the next load.
ProgramOwned<MeshBuffers> loaded;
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

    if (!uploadModel(model, loaded.emplace(), problem)) {
        unloadModel();
        return false;
    }
    return true;
}

const MeshBuffers* loadedModelBuffers()
{
    return loaded.get();
}

void drawModel()
{
    if (const MeshBuffers* buffers = loaded.get())
        drawMeshBuffers(*buffers);
}

void unloadModel()
{
    loaded.reset();
}
