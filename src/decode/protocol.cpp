// The size rule shared by the helper (before and after decoding) and the client (on the reply).
#include "decode/protocol.h"

#include <atomic>
#include <cstdio>

namespace {
// The wall time set for every helper; 0 for each kind's default.
std::atomic<double> decodeSecondsSet{0.0};
} // namespace

void setDecodeSeconds(double seconds)
{
    decodeSecondsSet = seconds > 0.0 ? seconds : 0.0;
}

double decodeSeconds(double kindDefault)
{
    const double set = decodeSecondsSet;
    return set > 0.0 ? set : kindDefault;
}

std::string gigabytes(std::uint64_t bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / 1e9);
    return text;
}

std::string sizeRefusal(std::uint64_t width, std::uint64_t height, const DecodeLimits& limits)
{
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const auto maxSide = static_cast<std::uint64_t>(limits.maxSide);
    if (width > maxSide || height > maxSide)
        return size + ": larger than the largest texture, " + std::to_string(maxSide) + "x"
            + std::to_string(maxSide);
    // Both sides are at most maxSide here, so the product cannot overflow.
    const std::uint64_t bytes = width * height * 3;
    if (bytes > limits.memoryBytes)
        return size + ": " + gigabytes(bytes) + " would not fit";
    return {};
}
