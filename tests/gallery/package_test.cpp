// The Debian package, made by cpack from the configured build tree as the package target makes it
// (cpack first brings the build up to date): its files and fields, the same file when made twice
// from one tree, and its programs run from an extracted copy in another folder.
#include "gallery_support.h"
#include "rgb_picture.h"
#include "x_server.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace {
namespace fs = std::filesystem;

const fs::path BUILD_DIRECTORY = TESMOREL_BUILD_DIRECTORY;
constexpr const char* CPACK_PROGRAM = TESMOREL_CPACK_COMMAND;
const std::string VERSION = TESMOREL_VERSION;
// The time every file of the package carries, and that time as dpkg-deb lists it (UTC).
constexpr const char* SOURCE_DATE = "1700000000";
constexpr const char* SOURCE_DATE_LISTED = "2023-11-14 22:13";
const char* const PROGRAMS[] = {"tesmorel", "tesmorel-render", "tesmorel-decode", "tesmorel-import"};
// Every image of textures/: the defaults and those the README's examples use.
const char* const DEFAULT_TEXTURES[] = {
    "bumps.png", "crate.jpg", "uffizi_front.png", "uffizi_back.png", "uffizi_up.png",
    "uffizi_down.png", "uffizi_left.png", "uffizi_right.png",
};

// The whole content of a file.
std::string fileBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// One entry of dpkg-deb's listing: its mode, owner and time as listed.
struct Entry {
    std::string mode;
    std::string owner;
    std::string time;
};

// Every entry of the package's data, by path, as dpkg-deb -c lists them.
std::map<std::string, Entry> listing(const fs::path& package)
{
    const ChildResult list = runChild({"dpkg-deb", "-c", package.string()});
    EXPECT_EQ(list.exitStatus, 0) << list.err;
    static const std::regex line(R"(^(\S+) (\S+)\s+\d+ (\S+ \S+) \./(.*)$)");
    std::map<std::string, Entry> entries;
    std::istringstream lines(list.out);
    for (std::string text; std::getline(lines, text);) {
        std::smatch match;
        if (std::regex_match(text, match, line))
            entries[match[4].str()] = {match[1].str(), match[2].str(), match[3].str()};
        else
            ADD_FAILURE() << "unread listing line: " << text;
    }
    return entries;
}

// One field of the package's control file.
std::string field(const fs::path& package, const std::string& name)
{
    const ChildResult result = runChild({"dpkg-deb", "-f", package.string(), name});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    std::string value = result.out;
    while (!value.empty() && value.back() == '\n')
        value.pop_back();
    return value;
}

class DebianPackage : public ::testing::Test {
protected:
    // The package made once for the whole suite, in a scratch folder of its own.
    static void SetUpTestSuite()
    {
        scratch = fs::temp_directory_path() / ("tesmorel-package-" + std::to_string(getpid()));
        fs::remove_all(scratch);
        package = makePackage(scratch / "first");
    }
    static void TearDownTestSuite() { fs::remove_all(scratch); }

    // Runs cpack on the build tree with its output in folder; the package's path, or an empty one.
    static fs::path makePackage(const fs::path& folder)
    {
        const ChildResult made = runChild({CPACK_PROGRAM, "--config", (BUILD_DIRECTORY / "CPackConfig.cmake").string(),
                                           "-B", folder.string()},
                                          {{"SOURCE_DATE_EPOCH", SOURCE_DATE}}, 280);
        EXPECT_EQ(made.exitStatus, 0) << made.out << made.err;
        const fs::path madePath = folder / ("tesmorel_" + VERSION + "_amd64.deb");
        EXPECT_TRUE(fs::is_regular_file(madePath)) << made.out;
        return fs::is_regular_file(madePath) ? madePath : fs::path();
    }

    static inline fs::path scratch;
    static inline fs::path package;
};

// Under /usr only, owned by root, with the source date: the three programs, the gallery's pairs
// and the default textures in the data folder, the pre-commit hook, and both manual pages.
TEST_F(DebianPackage, HoldsTheProgramsTheDataAndTheManualPages)
{
    ASSERT_FALSE(package.empty());
    const std::map<std::string, Entry> entries = listing(package);
    std::set<std::string> wanted = {"usr/share/man/man1/tesmorel.1", "usr/share/man/man1/tesmorel-render.1"};
    std::set<std::string> runnable = {"usr/share/tesmorel/hooks/pre-commit"};
    for (const char* program : PROGRAMS)
        runnable.insert(std::string("usr/bin/") + program);
    for (const GalleryPair& pair : readGalleryPairs()) {
        wanted.insert("usr/share/tesmorel/shaders/" + pair.name + ".vs");
        wanted.insert("usr/share/tesmorel/shaders/" + pair.name + ".fs");
    }
    for (const char* texture : DEFAULT_TEXTURES)
        wanted.insert(std::string("usr/share/tesmorel/textures/") + texture);

    std::set<std::string> files;
    for (const auto& [path, entry] : entries) {
        EXPECT_EQ(path.rfind("usr/", 0), 0u) << path;
        EXPECT_EQ(entry.owner, "root/root") << path;
        EXPECT_EQ(entry.time, SOURCE_DATE_LISTED) << path;
        if (entry.mode[0] != '-')
            continue;
        files.insert(path);
        EXPECT_EQ(entry.mode, runnable.count(path) > 0 ? "-rwxr-xr-x" : "-rw-r--r--") << path;
    }
    std::set<std::string> all = wanted;
    all.insert(runnable.begin(), runnable.end());
    EXPECT_EQ(files, all);
}

// The package's fields: its name, version and architecture, ffmpeg recommended for videos, and a
// dependency for each library the programs link, as dpkg-shlibdeps finds them.
TEST_F(DebianPackage, NamesWhatItNeeds)
{
    ASSERT_FALSE(package.empty());
    EXPECT_EQ(field(package, "Package"), "tesmorel");
    EXPECT_EQ(field(package, "Version"), VERSION);
    EXPECT_EQ(field(package, "Architecture"), "amd64");
    EXPECT_EQ(field(package, "Recommends"), "ffmpeg");
    EXPECT_FALSE(field(package, "Maintainer").empty());
    EXPECT_EQ(field(package, "Description").rfind("live viewer and headless renderer for GLSL shader pairs\n ", 0), 0u);

    const std::string depends = field(package, "Depends");
    // Each linked library's package, by the start of its name in Debian.
    const char* const libraries[] = {"libc6", "libstdc\\+\\+6", "libgl1", "libglu1", "libglut", "libglew",
                                     "libassimp", "libdevil"};
    for (const char* library : libraries)
        EXPECT_TRUE(std::regex_search(depends, std::regex(std::string("(^|, )") + library))) << library << " in " << depends;
    EXPECT_EQ(depends.find("ffmpeg"), std::string::npos) << depends;
}

// Made a second time from the same tree, later, the package is the same file byte for byte: no
// time of the making and no path of the build gets into it.
TEST_F(DebianPackage, MadeTwiceIsTheSameFile)
{
    ASSERT_FALSE(package.empty());
    const fs::path second = makePackage(scratch / "second");
    ASSERT_FALSE(second.empty());
    const std::string firstBytes = fileBytes(package);
    EXPECT_FALSE(firstBytes.empty());
    if (firstBytes != fileBytes(second)) {
        const std::map<std::string, Entry> before = listing(package);
        const std::map<std::string, Entry> after = listing(second);
        EXPECT_EQ(before.size(), after.size());
        for (const auto& [path, entry] : before) {
            const auto other = after.find(path);
            EXPECT_TRUE(other != after.end() && other->second.time == entry.time && other->second.mode == entry.mode)
                << path;
        }
        ADD_FAILURE() << "the two packages differ";
    }
}

// Extracted into a scratch root and run from an unrelated folder, the renderer finds its data
// folder and its decoder helper from its own place: its help, and a cube-mapped picture. The
// programs are stripped, so that no path of the build machine ships.
TEST_F(DebianPackage, ProgramsRunFromAnExtractedCopy)
{
    ASSERT_FALSE(package.empty());
    const fs::path root = scratch / "root";
    const ChildResult extract = runChild({"dpkg-deb", "-x", package.string(), root.string()});
    ASSERT_EQ(extract.exitStatus, 0) << extract.err;
    const fs::path render = root / "usr/bin/tesmorel-render";
    for (const char* program : PROGRAMS) {
        const ChildResult type = runChild({"file", "-b", (root / "usr/bin" / program).string()});
        EXPECT_NE(type.out.find(", stripped"), std::string::npos) << program << ": " << type.out;
    }

    const fs::path elsewhere = scratch / "elsewhere";
    fs::create_directories(elsewhere);
    const fs::path previous = fs::current_path();
    fs::current_path(elsewhere);
    const ChildResult help = runChild({render.string(), "--help"});
    const ChildResult picture = runChild({render.string(), "reflect", "--object", "sphere", "--size", "160x120", "-o",
                                          "reflect.png"},
                                         {{"DISPLAY", privateDisplay()}});
    fs::current_path(previous);

    EXPECT_EQ(help.exitStatus, 0) << help.err;
    EXPECT_NE(help.out.find("--frame-range"), std::string::npos) << help.out;
    EXPECT_EQ(picture.exitStatus, 0) << picture.out << picture.err;
    EXPECT_EQ(picture.out.find("Could not"), std::string::npos) << picture.out;
    EXPECT_TRUE(showsSomething(readPicture((elsewhere / "reflect.png").string())));
}

} // namespace
