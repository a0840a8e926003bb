// tesmorel-render --check over many pairs in one process: each pair's report on standard output
// and its diagnostics on standard error in the asked form, the closing count and the exit status;
// a warning that shows at every build, not only the first, whatever the GL caches on disk; and the
// pre-commit hook and the editor and CI set-ups of docs/, run as their users run them.
#include "console_text.h"
#include "gallery_support.h"
#include "rgb_picture.h"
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
// The include file of the pair with directive problems, as the assembly names it.
const std::string KNOBS = "tests/gallery/fixtures/include/lib/knobs.glsl";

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
    // #include: "NAME" beside the including file, <NAME> in the -I folders only.
    {"IncludesFoundBesideAndInFolder",
     {"-I", "tests/gallery/fixtures/include/shared", "../tests/gallery/fixtures/include/warm"}, 0,
     "1 pair: 1 built, 0 failed", {}},
    {"IncludeFolderNotGiven", {"../tests/gallery/fixtures/include/warm"}, 1, "1 pair: 0 built, 1 failed",
     {literal(FIXTURES + "include/warm.fs:3: error: cannot open included file \"palette.glsl\" "
                         "(No such file or directory; no -I folder was given)"),
      literal(FIXTURES + "include/warm: error: ") + ".+"}},
    {"ErrorsInAnIncludedFile", {"--include-dir=tests/gallery/fixtures/include/shared",
                                "../tests/gallery/fixtures/include/broken"}, 1, "1 pair: 0 built, 1 failed",
     {literal("tests/gallery/fixtures/include/lib/banded.glsl:5:32: error: `bandCount' undeclared"),
      literal("tests/gallery/fixtures/include/lib/banded.glsl:5:") + R"(\d+: error: .+)",
      literal("tests/gallery/fixtures/include/lib/banded.glsl:5:") + R"(\d+: error: .+)",
      literal(FIXTURES + "include/broken: error: ") + ".+"}},
    {"GithubErrorsInAnIncludedFile", {"--format", "github", "../tests/gallery/fixtures/include/broken"}, 1,
     "1 pair: 0 built, 1 failed",
     {literal("::error file=tests/gallery/fixtures/include/lib/banded.glsl,line=5,col=32::`bandCount' undeclared"),
      literal("::error file=tests/gallery/fixtures/include/lib/banded.glsl,line=5,col=") + R"(\d+::.+)",
      literal("::error file=tests/gallery/fixtures/include/lib/banded.glsl,line=5,col=") + R"(\d+::.+)",
      literal("::error file=" + FIXTURES + "include/broken::") + ".+"}},
    {"IncludeCycle", {"../tests/gallery/fixtures/include/cycle"}, 1, "1 pair: 0 built, 1 failed",
     {literal(FIXTURES + "include/cycle.fs:2: error: #include cycle: " + FIXTURES + "include/cycle.fs -> "
              "tests/gallery/fixtures/include/lib/loop.glsl -> " + FIXTURES + "include/cycle.fs"),
      literal(FIXTURES + "include/cycle: error: ") + ".+"}},
    {"GithubMissingInclude", {"--format", "github", "../tests/gallery/fixtures/include/missing"}, 1,
     "1 pair: 0 built, 1 failed",
     {literal("::error file=" + FIXTURES + "include/missing.fs,line=3::cannot open included file \"noise.glsl\" "
                                           "(No such file or directory)"),
      literal("::error file=" + FIXTURES + "include/missing::") + ".+"}},
    // The extension's directives, in the pair's file and in a file it includes (twice, guarded):
    // each problem a warning at its own file and line, a channel's image that does not load too.
    {"DirectiveProblemsWarn", {"../tests/gallery/fixtures/include/tuned"}, 0, "1 pair: 1 built, 0 failed",
     {literal(KNOBS + ":5: warning: #iUniform gain: its default lies outside its range"),
      literal(KNOBS + ":6: warning: #iUniform spread: its minimum exceeds its maximum"),
      literal(KNOBS + ":7: warning: #iUniform: unknown type 'half'"),
      literal(FIXTURES + "include/tuned.fs:5: warning: #iUniform: gain is declared twice"),
      literal(KNOBS + ":8: warning: #iChannel0: could not load image tests/gallery/fixtures/include/lib/stripes.png")}},
    {"DirectiveProblemsFailWithWerror", {"--werror", "../tests/gallery/fixtures/include/tuned"}, 1,
     "1 pair: 0 built, 1 failed",
     {literal(KNOBS + ":5: error: ") + ".+", literal(KNOBS + ":6: error: ") + ".+",
      literal(KNOBS + ":7: error: ") + ".+", literal(FIXTURES + "include/tuned.fs:5: error: ") + ".+",
      literal(KNOBS + ":8: error: ") + ".+"}},
    {"GithubDirectiveProblems", {"--format", "github", "../tests/gallery/fixtures/include/tuned"}, 0,
     "1 pair: 1 built, 0 failed",
     {literal("::warning file=" + KNOBS + ",line=5::#iUniform gain: its default lies outside its range"),
      literal("::warning file=" + KNOBS + ",line=6::") + ".+", literal("::warning file=" + KNOBS + ",line=7::") + ".+",
      literal("::warning file=" + FIXTURES + "include/tuned.fs,line=5::#iUniform: gain is declared twice"),
      literal("::warning file=" + KNOBS + ",line=8::#iChannel0: could not load image ") + ".+"}},
    // Pairs written for other programs, which declare or define names for them, build as written.
    {"ThreeJsShaderMaterial", {"--werror", "../tests/gallery/fixtures/conventions/rim"}, 0,
     "1 pair: 1 built, 0 failed", {}},
    {"GlslViewerMacros", {"--werror", "../tests/gallery/fixtures/conventions/relief"}, 0,
     "1 pair: 1 built, 0 failed", {}},
    {"WebGl1", {"--werror", "../tests/gallery/fixtures/conventions/webgl1"}, 0, "1 pair: 1 built, 0 failed", {}},
    {"WebGl2", {"--werror", "../tests/gallery/fixtures/conventions/webgl2"}, 0, "1 pair: 1 built, 0 failed", {}},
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
// itself the renderer uses the cache and asks the compiler again for the log of a stage the cache
// held, so the warning shows both times; a user who turns the cache on keeps that choice as it
// stood, and then the second report says Ok, as the cache hands back an empty log (which shows
// that the first case would fail without the renderer's own second compile).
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

// A pair named by the path of one of its files, from a folder with no shaders/ of its own: an
// absolute path, a relative one leading out of the folder, and the other file of a pair already
// named (built once); each report and diagnostic names the files as the paths were given, and a
// missing file is one failed pair.
TEST(Check, PathNamesItsPairWhereverItIs)
{
    const ScratchFolder folder;
    const std::string fixtures = std::string(TESMOREL_SOURCE_DIRECTORY) + "/tests/gallery/fixtures/";
    const std::string warning = fixtures + "warning.fs";
    const std::string relativeBroken
        = std::filesystem::relative(fixtures + "compile_error.vs", folder.path).generic_string();
    ASSERT_EQ(relativeBroken.rfind("../", 0), 0u) << relativeBroken;

    const ChildResult result = runChild(
        {"bash", "-c", "cd \"$1\" && shift && exec \"$@\"", "check", folder.path.string(), RENDER_PROGRAM, "--check",
         warning, relativeBroken, fixtures + "warning.vs", "absent.fs"},
        {{"DISPLAY", privateDisplay()}});
    EXPECT_EQ(result.exitStatus, 1) << result.out << result.err;
    const std::vector<std::string> out = linesOf(result.out);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), "3 pairs: 1 built, 2 failed") << result.out;
    EXPECT_NE(result.out.find("Could not open absent.fs for reading\n"), std::string::npos) << result.out;
    const std::string brokenPair = relativeBroken.substr(0, relativeBroken.size() - 3);
    expectLinesMatch(result.err, {
        literal(warning + ":3:12: warning: ") + ".*GL_TESMOREL_unknown.*",
        literal(brokenPair + ".fs:6:") + R"(\d+: error: .+)",
        literal(brokenPair + ": error: ") + ".+",
        literal("absent.fs: error: could not open the file for reading"),
    });
}

// The regular files under a folder, however deep.
std::size_t filesUnder(const std::filesystem::path& folder)
{
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        count += entry.is_regular_file() ? 1 : 0;
    return count;
}

// A picture of the pair with a warning drawn by several processes: with the cache off, then with the
// cache left to the renderer in a folder of its own. The last finds everything in the
// cache, the rasteriser's code for the first draw included (the folder gains no file), yet its
// report and diagnostics are the cache-off ones byte for byte, warning and line numbers included,
// and so is its picture.
TEST(Check, WarmCacheReportsAsWithoutIt)
{
    const ScratchFolder folder;
    const std::string cache = (folder.path / "cache").string();
    // Each run writes the same file, moved aside afterwards, so that the reports can be compared whole.
    const std::filesystem::path written = folder.path / "out.png";
    const auto draw = [&](const EnvironmentChange& cacheSwitch, const std::string& keptAs) {
        const std::vector<EnvironmentChange> environment = {
            {"DISPLAY", privateDisplay()}, cacheSwitch, {"MESA_SHADER_CACHE_DIR", cache}, {"XDG_CACHE_HOME", cache}};
        const ChildResult result
            = runChild({RENDER_PROGRAM, "-o", written.string(), "../tests/gallery/fixtures/warning"}, environment);
        std::error_code ignored;
        std::filesystem::rename(written, folder.path / keptAs, ignored);
        return result;
    };
    const EnvironmentChange leftToRenderer = {"MESA_SHADER_CACHE_DISABLE", "", true};

    const ChildResult uncached = draw({"MESA_SHADER_CACHE_DISABLE", "true"}, "uncached.png");
    ASSERT_EQ(uncached.exitStatus, 0) << uncached.out << uncached.err;
    ASSERT_NE(uncached.out.find("Compile log for fragment shader : \n0:3(12): warning:"), std::string::npos)
        << uncached.out;
    const ChildResult first = draw(leftToRenderer, "first.png");
    ASSERT_EQ(first.exitStatus, 0) << first.out << first.err;
    // Mesa writes its cache on a thread of its own, which a process that ends may cut short: a
    // second run fills in what the first left out, before the files are counted.
    ASSERT_EQ(draw(leftToRenderer, "second.png").exitStatus, 0);
    const std::size_t cachedFiles = filesUnder(cache);
    ASSERT_GT(cachedFiles, 1u) << "the cache was not used";
    const ChildResult warm = draw(leftToRenderer, "warm.png");
    ASSERT_EQ(warm.exitStatus, 0) << warm.out << warm.err;

    EXPECT_EQ(filesUnder(cache), cachedFiles) << "the warm run compiled something anew";
    EXPECT_EQ(first.out, uncached.out);
    EXPECT_EQ(warm.out, uncached.out);
    EXPECT_EQ(warm.err, uncached.err);
    const Image uncachedPicture = readPicture((folder.path / "uncached.png").string());
    ASSERT_FALSE(uncachedPicture.empty());
    EXPECT_TRUE(samePicture(readPicture((folder.path / "warm.png").string()), uncachedPicture));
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

// The hook with a pair that includes a file of a folder outside shaders/, found through the options
// of $TESMOREL_CHECK_OPTIONS: the included file is checked as staged too. A broken helper staged
// under a clean working copy fails the commit at the helper's line; the reverse passes.
TEST(Check, PreCommitHookChecksStagedIncludes)
{
    const std::string source = TESMOREL_SOURCE_DIRECTORY;
    const std::string fixtures = source + "/tests/gallery/fixtures/include/";
    const std::string clean = fixtures + "lib/lambert.glsl";
    const std::string broken = fixtures + "lib/banded.glsl";
    const ScratchFolder repository;
    // The pair includes <banded.glsl> from lib/; the clean copy is a helper of the same name.
    const std::string cleanHelper = "sed 's/halfLambert/banded/; s/vec3 normal, vec3 toLight/float light/; "
                                    "s/return dot.*/return light;/' '" + clean + "' > ";
    const std::string setUp = "cd '" + repository.path.string() + "' && git init -q . && mkdir -p shaders lib && cp '"
        + fixtures + "broken.vs' shaders/toon.vs && sed 's/\"lib\\/banded.glsl\"/<banded.glsl>/' '" + fixtures
        + "broken.fs' > shaders/toon.fs && ";
    const std::string hook = " && '" + source + "/script/pre-commit'";
    const std::vector<EnvironmentChange> environment = {{"DISPLAY", privateDisplay()},
                                                        {"TESMOREL_RENDER", RENDER_PROGRAM},
                                                        {"TESMOREL_CHECK_OPTIONS", "-I lib"}};

    const ChildResult brokenStaged = runChild(
        {"bash", "-c", setUp + "cp '" + broken + "' lib/banded.glsl && git add shaders lib && " + cleanHelper
                           + "lib/banded.glsl" + hook},
        environment);
    EXPECT_EQ(brokenStaged.exitStatus, 1) << brokenStaged.out << brokenStaged.err;
    EXPECT_NE(brokenStaged.err.find("lib/banded.glsl:5:32: error:"), std::string::npos) << brokenStaged.err;

    const ChildResult cleanStaged = runChild(
        {"bash", "-c", "cd '" + repository.path.string() + "' && " + cleanHelper + "lib/banded.glsl && git add lib && cp '"
                           + broken + "' lib/banded.glsl" + hook},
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
