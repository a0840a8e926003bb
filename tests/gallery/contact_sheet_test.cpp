// The contact sheet docs/gallery.png, remade twice by its script: the same file both times, and
// the committed sheet pixel for pixel.
#include "gallery_support.h"
#include "rgb_picture.h"
#include "x_server.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {
const std::string SHEET_SCRIPT = std::string(TESMOREL_GALLERY_DIRECTORY) + "/make-contact-sheet";
const std::string COMMITTED_SHEET = std::string(TESMOREL_SOURCE_DIRECTORY) + "/docs/gallery.png";

// Makes a sheet at the path with the build's renderer, on this process's private display.
ChildResult makeSheet(const std::string& path)
{
    return runChild({SHEET_SCRIPT, RENDER_PROGRAM, path}, {{"DISPLAY", privateDisplay()}}, 120);
}

TEST(ContactSheet, EveryRunGivesTheCommittedSheet)
{
    const std::string first = scratchPicturePath("sheet-first");
    const std::string second = scratchPicturePath("sheet-second");
    for (const std::string& path : {first, second}) {
        const ChildResult result = makeSheet(path);
        ASSERT_EQ(result.exitStatus, 0) << result.out << result.err;
    }
    // The same bytes, so that a remade sheet shows no change to the version control either.
    EXPECT_EQ(readTextFile(first), readTextFile(second));

    const Image made = readPicture(first);
    const Image committed = readPicture(COMMITTED_SHEET);
    std::remove(first.c_str());
    std::remove(second.c_str());
    ASSERT_FALSE(made.empty());
    EXPECT_TRUE(samePicture(made, committed))
        << made.width << "x" << made.height << " against the committed " << committed.width << "x"
        << committed.height << "; after a gallery pair changed on purpose, remake the sheet with "
        << "cmake --build build --target gallery";
}
} // namespace
