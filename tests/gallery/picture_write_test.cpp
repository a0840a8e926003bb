// tesmorel-render writing its picture: whole or not at all, with the system's reason when the write
// fails, an old picture kept until the new one is whole, and links written through.
#include "gallery_support.h"
#include "rgb_picture.h"
#include "x_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

namespace {
namespace fs = std::filesystem;

// A folder of the test's own for pictures, removed with everything in it.
struct PictureFolder {
    fs::path path;
    PictureFolder()
    {
        char pattern[] = "/tmp/tesmorel-picture-write-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~PictureFolder() { fs::remove_all(path); }
    // The names in the folder, hidden ones included.
    std::vector<std::string> names() const
    {
        std::vector<std::string> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(path))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }
};

// Writes a small text file, standing for an earlier picture.
void writeText(const fs::path& path, const std::string& text)
{
    std::ofstream(path) << text;
}

// Renders the phong pair into the output path, the renderer started by sh so that a file-size
// limit (in 512-byte blocks; 0: none) can be set for it alone.
ChildResult renderTo(const std::string& output, int fileSizeBlocks = 0)
{
    const std::string limit = fileSizeBlocks > 0 ? "trap '' XFSZ; ulimit -f " + std::to_string(fileSizeBlocks) + "; " : "";
    return runChild({"sh", "-c", limit + "exec \"$0\" \"$@\"", RENDER_PROGRAM, "phong", "-o", output},
                    {{"DISPLAY", privateDisplay()}});
}

// A disk that fills up in the middle of the picture (a file-size limit far below the PNG's size):
// exit status 1 with the system's reason, the earlier picture untouched and no temporary file left.
TEST(PictureWrite, FullDiskKeepsTheEarlierPictureAndLeavesNoPart)
{
    PictureFolder folder;
    const fs::path picture = folder.path / "out.png";
    writeText(picture, "earlier picture");

    const ChildResult result = renderTo(picture, 8);

    EXPECT_EQ(result.exitStatus, 1) << result.out << result.err;
    EXPECT_EQ(result.err, "tesmorel-render: cannot write " + picture.string() + ": File too large\n");
    EXPECT_EQ(result.out.find("Wrote"), std::string::npos) << result.out;
    EXPECT_EQ(readTextFile(picture), "earlier picture");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"out.png"});
}

// Outputs that are not regular files in a folder: the device that is always full, a folder, a
// path through a missing folder. Each is an error with the system's words for it.
TEST(PictureWrite, FailedWritesGiveTheSystemsReason)
{
    struct Case {
        std::string output;
        std::string reason;
    };
    PictureFolder folder;
    const Case cases[] = {
        {"/dev/full", "No space left on device"},
        {folder.path.string(), "Is a directory"},
        {(folder.path / "missing" / "out.png").string(), "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        const ChildResult result = renderTo(c.output);
        EXPECT_EQ(result.exitStatus, 1) << result.out << result.err;
        EXPECT_EQ(result.err, "tesmorel-render: cannot write " + c.output + ": " + c.reason + "\n");
    }
    EXPECT_TRUE(folder.names().empty());
}

// A successful write replaces an earlier file whole, keeping its permissions, through a symbolic
// link (which stays a link, even when what it leads to is not there yet), and leaves nothing else
// in the folder; a new file gets the permissions of any new file, not a temporary file's 0600. A
// name near the longest a folder allows leaves no room for a temporary name built around it whole.
TEST(PictureWrite, ReplacesTheFileWholeAndWritesThroughLinks)
{
    PictureFolder folder;
    writeText(folder.path / "old.png", "earlier picture");
    fs::permissions(folder.path / "old.png", static_cast<fs::perms>(0640));
    const mode_t mask = umask(0);
    umask(mask);
    fs::create_symlink("old.png", folder.path / "to-old.png");
    fs::create_symlink("new.png", folder.path / "to-new.png");

    for (const char* name : {"to-old.png", "to-new.png"}) {
        SCOPED_TRACE(name);
        const ChildResult result = renderTo(folder.path / name);
        EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
        EXPECT_TRUE(fs::is_symlink(folder.path / name));
    }
    const struct {
        const char* name;
        mode_t mode;
    } pictures[] = {{"old.png", 0640}, {"new.png", 0666 & ~mask}};
    const std::string longName = std::string(250, 'x') + ".png";
    const ChildResult longResult = renderTo(folder.path / longName);
    EXPECT_EQ(longResult.exitStatus, 0) << longResult.err;
    for (const auto& [name, mode] : pictures) {
        SCOPED_TRACE(name);
        const Image picture = readPicture(folder.path / name);
        EXPECT_EQ(picture.width, 640);
        EXPECT_EQ(picture.height, 480);
        EXPECT_TRUE(showsSomething(picture));
        EXPECT_EQ(static_cast<mode_t>(fs::status(folder.path / name).permissions()), mode);
    }
    EXPECT_EQ(readPicture(folder.path / longName).width, 640);
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"new.png", "old.png", "to-new.png", "to-old.png", longName}));
}
} // namespace
