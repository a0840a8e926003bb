// The checks a model passes before it is drawn: its size against the memory there is, and
// coordinates that are numbers.
#include "model/model_data.h"

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <iomanip>
#include <iterator>
#include <sstream>
#include <unistd.h>

namespace {
// The most triangles one indexed draw call and the 32-bit indices can take.
constexpr std::uint64_t MAX_VERTICES = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint64_t MAX_TRIANGLES = std::numeric_limits<std::int32_t>::max() / 3;

// MemAvailable of /proc/meminfo in bytes, or the largest count when it cannot be read.
std::uint64_t availableMemory()
{
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t kilobytes = 0;
    std::string unit;
    while (meminfo >> key >> kilobytes >> unit) {
        if (key == "MemAvailable:")
            return kilobytes * 1024;
    }
    return std::numeric_limits<std::uint64_t>::max();
}

// What the address-space limit leaves to this process, or the largest count without a limit.
std::uint64_t addressSpaceLeft()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::numeric_limits<std::uint64_t>::max();
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    const std::uint64_t used = pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    return limit.rlim_cur > used ? limit.rlim_cur - used : 0;
}

// A count for a message: "1 vertex", "12 triangles".
std::string counted(std::uint64_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}
} // namespace

std::string describeBytes(std::uint64_t bytes)
{
    const char* const units[] = {"bytes", "kB", "MB", "GB", "TB", "PB", "EB"};
    double value = static_cast<double>(bytes);
    std::size_t unit = 0;
    while (value >= 1000.0 && unit + 1 < std::size(units)) {
        value /= 1000.0;
        ++unit;
    }
    std::ostringstream text;
    if (unit == 0)
        text << bytes << " " << units[0];
    else
        text << std::fixed << std::setprecision(value < 10.0 ? 1 : 0) << value << " " << units[unit];
    return text.str();
}

std::uint64_t modelMemoryBudget()
{
    return std::min(availableMemory(), addressSpaceLeft());
}

std::string sizeProblem(const ModelSize& size, std::uint64_t memoryBudget)
{
    const std::string counts = counted(size.vertices, "vertex", "vertices") + " and "
        + counted(size.triangles, "triangle", "triangles");
    if (size.vertices > MAX_VERTICES || size.triangles > MAX_TRIANGLES)
        return "too big: " + counts + " are more than one draw call takes";
    // Overflow is ruled out above: both counts are below 2^32.
    const std::uint64_t bytes = size.bytes();
    if (bytes > memoryBudget / 2)
        return "too big for memory: " + counts + " take " + describeBytes(bytes)
            + " twice (here and in the GL), and " + describeBytes(memoryBudget) + " are free";
    return {};
}

std::string geometryProblem(const ModelData& model)
{
    const auto bad = std::find_if(model.positions.begin(), model.positions.end(),
                                  [](float c) { return !std::isfinite(c); });
    if (bad == model.positions.end())
        return {};
    const std::size_t vertex = static_cast<std::size_t>(bad - model.positions.begin()) / 3;
    std::ostringstream text;
    text << "vertex " << vertex << " is at (" << model.positions[vertex * 3] << ", "
         << model.positions[vertex * 3 + 1] << ", " << model.positions[vertex * 3 + 2]
         << "): coordinates must be finite numbers";
    return text.str();
}
