// The first run of a fresh clone: script/run with and without a window to show and what it builds,
// the viewer's command line without a display, script/setup as a user who cannot install, a
// configuration without the test and benchmark libraries, and the include arrows between the
// source folders.
#include "child_process.h"
#include "rgb_picture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

const fs::path SOURCE = TESMOREL_SOURCE_DIRECTORY;

// A folder of the test's own, readable by every user, removed with everything in it.
struct ScratchFolder {
    fs::path path;
    ScratchFolder()
    {
        char pattern[] = "/tmp/tesmorel-first-run-XXXXXX";
        path = mkdtemp(pattern);
        chmod(path.c_str(), 0755);
    }
    ~ScratchFolder() { fs::remove_all(path); }
};

// Runs script/run as on a machine without a display, on the build's viewer, keeping the screenshot
// at the given path.
ChildResult runScript(const std::vector<std::string>& arguments, const fs::path& shot)
{
    std::vector<std::string> command = {"bash", (SOURCE / "script/run").string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return runChild(command, {{"DISPLAY", "", true},
                              {"TESMOREL_RUN_NO_BUILD", "1"},
                              {"TESMOREL_VIEWER", TESMOREL_VIEWER_PROGRAM},
                              {"TESMOREL_SHOT", shot.string()},
                              {"TESMOREL_SHOW_SECONDS", "1"}},
                    120);
}

// Without a display the script shows the default scene in its own Xvfb, saves the whole window
// and says so, and ends with the viewer's quit key.
TEST(ScriptRun, SavesTheWholeWindowAndSaysSo)
{
    ScratchFolder folder;
    const fs::path shot = folder.path / "tesmorel.png";
    const ChildResult result = runScript({}, shot);

    EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("Screenshot of the viewer: " + shot.string() + "\n"), std::string::npos) << result.out;
    const Image picture = readPicture(shot);
    EXPECT_EQ(picture.width, 640);
    EXPECT_EQ(picture.height, 480);
    EXPECT_TRUE(showsSomething(picture));
}

// A viewer that never shows a window (its display cannot be opened) makes the script fail with a
// reason, and no screenshot is claimed; one left by an earlier run is removed.
TEST(ScriptRun, FailsClearlyWhenNoWindowAppears)
{
    ScratchFolder folder;
    const fs::path shot = folder.path / "tesmorel.png";
    std::ofstream(shot) << "an earlier run's screenshot";
    const ChildResult result = runScript({"-display", ":4095"}, shot);

    EXPECT_EQ(result.exitStatus, 1) << result.out << result.err;
    EXPECT_EQ(result.out.find("Screenshot"), std::string::npos) << result.out;
    EXPECT_NE(result.err.find("script/run: the viewer ended (exit status 1) before any window appeared; "
                              "no screenshot saved\n"),
              std::string::npos)
        << result.err;
    EXPECT_FALSE(fs::exists(shot));
}

// script/run builds what it runs, the two programs and the decoder helper, and not the tests or
// the benchmark: seen through a cmake on the PATH that notes its arguments, with a display set so
// that the script hands over to the viewer (here a program that ends at once).
TEST(ScriptRun, BuildsOnlyThePrograms)
{
    ScratchFolder folder;
    const fs::path log = folder.path / "cmake.log";
    const fs::path cmake = folder.path / "cmake";
    std::ofstream(cmake) << "#!/bin/sh\necho \"$*\" >>" << log.string() << "\n";
    chmod(cmake.c_str(), 0755);
    const ChildResult result = runChild({"bash", (SOURCE / "script/run").string()},
                                        {{"PATH", folder.path.string() + ":" + std::getenv("PATH")},
                                         {"DISPLAY", ":99"},
                                         {"TESMOREL_VIEWER", "true"}});
    ASSERT_EQ(result.exitStatus, 0) << result.out << result.err;

    std::ifstream calls(log);
    std::string configure, build, extra;
    std::getline(calls, configure);
    std::getline(calls, build);
    EXPECT_EQ(configure.rfind("-S " + SOURCE.string() + " -B " + (SOURCE / "build").string(), 0), 0u) << configure;
    const std::string expected = "--build " + (SOURCE / "build").string() + " -j[0-9]+ --target tesmorel tesmorel-render tesmorel-decode";
    EXPECT_TRUE(std::regex_match(build, std::regex(expected))) << build;
    EXPECT_FALSE(std::getline(calls, extra)) << extra;
}

// A newcomer's first commands need no display: --help and -h print the usage with the viewer's
// options and exit 0, and a mistyped option is refused with the option meant, exit 2, before
// GLUT (which would end with 1 for want of a display) or the image decoder starts.
TEST(ViewerCommandLine, AnswersWithoutOpeningAWindow)
{
    const EnvironmentChange noDisplay{"DISPLAY", "", true};
    for (const char* help : {"--help", "-h"}) {
        const ChildResult usage = runChild({TESMOREL_VIEWER_PROGRAM, "phong", help}, {noDisplay});
        EXPECT_EQ(usage.exitStatus, 0) << help << usage.err;
        EXPECT_EQ(usage.out.rfind(std::string("Usage: ") + TESMOREL_VIEWER_PROGRAM + " ", 0), 0u) << usage.out;
        EXPECT_NE(usage.out.find("\n  --watch "), std::string::npos) << usage.out;
        EXPECT_EQ(usage.err, "");
    }

    const ChildResult typo = runChild({TESMOREL_VIEWER_PROGRAM, "--watc", "x"}, {noDisplay});
    EXPECT_EQ(typo.exitStatus, 2);
    EXPECT_EQ(typo.out, "");
    EXPECT_EQ(typo.err, "tesmorel: unknown option --watc (did you mean --watch?)\n");
}

// The setup's package check run by a user who is not root (nobody, when the test runs as root),
// with the package list and the commands the PATH holds given. The user reads a copy of the setup
// in the folder, since the checkout itself may be closed to other users.
ChildResult checkPackagesAsUser(const std::string& extraPackage, const ScratchFolder& folder, const fs::path& path)
{
    const fs::path setup = folder.path / "setup";
    fs::copy_file(SOURCE / "script/setup", setup, fs::copy_options::overwrite_existing);
    chmod(setup.c_str(), 0644);
    const std::string script = "source " + setup.string()
        + (extraPackage.empty() ? "" : "; TESMOREL_PACKAGES+=(" + extraPackage + ")") + "; tesmorel_install_packages";
    std::vector<std::string> command = {"/bin/bash", "-c", script};
    if (getuid() == 0)
        command.insert(command.begin(), {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"});
    return runChild(command, {{"PATH", path.string()}});
}

// A user who cannot install is told the missing packages and the exact command to run: through
// sudo where there is one, through su otherwise. With nothing missing the check is silent.
TEST(ScriptSetup, NonRootUserIsToldExactlyWhatToInstall)
{
    ScratchFolder folder;
    const fs::path bin = folder.path / "bin";
    fs::create_directory(bin);
    chmod(bin.c_str(), 0755);
    for (const char* tool : {"dirname", "dpkg-query", "grep", "id", "setpriv"})
        fs::create_symlink(fs::path("/usr/bin") / tool, bin / tool);

    const ChildResult complete = checkPackagesAsUser("", folder, bin);
    EXPECT_EQ(complete.exitStatus, 0) << complete.err;
    EXPECT_EQ(complete.out + complete.err, "");

    const std::string missing = "tesmorel-no-such-package";
    const ChildResult withoutSudo = checkPackagesAsUser(missing, folder, bin);
    EXPECT_EQ(withoutSudo.exitStatus, 1);
    EXPECT_EQ(withoutSudo.out, "");
    EXPECT_EQ(withoutSudo.err, "Missing Debian packages: " + missing
                                   + "\nThere is no sudo here: install them as root, for example with:\n"
                                     "  su -c 'apt-get update && apt-get install -y " + missing + "'\n");

    // Only whether a sudo command exists matters; it is never run.
    std::ofstream(bin / "sudo") << "#!/bin/sh\nexit 99\n";
    chmod((bin / "sudo").c_str(), 0755);
    const ChildResult withSudo = checkPackagesAsUser(missing, folder, bin);
    EXPECT_EQ(withSudo.exitStatus, 1);
    EXPECT_EQ(withSudo.err, "Missing Debian packages: " + missing + "\nInstall them with:\n"
                                "  sudo apt-get update && sudo apt-get install -y " + missing + "\n");
}

// With GoogleTest and Google Benchmark taken out of the search, the project still configures,
// says what it skips, and keeps both programs while dropping the test and benchmark targets.
TEST(Configure, WorksWithoutTheTestAndBenchmarkLibraries)
{
    ScratchFolder folder;
    const ChildResult configured = runChild({TESMOREL_CMAKE_COMMAND, "-S", SOURCE.string(), "-B", folder.path.string(),
                                             "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON",
                                             "-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON"},
                                            {}, 170);
    ASSERT_EQ(configured.exitStatus, 0) << configured.out << configured.err;
    EXPECT_NE(configured.err.find("GoogleTest was not found"), std::string::npos) << configured.err;
    EXPECT_NE(configured.err.find("Google Benchmark was not found"), std::string::npos) << configured.err;

    const ChildResult targets = runChild({TESMOREL_CMAKE_COMMAND, "--build", folder.path.string(), "--target", "help"});
    ASSERT_EQ(targets.exitStatus, 0) << targets.err;
    for (const char* kept : {"... tesmorel\n", "... tesmorel-render\n", "... tesmorel_core\n"})
        EXPECT_NE(targets.out.find(kept), std::string::npos) << kept;
    for (const char* dropped : {"logic_tests", "gallery_tests", "first_run_tests", "tesmorel_bench"})
        EXPECT_EQ(targets.out.find(dropped), std::string::npos) << dropped;
}

// The source folders that each folder's files include, from #include "folder/..." lines; a file
// directly in src/ counts as the folder "main".
std::map<std::string, std::set<std::string>> includeArrows()
{
    const std::regex include(R"(^\s*#\s*include\s*"([A-Za-z0-9_]+)/)");
    std::map<std::string, std::set<std::string>> arrows;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(SOURCE / "src")) {
        if (!entry.is_regular_file())
            continue;
        const fs::path relative = fs::relative(entry.path(), SOURCE / "src");
        const std::string from = relative.has_parent_path() ? relative.begin()->string() : "main";
        std::ifstream file(entry.path());
        std::smatch match;
        for (std::string line; std::getline(file, line);) {
            if (std::regex_search(line, match, include) && match[1] != from)
                arrows[from].insert(match[1]);
        }
    }
    return arrows;
}

// Follows the arrows depth first; true, with the path in cycle, when one leads back to a folder on
// the current path.
bool findCycle(const std::map<std::string, std::set<std::string>>& arrows, const std::string& folder,
               std::vector<std::string>& path, std::set<std::string>& done, std::string& cycle)
{
    const auto onPath = std::find(path.begin(), path.end(), folder);
    if (onPath != path.end()) {
        for (auto step = onPath; step != path.end(); ++step)
            cycle += *step + " -> ";
        cycle += folder;
        return true;
    }
    if (done.count(folder) != 0)
        return false;
    path.push_back(folder);
    const auto found = arrows.find(folder);
    if (found != arrows.end()) {
        for (const std::string& next : found->second) {
            if (findCycle(arrows, next, path, done, cycle))
                return true;
        }
    }
    path.pop_back();
    done.insert(folder);
    return false;
}

// The includes between the source folders run one way: no folder reaches itself through them, and
// the option table, which both programs and their tests share, includes no other folder.
TEST(IncludeArrows, RunOneWay)
{
    const auto arrows = includeArrows();
    ASSERT_FALSE(arrows.empty());
    std::set<std::string> done;
    for (const auto& [folder, targets] : arrows) {
        std::vector<std::string> path;
        std::string cycle;
        EXPECT_FALSE(findCycle(arrows, folder, path, done, cycle)) << cycle;
    }
    EXPECT_EQ(arrows.count("options"), 0u) << "the option table includes another folder";
}
} // namespace
