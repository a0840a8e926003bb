// --watch: the pair rebuilt once for every way an editor saves a file, never for a save that
// changes nothing, with the report F5 gives and the new picture after it.
#include "child_process.h"
#include "console_text.h"
#include "help_text.h"
#include "viewer_test.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace {
constexpr const char* FLAT_FRAGMENT = "shaders/flat.fs";
constexpr const char* FLAT_VERTEX = "shaders/flat.vs";
constexpr const char* WATCH = "--watch";

// How long the viewer is given to print a build it should not make: well past the quiet period of
// the metadata check and its poll interval.
constexpr auto SETTLE_TIME = std::chrono::milliseconds(1200);

// A pair that passes its colour from the vertex stage: its fragment stage does not link with the
// flat vertex stage, so a build of one new file without the other shows in the report.
const std::string TINTED_VERTEX =
    "varying vec3 tint;\nvoid main()\n{\n    tint = vec3(0.0, 1.0, 0.0);\n    gl_Position = ftransform();\n}\n";
const std::string TINTED_FRAGMENT = "varying vec3 tint;\nvoid main()\n{\n    gl_FragColor = vec4(tint, 1.0);\n}\n";

void pause(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Writes bytes to an open descriptor, all of them.
bool writeAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Truncates the file and writes the text in pieces, pausing between them with the file open.
bool writeInPlace(const std::string& path, const std::vector<std::string>& pieces, int pauseMs = 0)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    bool ok = true;
    for (std::size_t i = 0; i < pieces.size() && ok; ++i) {
        if (i > 0)
            pause(pauseMs);
        ok = writeAll(fd, pieces[i]);
    }
    return ::close(fd) == 0 && ok;
}

bool run(const std::vector<std::string>& command)
{
    return runChild(command).exitStatus == 0;
}

// The ways a save reaches the fragment file, and the saves that change nothing.
enum class Save {
    InPlace,
    InPiecesHeldOpen,
    AtomicRename,
    BackupRenameThenWrite,
    DeleteThenRecreate,
    DeleteForGood,
    Copy,
    SedInPlace,
    BothFiles,
    Touch,
    SameBytes,
    OtherFiles,
};

// Performs one save on the scratch directory's flat pair; the fragment stage becomes green where
// the save changes it.
bool performSave(Save style, const ScratchDir& dir)
{
    const std::string fs = dir.file(FLAT_FRAGMENT);
    const std::string green = flatFragmentShader(FLAT_GREEN);
    switch (style) {
    case Save::InPlace:
        return writeInPlace(fs, {green});
    case Save::InPiecesHeldOpen: {
        // The first piece alone does not compile; the pause is longer than the quiet period.
        const std::size_t cut = green.find("1.0");
        return writeInPlace(fs, {green.substr(0, cut), green.substr(cut)}, 400);
    }
    case Save::AtomicRename:
        return writeInPlace(dir.file("shaders/.flat.fs.tmp1234"), {green})
            && std::rename(dir.file("shaders/.flat.fs.tmp1234").c_str(), fs.c_str()) == 0;
    case Save::BackupRenameThenWrite:
        return std::rename(fs.c_str(), dir.file("shaders/flat.fs~").c_str()) == 0 && writeInPlace(fs, {green});
    case Save::DeleteThenRecreate:
        if (::unlink(fs.c_str()) != 0)
            return false;
        pause(250);
        return writeInPlace(fs, {green});
    case Save::DeleteForGood:
        return ::unlink(fs.c_str()) == 0;
    case Save::Copy:
        return writeInPlace(dir.file("green.fs"), {green}) && run({"cp", dir.file("green.fs"), fs});
    case Save::SedInPlace:
        return run({"sed", "-i", std::string("s/") + FLAT_RED + "/" + FLAT_GREEN + "/", fs});
    case Save::BothFiles:
        return writeInPlace(fs, {TINTED_FRAGMENT}) && writeInPlace(dir.file(FLAT_VERTEX), {TINTED_VERTEX});
    case Save::Touch:
        return run({"touch", fs, dir.file(FLAT_VERTEX)});
    case Save::SameBytes:
        return writeInPlace(fs, {flatFragmentShader(FLAT_RED)});
    case Save::OtherFiles:
        return writeInPlace(dir.file("shaders/other.fs"), {green}) && writeInPlace(dir.file("shaders/.flat.fs.swp"), {green})
            && writeInPlace(dir.file("shaders/flat.fs~"), {green}) && writeInPlace(dir.file("shaders/toon.fs"), {green});
    }
    return false;
}

// The lines printed from a given line on.
std::vector<std::string> linesFrom(const std::vector<std::string>& lines, std::size_t from)
{
    return std::vector<std::string>(lines.begin() + static_cast<long>(std::min(from, lines.size())), lines.end());
}

bool showsGreenObject(const Image& image)
{
    return findRegion(image, isFlatRed).count == 0 && findRegion(image, isFlatGreen).count > 0;
}

bool showsRedObject(const Image& image)
{
    return findRegion(image, isFlatGreen).count == 0 && findRegion(image, isFlatRed).count > 0;
}

// One save and what follows it: a single clean report and a green picture, or nothing printed
// and the red picture going on.
struct SaveCase {
    const char* name;
    Save style;
    bool builds;
};

void PrintTo(const SaveCase& c, std::ostream* out) { *out << c.name; }

class WatchSaveTest : public ViewerTest, public ::testing::WithParamInterface<SaveCase> {};

// After one save: exactly one clean report and the green object, or no line at all and the red one.
TEST_P(WatchSaveTest, BuildsOncePerSaveAndNeverForNoChange)
{
    ASSERT_NO_FATAL_FAILURE(startViewer({WATCH, FLAT_SHADER}));
    ASSERT_TRUE(waitForOutputLines(HELP_LINE_COUNT + CLEAN_REPORT.size()));
    // Past the watch's start and its first look at the files.
    std::this_thread::sleep_for(SETTLE_TIME);
    const std::size_t before = viewer_->outputLines().size();

    ASSERT_TRUE(performSave(GetParam().style, scratch_));
    if (GetParam().builds) {
        ASSERT_TRUE(waitForOutputLines(before + CLEAN_REPORT.size())) << viewer_->standardOutput();
        ASSERT_TRUE(waitForPicture(showsGreenObject)) << "the object did not turn green";
        keepShot(lastShot_, "after");
    }
    std::this_thread::sleep_for(SETTLE_TIME);
    const std::vector<std::string> printed = linesFrom(viewer_->outputLines(), before);
    if (GetParam().builds) {
        EXPECT_EQ(printed, CLEAN_REPORT);
    } else {
        EXPECT_EQ(printed, std::vector<std::string>{});
        EXPECT_TRUE(showsRedObject(shot())) << "the picture changed without a build";
    }
    EXPECT_TRUE(viewer_->running()) << viewer_->exitDescription();
}

INSTANTIATE_TEST_SUITE_P(
    Styles, WatchSaveTest,
    ::testing::Values(SaveCase{"InPlace", Save::InPlace, true},
                      SaveCase{"InPiecesHeldOpen", Save::InPiecesHeldOpen, true},
                      SaveCase{"AtomicRename", Save::AtomicRename, true},
                      SaveCase{"BackupRenameThenWrite", Save::BackupRenameThenWrite, true},
                      SaveCase{"DeleteThenRecreate", Save::DeleteThenRecreate, true},
                      SaveCase{"DeleteForGood", Save::DeleteForGood, false},
                      SaveCase{"Copy", Save::Copy, true},
                      SaveCase{"SedInPlace", Save::SedInPlace, true},
                      SaveCase{"BothFiles", Save::BothFiles, true},
                      SaveCase{"Touch", Save::Touch, false},
                      SaveCase{"SameBytes", Save::SameBytes, false},
                      SaveCase{"OtherFiles", Save::OtherFiles, false}),
    [](const ::testing::TestParamInfo<SaveCase>& named) { return std::string(named.param.name); });

using WatchTest = ViewerTest;

// A pair missing at start: the first report says so (followed, under --watch, by the same in gcc
// form), a save of one file builds nothing, and the save that completes the pair builds it.
TEST_F(WatchTest, BuildsAPairOnceBothFilesExist)
{
    ASSERT_NO_FATAL_FAILURE(launchViewer({WATCH, "later"}));
    const std::vector<std::string> first = {REPORT_HEADER, "Could not open shaders/later.fs for reading",
                                            "shaders/later.fs: error: could not open the file for reading"};
    ASSERT_TRUE(waitForOutputLines(HELP_LINE_COUNT + first.size())) << viewer_->standardOutput();
    std::this_thread::sleep_for(SETTLE_TIME);
    EXPECT_EQ(linesFrom(viewer_->outputLines(), HELP_LINE_COUNT), first);

    ASSERT_TRUE(scratch_.write("shaders/later.fs", flatFragmentShader(FLAT_GREEN)));
    std::this_thread::sleep_for(SETTLE_TIME);
    EXPECT_EQ(linesFrom(viewer_->outputLines(), HELP_LINE_COUNT), first) << "a build with one file of the pair";

    ASSERT_TRUE(scratch_.write("shaders/later.vs", flatVertexShader()));
    ASSERT_TRUE(waitForOutputLines(HELP_LINE_COUNT + first.size() + CLEAN_REPORT.size()))
        << viewer_->standardOutput();
    ASSERT_TRUE(waitForPicture(showsGreenObject));
    keepShot(lastShot_, "built");
    std::this_thread::sleep_for(SETTLE_TIME);
    std::vector<std::string> expected = first;
    expected.insert(expected.end(), CLEAN_REPORT.begin(), CLEAN_REPORT.end());
    EXPECT_EQ(linesFrom(viewer_->outputLines(), HELP_LINE_COUNT), expected);
}

// A file replaced by a directory is said once and not built; the file put back is built.
TEST_F(WatchTest, SaysWhenAFileBecomesADirectory)
{
    ASSERT_NO_FATAL_FAILURE(startViewer({WATCH, FLAT_SHADER}));
    ASSERT_TRUE(waitForOutputLines(HELP_LINE_COUNT + CLEAN_REPORT.size()));
    std::this_thread::sleep_for(SETTLE_TIME);
    const std::size_t before = viewer_->outputLines().size();

    ASSERT_TRUE(scratch_.remove(FLAT_FRAGMENT));
    ASSERT_EQ(::mkdir(scratch_.file(FLAT_FRAGMENT).c_str(), 0755), 0);
    const std::vector<std::string> said = {"Watch: shaders/flat.fs is not a regular file; waiting for one"};
    ASSERT_TRUE(waitForOutputLines(before + 1)) << viewer_->standardOutput();
    std::this_thread::sleep_for(SETTLE_TIME);
    EXPECT_EQ(linesFrom(viewer_->outputLines(), before), said);
    EXPECT_TRUE(showsRedObject(shot()));

    ASSERT_EQ(::rmdir(scratch_.file(FLAT_FRAGMENT).c_str()), 0);
    ASSERT_TRUE(scratch_.write(FLAT_FRAGMENT, flatFragmentShader(FLAT_GREEN)));
    ASSERT_TRUE(waitForPicture(showsGreenObject));
    std::this_thread::sleep_for(SETTLE_TIME);
    std::vector<std::string> expected = said;
    expected.insert(expected.end(), CLEAN_REPORT.begin(), CLEAN_REPORT.end());
    EXPECT_EQ(linesFrom(viewer_->outputLines(), before), expected);
}

// F5 still builds with --watch, even when nothing changed; without --watch a save builds nothing.
TEST_F(WatchTest, F5StillBuildsAndASaveAloneDoesNotWithoutTheOption)
{
    ASSERT_NO_FATAL_FAILURE(startViewer({FLAT_SHADER}));
    ASSERT_TRUE(waitForOutputLines(HELP_LINE_COUNT + CLEAN_REPORT.size()));
    ASSERT_TRUE(scratch_.write(FLAT_FRAGMENT, flatFragmentShader(FLAT_GREEN)));
    std::this_thread::sleep_for(SETTLE_TIME);
    EXPECT_EQ(linesFrom(viewer_->outputLines(), HELP_LINE_COUNT), CLEAN_REPORT);
    EXPECT_TRUE(showsRedObject(shot()));
    viewer_.reset();

    // The same file, green since the save above, is built at start; F5 builds it again.
    ASSERT_NO_FATAL_FAILURE(startViewer({WATCH, FLAT_SHADER}));
    ASSERT_TRUE(waitForOutputLines(HELP_LINE_COUNT + CLEAN_REPORT.size()));
    std::this_thread::sleep_for(SETTLE_TIME);
    ASSERT_NO_FATAL_FAILURE(pressKeys({"F5"}));
    std::vector<std::string> twice = CLEAN_REPORT;
    twice.insert(twice.end(), CLEAN_REPORT.begin(), CLEAN_REPORT.end());
    ASSERT_TRUE(waitForOutputLines(HELP_LINE_COUNT + twice.size())) << viewer_->standardOutput();
    std::this_thread::sleep_for(SETTLE_TIME);
    EXPECT_EQ(linesFrom(viewer_->outputLines(), HELP_LINE_COUNT), twice);
}
// A folder without read permission gives no change events: the viewer says so once and finds the
// save through the files' metadata. Root reads any folder, so as root the viewer runs as nobody.
TEST_F(WatchTest, FindsSavesInAnUnreadableFolderByMetadata)
{
    namespace fs = std::filesystem;
    fs::permissions(scratch_.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(scratch_.file("shaders"), fs::perms::owner_write | fs::perms::owner_exec
                                                  | fs::perms::group_exec | fs::perms::others_exec);
    std::vector<std::string> arguments = {WATCH, FLAT_SHADER};
    std::string invocation = TESMOREL_EXECUTABLE;
    if (::geteuid() == 0) {
        // nobody runs copies of the viewer and its decoder helper from the scratch folder: the
        // build folder may be closed to other users.
        const fs::path programs = scratch_.file("programs");
        fs::create_directory(programs);
        const fs::path built = fs::path(TESMOREL_EXECUTABLE).parent_path();
        for (const char* program : {"tesmorel", "tesmorel-decode"})
            fs::copy_file(built / program, programs / program);
        fs::permissions(programs, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        arguments.insert(arguments.begin(), {"--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                             (programs / "tesmorel").string()});
        invocation = "/usr/bin/setpriv";
    }
    ASSERT_NO_FATAL_FAILURE(startViewer(arguments, invocation));
    const std::vector<std::string> said = {"Watch: no change events from shaders (Permission denied); checking its "
                                           "files every 100 ms"};
    std::vector<std::string> expected = CLEAN_REPORT;
    expected.insert(expected.end(), said.begin(), said.end());
    ASSERT_TRUE(waitForOutputLines(HELP_LINE_COUNT + expected.size())) << viewer_->standardOutput();
    std::this_thread::sleep_for(SETTLE_TIME);
    EXPECT_EQ(linesFrom(viewer_->outputLines(), HELP_LINE_COUNT), expected);

    ASSERT_TRUE(writeInPlace(scratch_.file(FLAT_FRAGMENT), {flatFragmentShader(FLAT_GREEN)}));
    ASSERT_TRUE(waitForPicture(showsGreenObject)) << viewer_->standardOutput();
    keepShot(lastShot_, "after");
    std::this_thread::sleep_for(SETTLE_TIME);
    expected.insert(expected.end(), CLEAN_REPORT.begin(), CLEAN_REPORT.end());
    EXPECT_EQ(linesFrom(viewer_->outputLines(), HELP_LINE_COUNT), expected);
    fs::permissions(scratch_.file("shaders"), fs::perms::owner_all);
}

// A fragment stage that takes its colour from an included file.
std::string includedTint(const std::string& rgb, const std::string& factor = "")
{
    return "// The colour of the object.\nvec3 tint()\n{\n    return vec3(" + rgb + ")" + factor + ";\n}\n";
}

// The lines that start with the text.
std::vector<std::string> linesStartingWith(const std::vector<std::string>& lines, const std::string& start)
{
    std::vector<std::string> found;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(found),
                 [&](const std::string& line) { return line.starts_with(start); });
    return found;
}

// Included files are watched as the pair's own: a save of one rebuilds, its errors are reported at
// its own lines and then repeated in gcc form; an include added from another folder is watched too.
TEST_F(WatchTest, RebuildsWhenAnIncludedFileIsSaved)
{
    namespace fs = std::filesystem;
    fs::create_directories(scratch_.file("shaders/lib"));
    fs::create_directories(scratch_.file("extra"));
    ASSERT_TRUE(scratch_.write("shaders/lib/tint.glsl", includedTint(FLAT_RED)));
    ASSERT_TRUE(scratch_.write(FLAT_FRAGMENT, "#include \"lib/tint.glsl\"\n\nvoid main()\n{\n"
                                              "    gl_FragColor = vec4(tint(), 1.0);\n}\n"));
    ASSERT_NO_FATAL_FAILURE(startViewer({WATCH, FLAT_SHADER}));
    ASSERT_TRUE(waitForOutputLines(HELP_LINE_COUNT + CLEAN_REPORT.size()));
    ASSERT_TRUE(waitForPicture(showsRedObject)) << viewer_->standardOutput();
    std::this_thread::sleep_for(SETTLE_TIME);
    std::size_t before = viewer_->outputLines().size();

    // An error at line 4 of the included file: the report names it, and the gcc lines follow.
    ASSERT_TRUE(writeInPlace(scratch_.file("shaders/lib/tint.glsl"), {includedTint(FLAT_GREEN, " * brightness")}));
    ASSERT_TRUE(waitForOutput([&](const std::vector<std::string>& lines) {
        return !linesStartingWith(linesFrom(lines, before), "shaders/flat: error: ").empty();
    })) << viewer_->standardOutput();
    std::this_thread::sleep_for(SETTLE_TIME);
    const std::vector<std::string> failed = linesFrom(viewer_->outputLines(), before);
    ASSERT_GE(failed.size(), 3u) << joinLines(failed);
    EXPECT_EQ(failed[0], REPORT_HEADER);
    EXPECT_EQ(failed[1], "Compile log for fragment shader : ");
    const std::vector<std::string> located = linesStartingWith(failed, "shaders/lib/tint.glsl:4:");
    ASSERT_FALSE(located.empty()) << joinLines(failed);
    EXPECT_EQ(failed[2], located[0]);
    EXPECT_NE(located[0].find(": error: "), std::string::npos) << located[0];
    // Each located line of the report once more below it, then the failed link.
    const std::size_t reported = located.size() / 2;
    EXPECT_EQ(located.size(), 2 * reported) << joinLines(failed);
    EXPECT_EQ(std::vector<std::string>(failed.end() - static_cast<long>(reported) - 1, failed.end() - 1),
              std::vector<std::string>(located.begin(), located.begin() + static_cast<long>(reported)));
    EXPECT_TRUE(failed.back().starts_with("shaders/flat: error: ")) << failed.back();

    // Mended: a clean report, and nothing after it.
    before = viewer_->outputLines().size();
    ASSERT_TRUE(writeInPlace(scratch_.file("shaders/lib/tint.glsl"), {includedTint(FLAT_GREEN)}));
    ASSERT_TRUE(waitForPicture(showsGreenObject)) << viewer_->standardOutput();
    std::this_thread::sleep_for(SETTLE_TIME);
    EXPECT_EQ(linesFrom(viewer_->outputLines(), before), CLEAN_REPORT);

    // A second include, in a folder outside shaders/, added by a save; then that file saved.
    before = viewer_->outputLines().size();
    ASSERT_TRUE(scratch_.write("extra/shade.glsl", "vec3 shade(vec3 c)\n{\n    return c;\n}\n"));
    ASSERT_TRUE(scratch_.write(FLAT_FRAGMENT, "#include \"lib/tint.glsl\"\n#include \"../extra/shade.glsl\"\n"
                                              "\nvoid main()\n{\n    gl_FragColor = vec4(shade(tint()), 1.0);\n}\n"));
    ASSERT_TRUE(waitForOutputLines(before + CLEAN_REPORT.size())) << viewer_->standardOutput();
    std::this_thread::sleep_for(SETTLE_TIME);
    before = viewer_->outputLines().size();
    ASSERT_TRUE(writeInPlace(scratch_.file("extra/shade.glsl"), {"vec3 shade(vec3 c)\n{\n    return c.grb;\n}\n"}));
    ASSERT_TRUE(waitForPicture(showsRedObject)) << viewer_->standardOutput();
    std::this_thread::sleep_for(SETTLE_TIME);
    EXPECT_EQ(linesFrom(viewer_->outputLines(), before), CLEAN_REPORT);
}

// A file an #include looked for and did not find is watched where it was looked for: made in the
// -I folder it is built; made later beside the including file, which is looked at first, it is
// built in place of the first.
TEST_F(WatchTest, BuildsWhenAMissingIncludedFileIsMade)
{
    std::filesystem::create_directories(scratch_.file("extra"));
    ASSERT_TRUE(scratch_.write(FLAT_FRAGMENT, "#include \"tint.glsl\"\n\nvoid main()\n{\n"
                                              "    gl_FragColor = vec4(tint(), 1.0);\n}\n"));
    ASSERT_NO_FATAL_FAILURE(launchViewer({WATCH, "-I", "extra", FLAT_SHADER}));
    const std::string missing = "shaders/flat.fs:1: error: cannot open included file \"tint.glsl\" (No such file or directory)";
    ASSERT_TRUE(waitForOutput([&](const std::vector<std::string>& lines) {
        return std::find(lines.begin(), lines.end(), missing) != lines.end();
    })) << viewer_->standardOutput();
    std::this_thread::sleep_for(SETTLE_TIME);

    std::size_t before = viewer_->outputLines().size();
    ASSERT_TRUE(scratch_.write("extra/tint.glsl", includedTint(FLAT_RED)));
    ASSERT_TRUE(waitForPicture(showsRedObject)) << viewer_->standardOutput();
    std::this_thread::sleep_for(SETTLE_TIME);
    EXPECT_EQ(linesFrom(viewer_->outputLines(), before), CLEAN_REPORT);

    before = viewer_->outputLines().size();
    ASSERT_TRUE(scratch_.write("shaders/tint.glsl", includedTint(FLAT_GREEN)));
    ASSERT_TRUE(waitForPicture(showsGreenObject)) << viewer_->standardOutput();
    std::this_thread::sleep_for(SETTLE_TIME);
    EXPECT_EQ(linesFrom(viewer_->outputLines(), before), CLEAN_REPORT);
}
} // namespace

namespace {
// 200 in-place saves 10 ms apart, each a whole shader that builds, the last one green: whatever
// the watch builds of the burst builds cleanly (a read torn by the next save's truncation would
// not), and the last save is built last.
TEST_F(WatchTest, BuildsOnlyWhatWasSavedInABurstOfSaves)
{
    ASSERT_NO_FATAL_FAILURE(startViewer({WATCH, FLAT_SHADER}));
    ASSERT_TRUE(waitForOutputLines(HELP_LINE_COUNT + CLEAN_REPORT.size()));
    std::this_thread::sleep_for(SETTLE_TIME);
    const std::size_t before = viewer_->outputLines().size();

    constexpr int SAVES = 200;
    for (int i = 0; i < SAVES; ++i) {
        const std::string colour = i + 1 == SAVES ? FLAT_GREEN : FLAT_RED;
        const std::string text = flatFragmentShader(colour) + "// save " + std::to_string(i) + "\n";
        ASSERT_TRUE(writeInPlace(scratch_.file(FLAT_FRAGMENT), {text}));
        pause(10);
    }
    ASSERT_TRUE(waitForPicture(showsGreenObject)) << viewer_->standardOutput();
    std::this_thread::sleep_for(SETTLE_TIME);

    const std::vector<std::string> printed = linesFrom(viewer_->outputLines(), before);
    ASSERT_FALSE(printed.empty());
    ASSERT_EQ(printed.size() % CLEAN_REPORT.size(), 0u) << joinLines(printed);
    for (std::size_t at = 0; at < printed.size(); at += CLEAN_REPORT.size()) {
        const std::vector<std::string> report(printed.begin() + static_cast<long>(at),
                                              printed.begin() + static_cast<long>(at + CLEAN_REPORT.size()));
        EXPECT_EQ(report, CLEAN_REPORT) << "a build of bytes that were never saved, at line " << at;
    }
    EXPECT_TRUE(showsGreenObject(shot())) << "the last save is not the last built";
}
} // namespace
