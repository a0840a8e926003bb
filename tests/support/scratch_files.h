// Fixture files written by the tests into a scratch folder that is the working directory while it
// lives, so that the paths in results read as an author's would. Free of X and GL.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

// Fixture files: each path, relative to the working directory, with its bytes.
using FixtureFiles = std::map<std::string, std::string>;

// Writes each file, its folders made as needed, replacing what was there.
void writeFixtureFiles(const FixtureFiles& files);

// A fresh folder under the temporary directory, removed with everything in it when this goes; the
// working directory is left alone.
class ScratchFolder {
public:
    // The folder's name starts with the prefix; throws when it cannot be made.
    explicit ScratchFolder(const std::string& prefix);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The path of a file in the folder.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }
    // The names of the files in the folder, sorted.
    std::vector<std::string> files() const;

private:
    std::string path_;
};

// A fresh folder under the temporary directory, made the working directory; the one before is the
// working directory again, and the folder is removed, when this goes.
class ScratchWorkingFolder {
public:
    // The folder's name starts with the prefix; throws when it cannot be made or entered.
    explicit ScratchWorkingFolder(const std::string& prefix);
    ~ScratchWorkingFolder();
    ScratchWorkingFolder(const ScratchWorkingFolder&) = delete;
    ScratchWorkingFolder& operator=(const ScratchWorkingFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Removes everything in the folder, for the next case.
    void clear() const;

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};
