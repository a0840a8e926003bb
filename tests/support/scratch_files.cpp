// Fixture files written by the tests into a scratch folder that is the working directory while it
// lives.
#include "scratch_files.h"

#include <stdlib.h>

#include <cerrno>
#include <fstream>
#include <algorithm>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

// Paths are taken relative to the current working directory, and each file's folders are made
// before the file is written.
void writeFixtureFiles(const FixtureFiles& files)
{
    for (const auto& [path, text] : files) {
        if (fs::path(path).has_parent_path())
            fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }
}

namespace {
// Makes a fresh folder under the temporary directory whose name starts with the prefix.
fs::path makeScratchFolder(const std::string& prefix)
{
    // mkdtemp fills in the six X and makes the folder, editing its argument in place, so the
    // pattern is copied into a writable zero-ended buffer first.
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "cannot make a scratch folder " + pattern);
    return name.data();
}
} // namespace

// If the folder cannot be made the constructor throws, so the destructor only runs for a folder
// that exists.
ScratchFolder::ScratchFolder(const std::string& prefix) : path_(makeScratchFolder(prefix).string()) {}

ScratchFolder::~ScratchFolder()
{
    // The error_code form keeps the destructor from throwing; a failed removal is left as is.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

// Lists only the folder's top level, by bare name, sorted so the order does not rest on the
// filesystem.
std::vector<std::string> ScratchFolder::files() const
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

ScratchWorkingFolder::ScratchWorkingFolder(const std::string& prefix)
    : previous_(fs::current_path()), path_(makeScratchFolder(prefix))
{
    fs::current_path(path_);
}

ScratchWorkingFolder::~ScratchWorkingFolder()
{
    std::error_code ignored;
    // The folder is left before it is removed, whether or not the return succeeds.
    fs::current_path(previous_, ignored);
    fs::remove_all(path_, ignored);
}

void ScratchWorkingFolder::clear() const
{
    // Removes each entry but keeps the folder itself, so it stays the working directory.
    for (const fs::directory_entry& entry : fs::directory_iterator(path_))
        fs::remove_all(entry.path());
}
