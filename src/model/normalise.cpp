// Fitting a model to the scene: one move and one uniform scale, made once when it is loaded.
#include "model/model_data.h"

#include <algorithm>
#include <cmath>
#include <limits>

void fitToSphere(ModelData& model, float radius)
{
    const std::size_t count = model.vertexCount();
    if (count == 0)
        return;

    // The centre of the bounding box, in double so that coordinates near the float limit add up.
    double low[3], high[3];
    std::fill(std::begin(low), std::end(low), std::numeric_limits<double>::infinity());
    std::fill(std::begin(high), std::end(high), -std::numeric_limits<double>::infinity());
    for (std::size_t v = 0; v < count; ++v) {
        for (int axis = 0; axis < 3; ++axis) {
            const double c = model.positions[v * 3 + axis];
            low[axis] = std::min(low[axis], c);
            high[axis] = std::max(high[axis], c);
        }
    }
    const double centre[3] = {(low[0] + high[0]) / 2.0, (low[1] + high[1]) / 2.0, (low[2] + high[2]) / 2.0};

    // The farthest vertex from that centre sets the scale.
    double farthest = 0.0;
    for (std::size_t v = 0; v < count; ++v) {
        const double dx = model.positions[v * 3] - centre[0];
        const double dy = model.positions[v * 3 + 1] - centre[1];
        const double dz = model.positions[v * 3 + 2] - centre[2];
        farthest = std::max(farthest, dx * dx + dy * dy + dz * dz);
    }
    farthest = std::sqrt(farthest);
    const double scale = farthest > 0.0 ? radius / farthest : 1.0;

    // A uniform scale leaves the normals as they are.
    for (std::size_t v = 0; v < count; ++v) {
        for (int axis = 0; axis < 3; ++axis) {
            float& c = model.positions[v * 3 + axis];
            c = static_cast<float>((c - centre[axis]) * scale);
        }
    }
}
