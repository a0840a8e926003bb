// Paths taken apart by their last slash, and the running program's own file.
#include "sys/paths.h"

#include <filesystem>
#include <system_error>

std::string folderOf(const std::string& path)
{
    // For "a/b/c" the folder is "a/b" and the name "c"; for "a/" the folder is "a" and the name is
    // empty.
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string executablePath()
{
    std::error_code error;
    // The error_code overload does not throw; any failure gives the empty string.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.string();
}
