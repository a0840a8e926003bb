// tesmorel-render --check over many pairs in one process: each pair's report on standard output
// and its diagnostics on standard error in the asked form, the closing count and the exit status;
// a warning that shows at every build, not only the first, whatever the GL caches on disk; and the
// pre-commit hook and the editor and CI set-ups of docs/, run as their users run them.
#include "console_text.h"
#include "gallery_support.h"
#include "x_server.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>

namespace {
// The fixture pairs as the renderer names them: relative to shaders/.
const std::string FIXTURES = "shaders/../tests/gallery/fixtures/";

// The lines of a text.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// Every line of the text matches its pattern, in order, and there are no others.
void expectLinesMatch(const std::string& text, const std::vector<std::string>& patterns)
{
    const std::vector<std::string> lines = linesOf(text);
    ASSERT_EQ(lines.size(), patterns.size()) << text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(std::regex_match(lines[i], std::regex(patterns[i]))) << lines[i] << "\n  !~ " << patterns[i];
}

// Text as a regular expression that matches it literally.
std::string literal(const std::string& text)
{
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, special, R"(\$&)");
}

// Clean, broken, missing and warning pairs in one call, some named twice or by a file's path:
// every pair is built once, in the order first named, each with its report and its diagnostics,
// then the count; one failed pair fails the call.
TEST(Check, ManyPairsInOneCall)
{
    const ChildResult result = runRenderer({"--check", "phong", "shaders/toon.fs", "shaders/toon.vs",
                                            "../tests/gallery/fixtures/compile_error", "no_such_pair",
                                            "tests/gallery/fixtures/warning.fs", "phong",
                                            "tests/gallery/fixtures/no_main.vs"});
    EXPECT_EQ(result.exitStatus, 1) << result.out << result.err;

    const std::vector<std::string> out = linesOf(result.out);
    EXPECT_EQ(std::count(out.begin(), out.end(), REPORT_HEADER), 6) << result.out;
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), "6 pairs: 3 built, 3 failed");
    // The first two reports are the clean ones of phong and toon, whole.
    EXPECT_EQ(result.out.rfind(CLEAN_REPORT_TEXT + CLEAN_REPORT_TEXT + REPORT_HEADER + "\n", 0), 0u) << result.out;
    EXPECT_NE(result.out.find("Could not open shaders/no_such_pair.fs for reading\n"), std::string::npos);

    expectLinesMatch(result.err, {
        literal(FIXTURES + "compile_error.fs:6:") + R"(\d+: error: .+)",
        literal(FIXTURES + "compile_error: error: ") + ".+",
        literal("shaders/no_such_pair.fs: error: could not open the file for reading"),
        literal(FIXTURES + "warning.fs:3:12: warning: ") + ".*GL_TESMOREL_unknown.*",
        literal(FIXTURES + "no_main: error: ") + ".*main.*",
    });
}

// One pair, by the options that change how its diagnostics are written and what fails it.
struct FormCase {
    const char* name;
    std::vector<std::string> arguments;
    int exitStatus;
    std::string lastOutLine;
    std::vector<std::string> errPatterns;
};

std::ostream& operator<<(std::ostream& out, const FormCase& entry)
{
    return out << entry.name;
}

const FormCase FORM_CASES[] = {
    {"WarningPasses", {"../tests/gallery/fixtures/warning"}, 0, "1 pair: 1 built, 0 failed",
     {literal(FIXTURES + "warning.fs:3:12: warning: extension `GL_TESMOREL_unknown' ") + ".*"}},
    {"WarningFailsWithWerror", {"--werror", "../tests/gallery/fixtures/warning"}, 1, "1 pair: 0 built, 1 failed",
     {literal(FIXTURES + "warning.fs:3:12: error: extension `GL_TESMOREL_unknown' ") + ".*"}},
    {"GithubWarning", {"--format", "github", "../tests/gallery/fixtures/warning"}, 0, "1 pair: 1 built, 0 failed",
     {literal("::warning file=" + FIXTURES + "warning.fs,line=3,col=12::extension `GL_TESMOREL_unknown' ") + ".*"}},
    {"GithubCompileAndLinkErrors", {"--format=github", "../tests/gallery/fixtures/compile_error"}, 1,
     "1 pair: 0 built, 1 failed",
     {literal("::error file=" + FIXTURES + "compile_error.fs,line=6,col=") + R"(\d+::.+)",
      literal("::error file=" + FIXTURES + "compile_error::") + ".+"}},
    {"GithubMissingFile", {"--format", "github", "no_such_pair"}, 1, "1 pair: 0 built, 1 failed",
     {literal("::error file=shaders/no_such_pair.fs::could not open the file for reading")}},
    {"CleanPairWithWerror", {"--werror", "phong"}, 0, "1 pair: 1 built, 0 failed", {}},
};

class CheckForm : public ::testing::TestWithParam<FormCase> {};

TEST_P(CheckForm, WritesAndExitsAsAsked)
{
    const FormCase& entry = GetParam();
    std::vector<std::string> arguments = {"--check"};
    arguments.insert(arguments.end(), entry.arguments.begin(), entry.arguments.end());
    const ChildResult result = runRenderer(arguments);
    EXPECT_EQ(result.exitStatus, entry.exitStatus) << result.out << result.err;
    const std::vector<std::string> out = linesOf(result.out);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), entry.lastOutLine);
    expectLinesMatch(result.err, entry.errPatterns);
}

INSTANTIATE_TEST_SUITE_P(Renderer, CheckForm, ::testing::ValuesIn(FORM_CASES),
                         [](const ::testing::TestParamInfo<FormCase>& named) { return named.param.name; });

// The scratch folders made so far by this process.
int folderCount = 0;

// A scratch folder (a shader cache, a repository) of its own, removed when the test ends.
struct ScratchFolder {
    std::filesystem::path path = std::filesystem::temp_directory_path()
        / ("tesmorel-check-" + std::to_string(getpid()) + "-" + std::to_string(++folderCount));
    ScratchFolder() { std::filesystem::create_directories(path); }
    ~ScratchFolder() { std::filesystem::remove_all(path); }
};

// The same pair checked twice, in two processes that share one on-disk shader cache. Left to
// itself the renderer compiles every time, so the warning shows both times; a user who turns the
// cache on keeps that choice, and then the second report says Ok, as the cache hands back an
// empty log (which shows that the first case would fail without the renderer's own switch).
TEST(Check, WarningShowsAtEveryBuild)
{
    struct CacheCase {
        EnvironmentChange cacheSwitch;
        bool warningAtSecondBuild;
    };
    const CacheCase cases[] = {
        {{"MESA_SHADER_CACHE_DISABLE", "", true}, true},
        {{"MESA_SHADER_CACHE_DISABLE", "false"}, false},
    };
    for (const CacheCase& entry : cases) {
        const ScratchFolder cache;
        const std::vector<EnvironmentChange> environment = {
            {"DISPLAY", privateDisplay()},
            entry.cacheSwitch,
            {"MESA_SHADER_CACHE_DIR", cache.path.string()},
            {"XDG_CACHE_HOME", cache.path.string()},
        };
        const std::vector<std::string> command = {RENDER_PROGRAM, "--check", "../tests/gallery/fixtures/warning"};
        const ChildResult first = runChild(command, environment);
        const ChildResult second = runChild(command, environment);
        const std::string label = entry.cacheSwitch.unset ? "cache switch unset" : "cache turned on";

        EXPECT_NE(first.out.find("Compile log for fragment shader : \n0:3(12): warning:"), std::string::npos)
            << label << "\n" << first.out;
        EXPECT_NE(first.err.find("warning.fs:3:12: warning:"), std::string::npos) << label << "\n" << first.err;
        EXPECT_EQ(second.out.find("Compile log for fragment shader : \n0:3(12): warning:") != std::string::npos,
                  entry.warningAtSecondBuild) << label << "\n" << second.out;
        EXPECT_EQ(second.err.find("warning.fs:3:12: warning:") != std::string::npos, entry.warningAtSecondBuild)
            << label << "\n" << second.err;
        EXPECT_EQ(second.out.find("Fragment shader Ok") != std::string::npos, !entry.warningAtSecondBuild)
            << label << "\n" << second.out;
    }
}
// The pre-commit hook of script/, in a scratch repository: it checks the staged copy of a pair,
// not the working tree's, and its exit status decides the commit. A broken fragment stage staged
// under a clean working copy fails; the clean one staged under a broken working copy passes. It
// runs without a display, as on a machine with no X server.
TEST(Check, PreCommitHookChecksWhatIsStaged)
{
    const std::string source = TESMOREL_SOURCE_DIRECTORY;
    const std::string broken = source + "/tests/gallery/fixtures/compile_error.fs";
    const std::string clean = source + "/shaders/phong.fs";
    const ScratchFolder repository;
    const std::string setUp = "cd '" + repository.path.string() + "' && git init -q . && mkdir -p shaders && cp '" + source
        + "/shaders/phong.vs' shaders/lit.vs && ";
    const std::string hook = " && '" + source + "/script/pre-commit'";
    const std::vector<EnvironmentChange> environment = {{"DISPLAY", "", true}, {"TESMOREL_RENDER", RENDER_PROGRAM}};

    const ChildResult brokenStaged = runChild(
        {"bash", "-c", setUp + "cp '" + broken + "' shaders/lit.fs && git add shaders && cp '" + clean + "' shaders/lit.fs" + hook},
        environment);
    EXPECT_EQ(brokenStaged.exitStatus, 1) << brokenStaged.out << brokenStaged.err;
    EXPECT_NE(brokenStaged.err.find("shaders/lit.fs:6:"), std::string::npos) << brokenStaged.err;
    EXPECT_NE(brokenStaged.out.find("1 pair: 0 built, 1 failed"), std::string::npos) << brokenStaged.out;

    const ChildResult cleanStaged = runChild(
        {"bash", "-c", "cd '" + repository.path.string() + "' && cp '" + clean + "' shaders/lit.fs && git add shaders && cp '"
             + broken + "' shaders/lit.fs" + hook},
        environment);
    EXPECT_EQ(cleanStaged.exitStatus, 0) << cleanStaged.out << cleanStaged.err;
    EXPECT_EQ(cleanStaged.err, "");
    EXPECT_NE(cleanStaged.out.find("1 pair: 1 built, 0 failed"), std::string::npos) << cleanStaged.out;
}

// A folder laid out as a shader author's: shaders/ with a clean pair (lit), one that does not
// compile (broken) and one with a warning; and the environment that finds the build's
// tesmorel-render on PATH before any installed one.
struct AuthorFolder {
    ScratchFolder folder;
    std::vector<EnvironmentChange> environment;

    AuthorFolder()
    {
        const std::filesystem::path source = TESMOREL_SOURCE_DIRECTORY;
        const std::filesystem::path shaders = folder.path / "shaders";
        std::filesystem::create_directories(shaders);
        const std::pair<std::filesystem::path, const char*> copies[] = {
            {source / "shaders/phong", "lit"},
            {source / "tests/gallery/fixtures/compile_error", "broken"},
            {source / "tests/gallery/fixtures/warning", "warning"},
        };
        for (const auto& [from, name] : copies) {
            for (const char* stage : {".vs", ".fs"})
                std::filesystem::copy_file(from.string() + stage, shaders / (std::string(name) + stage));
        }
        const char* path = std::getenv("PATH");
        environment = {{"PATH", std::filesystem::path(RENDER_PROGRAM).parent_path().string() + ":" + (path ? path : "")}};
    }

    // Runs a shell command line in the folder.
    ChildResult run(const std::string& commandLine, const std::vector<EnvironmentChange>& more) const
    {
        std::vector<EnvironmentChange> all = environment;
        all.insert(all.end(), more.begin(), more.end());
        return runChild({"bash", "-e", "-c", "cd '" + folder.path.string() + "' && " + commandLine}, all);
    }
};

// A file of docs/, whole.
std::string docsFile(const std::string& name)
{
    const std::string text = readTextFile(std::string(TESMOREL_SOURCE_DIRECTORY) + "/docs/" + name);
    EXPECT_FALSE(text.empty()) << name;
    return text;
}

// Every first group of the pattern's matches in the text, in order.
std::vector<std::string> captures(const std::string& text, const std::string& pattern)
{
    std::vector<std::string> found;
    const std::regex expression(pattern);
    for (auto match = std::sregex_iterator(text.begin(), text.end(), expression); match != std::sregex_iterator(); ++match)
        found.push_back((*match)[1].str());
    return found;
}

// The workflow's check step, run as GitHub's runner would run it but here: without a display or
// an X server, with annotations for the broken pair and the warning, and a failed step.
TEST(EditorsAndCi, WorkflowCheckAnnotatesThePullRequest)
{
    const std::vector<std::string> steps = captures(docsFile("ci/github-workflow.yml"), R"(\n\s*run: (.*tesmorel-render --check.*))");
    ASSERT_EQ(steps.size(), 1u);
    const AuthorFolder author;
    const ChildResult result = author.run(steps[0], {{"DISPLAY", "", true}});
    EXPECT_EQ(result.exitStatus, 1) << result.out << result.err;
    const std::vector<std::string> out = linesOf(result.out);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), "3 pairs: 2 built, 1 failed");
    expectLinesMatch(result.err, {
        literal("::error file=shaders/broken.fs,line=6,col=") + R"(\d+::.+)",
        literal("::error file=shaders/broken::") + ".+",
        literal("::warning file=shaders/warning.fs,line=3,col=12::") + ".+",
    });
}

// The VS Code tasks, each command line as VS Code runs it for the broken file open in the editor:
// what the $gcc problem matcher finds in their output, as file:line severity.
TEST(EditorsAndCi, VsCodeTasksGiveProblemsOnTheirLines)
{
    const std::vector<std::string> commands = captures(docsFile("editors/tasks.json"), R"re("command": "(.*)")re");
    ASSERT_EQ(commands.size(), 2u);
    const std::vector<std::vector<std::string>> expected = {
        {"shaders/broken.fs:6 error"},
        {"shaders/broken.fs:6 error", "shaders/warning.fs:3 warning"},
    };
    const std::regex gcc(R"(^(.*?):(\d+):(\d*):?\s+(?:fatal\s+)?(warning|error):\s+(.*)$)");
    const AuthorFolder author;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        std::string command = commands[i];
        const std::string current = "${relativeFile}";
        if (const std::size_t at = command.find(current); at != std::string::npos)
            command.replace(at, current.size(), "shaders/broken.fs");
        SCOPED_TRACE(command);
        const ChildResult result = author.run(command, {{"DISPLAY", privateDisplay()}});
        EXPECT_EQ(result.exitStatus, 1) << result.out << result.err;
        std::vector<std::string> problems;
        for (const std::string& line : linesOf(result.err)) {
            std::smatch match;
            if (std::regex_match(line, match, gcc))
                problems.push_back(match[1].str() + ":" + match[2].str() + " " + match[4].str());
        }
        EXPECT_EQ(problems, expected[i]) << result.err;
    }
}

// Vim with the makeprg of docs/ and its default 'errorformat': :make on a file of a pair fills the
// quickfix list with the pair's located diagnostics, and with nothing else that could be jumped to.
TEST(EditorsAndCi, VimMakeListsTheDiagnostics)
{
    if (std::system("command -v vim >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "vim is not installed";
    const std::string makeprg = std::string(TESMOREL_SOURCE_DIRECTORY) + "/docs/editors/tesmorel.vim";
    const std::pair<const char*, const char*> cases[] = {
        {"shaders/broken.fs", R"(shaders/broken\.fs\|6\|\d+)"},
        {"shaders/warning.vs", R"(shaders/warning\.fs\|3\|12)"},
        {"shaders/lit.fs", nullptr},
    };
    const AuthorFolder author;
    const std::string listPath = (author.folder.path / "quickfix.txt").string();
    for (const auto& [file, entry] : cases) {
        SCOPED_TRACE(file);
        // One -c each: :make takes a bar as part of its arguments.
        const std::string list = "call writefile(map(filter(getqflist(), {_, e -> e.valid}), "
                                 "{_, e -> bufname(e.bufnr) . '|' . e.lnum . '|' . e.col}), '" + listPath + "')";
        const ChildResult result = author.run("vim -u NONE -i NONE -N -n -es -c 'edit " + std::string(file) + "' -c 'source "
                                                  + makeprg + "' -c 'silent make!' -c \"" + list + "\" -c 'qa!' </dev/null",
                                              {{"DISPLAY", privateDisplay()}});
        EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
        expectLinesMatch(readTextFile(listPath), entry == nullptr ? std::vector<std::string>{} : std::vector<std::string>{entry});
        std::filesystem::remove(listPath);
    }
}
} // namespace
