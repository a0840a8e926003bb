// The bump example's normal map: a height field of domed studs, differentiated into normals.
#include "bumps_texture.h"

#include "noise.h"

#include <cmath>
#include <vector>

namespace {
constexpr int STUDS_PER_SIDE = 8;
constexpr double STUD_RADIUS = 0.36;   // in cells
constexpr double STUD_JITTER = 0.12;   // how far a stud's centre strays from its cell's, in cells
constexpr double SLOPE_SCALE = 2.5;    // how steep the studs' flanks look
constexpr std::uint32_t PLACE_SEED = 11u;
constexpr std::uint32_t HEIGHT_SEED = 12u;

// A random number in [0, 1] fixed for one cell of the grid and one purpose.
double cellRandom(int column, int row, std::uint32_t seed, double axis)
{
    return valueNoise({column + 0.0, row + 0.0, axis}, seed);
}

// The height at a point in cell units, wrapped so that the field tiles: the highest stud there.
double heightAt(double x, double y)
{
    double height = 0.0;
    const int column = static_cast<int>(std::floor(x));
    const int row = static_cast<int>(std::floor(y));
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int c = column + dx;
            const int r = row + dy;
            const int wc = (c % STUDS_PER_SIDE + STUDS_PER_SIDE) % STUDS_PER_SIDE;
            const int wr = (r % STUDS_PER_SIDE + STUDS_PER_SIDE) % STUDS_PER_SIDE;
            const double cx = c + 0.5 + (cellRandom(wc, wr, PLACE_SEED, 0.0) - 0.5) * 2.0 * STUD_JITTER;
            const double cy = r + 0.5 + (cellRandom(wc, wr, PLACE_SEED, 7.0) - 0.5) * 2.0 * STUD_JITTER;
            const double d = std::hypot(x - cx, y - cy) / STUD_RADIUS;
            if (d < 1.0) {
                const double top = 0.6 + 0.4 * cellRandom(wc, wr, HEIGHT_SEED, 0.0);
                height = std::max(height, top * std::sqrt(1.0 - d * d));
            }
        }
    return height;
}
} // namespace

// A square normal map of the given size in pixels that tiles seamlessly.
RgbImage renderBumpsTexture(int size)
{
    // The heights on the pixel grid, in cells; a stud's radius in pixels sets the slope's scale.
    const double cellsPerPixel = static_cast<double>(STUDS_PER_SIDE) / size;
    std::vector<double> heights(static_cast<std::size_t>(size) * size);
    for (int row = 0; row < size; ++row)
        for (int column = 0; column < size; ++column)
            heights[static_cast<std::size_t>(row) * size + column]
                = heightAt((column + 0.5) * cellsPerPixel, (row + 0.5) * cellsPerPixel);

    // Central differences, wrapping at the edges, tilt the normals.
    RgbImage image(size, size);
    const auto at = [&](int column, int row) {
        return heights[static_cast<std::size_t>((row + size) % size) * size + (column + size) % size];
    };
    const double scale = SLOPE_SCALE / (2.0 * cellsPerPixel * STUDS_PER_SIDE);
    for (int row = 0; row < size; ++row)
        for (int column = 0; column < size; ++column) {
            const double dx = (at(column + 1, row) - at(column - 1, row)) * scale;
            const double dy = (at(column, row + 1) - at(column, row - 1)) * scale;
            const Vec3 normal = normalize({-dx, -dy, 1.0});
            image.setPixel(column, row, normal * 0.5 + Vec3{0.5, 0.5, 0.5}, 0.0);
        }
    return image;
}
