// Scaling an image to a square, for cube-map faces of different sizes.
#include "decode/decode.h"

#include <algorithm>
#include <cmath>

namespace {
// Where the centre of a new pixel falls among the old ones: the two neighbours and the weight of
// the second.
struct Sample {
    int first;
    int second;
    double weight;
};

Sample sampleAt(int index, int newSize, int oldSize)
{
    const double position = std::clamp((index + 0.5) * oldSize / newSize - 0.5, 0.0, oldSize - 1.0);
    const int first = static_cast<int>(std::floor(position));
    return {first, std::min(first + 1, oldSize - 1), position - first};
}
} // namespace

DecodedImage scaledToSquare(const DecodedImage& image, int side)
{
    DecodedImage scaled{side, side, std::vector<unsigned char>(static_cast<std::size_t>(side) * side * 3)};
    const auto at = [&image](int x, int y, int channel) {
        return static_cast<double>(image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3 + channel]);
    };
    for (int y = 0; y < side; ++y) {
        const Sample row = sampleAt(y, side, image.height);
        for (int x = 0; x < side; ++x) {
            const Sample column = sampleAt(x, side, image.width);
            for (int channel = 0; channel < 3; ++channel) {
                const double top = at(column.first, row.first, channel) * (1 - column.weight)
                    + at(column.second, row.first, channel) * column.weight;
                const double bottom = at(column.first, row.second, channel) * (1 - column.weight)
                    + at(column.second, row.second, channel) * column.weight;
                const double value = top * (1 - row.weight) + bottom * row.weight;
                scaled.rgb[(static_cast<std::size_t>(y) * side + x) * 3 + channel] =
                    static_cast<unsigned char>(std::lround(value));
            }
        }
    }
    return scaled;
}
