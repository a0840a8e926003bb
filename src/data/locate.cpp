// Data files found in the working directory first, then in the installed data folder.
#include "data/locate.h"

#include "sys/paths.h"

#include <filesystem>
#include <system_error>

namespace {
namespace fs = std::filesystem;

// A file (or anything but a folder) exists at the path; errors count as absent.
bool existsAsFile(const fs::path& path)
{
    std::error_code error;
    return fs::exists(path, error) && !fs::is_directory(path, error);
}
} // namespace

// The installed data folder of this executable.
std::string installedDataFolder()
{
    // An absolute data folder stands as configured; a relative one hangs off the executable's
    // folder, so that a copy installed under any prefix, moved or not, finds its own data.
    const fs::path configured = TESMOREL_DATA_FROM_PROGRAMS;
    if (configured.is_absolute())
        return configured.string();
    const fs::path executable = executablePath();
    if (executable.empty())
        return {};
    return (executable.parent_path() / configured).lexically_normal().string();
}

// The path under which the data file is read.
std::string locateDataFile(const std::string& path, const std::string& probeSuffix)
{
    if (path.empty() || fs::path(path).is_absolute() || existsAsFile(path + probeSuffix))
        return path;
    const std::string folder = installedDataFolder();
    if (folder.empty())
        return path;
    const std::string installed = (fs::path(folder) / path).string();
    return existsAsFile(installed + probeSuffix) ? installed : path;
}
