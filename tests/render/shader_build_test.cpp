// The shader build on Mesa's real compiler: the report line by line for every way a build ends,
// what it leaves in app.program, and that no build leaves GL objects behind it.
#include "render_harness.h"

#include "app/app_state.h"
#include "panel/build_section.h"
#include "resources/shader_program.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {
const std::string HEADER = "-Compiling-------------------------------------";
const std::string NO_EXTENSIONS = "GLSL or multitexture extensions not available";
const std::string FRAGMENT_OK = "Fragment shader Ok";
const std::string VERTEX_OK = "Vertex shader Ok";
const std::string LINK_OK = "Link Ok";
const std::string FRAGMENT_HEADING = "Compile log for fragment shader : ";
const std::string VERTEX_HEADING = "Compile log for vertex shader : ";
const std::string LINK_HEADING = "Compile log for link : ";

// Stand-ins in an expected report for the logs the GL wrote, taken from the objects themselves.
const std::string FRAGMENT_LOG = "<fragment log>";
const std::string VERTEX_LOG = "<vertex log>";
const std::string LINK_LOG = "<link log>";

const std::string GOOD_FRAGMENT = "void main() { gl_FragColor = vec4(0.2, 0.4, 0.6, 1.0); }\n";
const std::string GOOD_VERTEX = PLAIN_VERTEX_SHADER;

// Every shader and program object the builds create, in order, recorded around GLEW's real
// entry points.
std::vector<GLhandleARB> createdShaders;
std::vector<GLhandleARB> createdPrograms;
PFNGLCREATESHADEROBJECTARBPROC realCreateShader = nullptr;
PFNGLCREATEPROGRAMOBJECTARBPROC realCreateProgram = nullptr;

// glCreateShaderObjectARB, noting the new shader.
GLhandleARB GLAPIENTRY recordShader(GLenum type)
{
    const GLhandleARB shader = realCreateShader(type);
    createdShaders.push_back(shader);
    return shader;
}

// glCreateProgramObjectARB, noting the new program.
GLhandleARB GLAPIENTRY recordProgram()
{
    const GLhandleARB program = realCreateProgram();
    createdPrograms.push_back(program);
    return program;
}

// The object's info log as the GL holds it.
std::string infoLog(GLhandleARB object)
{
    GLint length = 0;
    glGetObjectParameterivARB(object, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
    std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    GLsizei written = 0;
    glGetInfoLogARB(object, static_cast<GLsizei>(log.size()), &written, log.data());
    log.resize(static_cast<std::size_t>(written));
    return log;
}

// One parameter of a shader or program object (its status, its deletion flag).
GLint objectParameter(GLhandleARB object, GLenum name)
{
    GLint value = -1;
    glGetObjectParameterivARB(object, name, &value);
    return value;
}

// Whether the GL still knows the object at all (a deleted shader or program is gone).
bool objectExists(GLhandleARB object)
{
    return glIsShader(object) == GL_TRUE || glIsProgram(object) == GL_TRUE;
}

// Built before GLEW has looked at the GL: every extension flag is still false (and every entry
// point null), so the build says so and sets the program to 0. GLEW must not have been
// initialised in the process yet: this is the executable's first test (a shuffled or repeated run
// skips it).
using BuildBeforeGlewTest = GlTest;

TEST_F(BuildBeforeGlewTest, ReportsMissingExtensions)
{
    if (glCreateShaderObjectARB != nullptr)
        GTEST_SKIP() << "GLEW was initialised earlier in this process; run this test on its own";
    writeShaderPair("good", GOOD_VERTEX, GOOD_FRAGMENT);
    app.program = GlProgram(1);
    app.shaderName = "good";
    EXPECT_EQ(splitLines(captureStdout(buildShaderProgram)),
              (std::vector<std::string>{HEADER, NO_EXTENSIONS}));
    EXPECT_EQ(app.program.get(), 0u);
}

// Builds with GLEW initialised and the object-creating entry points recorded.
class ShaderBuildTest : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        if (HasFatalFailure())
            return;
        glewInit();
        createdShaders.clear();
        createdPrograms.clear();
        realCreateShader = glCreateShaderObjectARB;
        realCreateProgram = glCreateProgramObjectARB;
        shaderSpy_.emplace(__glewCreateShaderObjectARB, recordShader);
        programSpy_.emplace(__glewCreateProgramObjectARB, recordProgram);
    }

    void TearDown() override
    {
        shaderSpy_.reset();
        programSpy_.reset();
    }

    // Runs one build of the named pair and returns its report lines.
    std::vector<std::string> build(const std::string& name)
    {
        app.shaderName = name;
        return splitLines(captureStdout(buildShaderProgram));
    }

    // A complete build of a good pair, so that a later build has a program to keep or replace.
    GLhandleARB buildGoodProgram()
    {
        writeShaderPair("good", GOOD_VERTEX, GOOD_FRAGMENT);
        build("good");
        createdShaders.clear();
        createdPrograms.clear();
        return app.program.get();
    }

private:
    std::optional<GlewOverride<PFNGLCREATESHADEROBJECTARBPROC>> shaderSpy_;
    std::optional<GlewOverride<PFNGLCREATEPROGRAMOBJECTARBPROC>> programSpy_;
};

// The expected report with each log stand-in replaced by the lines of the log the GL holds.
std::vector<std::string> expandLogs(const std::vector<std::string>& expected)
{
    std::map<std::string, std::string> logs;
    if (createdShaders.size() >= 1)
        logs[FRAGMENT_LOG] = infoLog(createdShaders[0]);
    if (createdShaders.size() >= 2)
        logs[VERTEX_LOG] = infoLog(createdShaders[1]);
    if (!createdPrograms.empty())
        logs[LINK_LOG] = infoLog(createdPrograms[0]);
    std::vector<std::string> lines;
    for (const std::string& line : expected) {
        const auto log = logs.find(line);
        if (log == logs.end()) {
            lines.push_back(line);
            continue;
        }
        // A log is printed as text followed by a newline: an empty log leaves an empty line.
        const std::vector<std::string> logLines = splitLines(log->second);
        if (logLines.empty())
            lines.push_back("");
        lines.insert(lines.end(), logLines.begin(), logLines.end());
        if (!log->second.empty() && log->second.back() == '\n')
            lines.push_back("");
    }
    return lines;
}

// What a build leaves in app.program.
enum class Outcome {
    KEPT,             // the program of the build before
    LINKED,           // a new program whose link succeeded
    FAILED_TO_LINK,   // a new program whose link failed
};

// One way a build of a shader pair can end: the two files (none when missing), the report and
// the program.
struct BuildCase {
    const char* label;
    std::optional<std::string> fragment;
    std::optional<std::string> vertex;
    std::vector<std::string> report;
    Outcome outcome;
};

// Names the case in test output.
std::ostream& operator<<(std::ostream& out, const BuildCase& buildCase)
{
    return out << buildCase.label;
}

// A fragment shader padded with a comment to the given size, whose last byte is its closing brace.
std::string fragmentOfSize(std::size_t size)
{
    const std::string body = "\nvoid main() { gl_FragColor = vec4(1.0); }";
    return "//" + std::string(size - 2 - body.size(), 'x') + body;
}

const std::vector<BuildCase> BUILD_CASES = {
    {"clean_pair", GOOD_FRAGMENT, GOOD_VERTEX, {HEADER, FRAGMENT_OK, VERTEX_OK, LINK_OK}, Outcome::LINKED},
    {"missing_fragment_file", std::nullopt, GOOD_VERTEX,
     {HEADER, "Could not open shaders/case.fs for reading"}, Outcome::KEPT},
    {"missing_vertex_file", GOOD_FRAGMENT, std::nullopt,
     {HEADER, FRAGMENT_OK, "Could not open shaders/case.vs for reading"}, Outcome::KEPT},
    {"fragment_syntax_error", "void main() { gl_FragColor = vec4(1.0) }\n", GOOD_VERTEX,
     {HEADER, FRAGMENT_HEADING, FRAGMENT_LOG, VERTEX_OK, LINK_HEADING, LINK_LOG}, Outcome::FAILED_TO_LINK},
    {"vertex_syntax_error", GOOD_FRAGMENT, "void main() { gl_Position = ; }\n",
     {HEADER, FRAGMENT_OK, VERTEX_HEADING, VERTEX_LOG, LINK_HEADING, LINK_LOG}, Outcome::FAILED_TO_LINK},
    {"link_error_only", GOOD_FRAGMENT, "void helper() {}\n",
     {HEADER, FRAGMENT_OK, VERTEX_OK, LINK_HEADING, LINK_LOG}, Outcome::FAILED_TO_LINK},
    {"compile_with_remarks", "#extension GL_TESMOREL_unknown : warn\n" + GOOD_FRAGMENT, GOOD_VERTEX,
     {HEADER, FRAGMENT_HEADING, FRAGMENT_LOG, VERTEX_OK, LINK_OK}, Outcome::LINKED},
    {"empty_fragment_file", std::string(), GOOD_VERTEX,
     {HEADER, FRAGMENT_HEADING, FRAGMENT_LOG, VERTEX_OK, LINK_HEADING, LINK_LOG}, Outcome::FAILED_TO_LINK},
    // Files are compiled whole however long they are: the last byte of each closes main.
    {"file_of_13_kilobytes", fragmentOfSize(13 * 1024), GOOD_VERTEX,
     {HEADER, FRAGMENT_OK, VERTEX_OK, LINK_OK}, Outcome::LINKED},
    {"file_of_1_megabyte", fragmentOfSize(1024 * 1024), GOOD_VERTEX,
     {HEADER, FRAGMENT_OK, VERTEX_OK, LINK_OK}, Outcome::LINKED},
    // A UTF-8 byte-order mark before #version does not reach the compiler, which would refuse it.
    {"byte_order_mark", "\xEF\xBB\xBF#version 120\n" + GOOD_FRAGMENT, "\xEF\xBB\xBF" + GOOD_VERTEX,
     {HEADER, FRAGMENT_OK, VERTEX_OK, LINK_OK}, Outcome::LINKED},
    // An #include that cannot be followed is a compile failure of its stage, at its line.
    {"include_missing", "// Noise.\n#include \"none.glsl\"\n" + GOOD_FRAGMENT, GOOD_VERTEX,
     {HEADER, FRAGMENT_HEADING,
      "shaders/case.fs:2: error: cannot open included file \"none.glsl\" (No such file or directory)",
      "", VERTEX_OK, LINK_HEADING, LINK_LOG}, Outcome::FAILED_TO_LINK},
    {"include_of_itself", GOOD_FRAGMENT, "#include \"case.vs\"\n" + GOOD_VERTEX,
     {HEADER, FRAGMENT_OK, VERTEX_HEADING, "shaders/case.vs:1: error: #include cycle: shaders/case.vs -> shaders/case.vs",
      "", LINK_HEADING, LINK_LOG}, Outcome::FAILED_TO_LINK},
};

class BuildEndingTest : public ShaderBuildTest, public ::testing::WithParamInterface<BuildCase> {};

// Each ending prints its exact report, keeps or replaces the program as it should, and frees
// what it no longer needs: the replaced program, and the shaders once nothing holds them.
TEST_P(BuildEndingTest, ReportsAndStoresTheProgram)
{
    const BuildCase& buildCase = GetParam();
    const GLhandleARB before = buildGoodProgram();
    ASSERT_NE(before, 0u);

    std::filesystem::remove("shaders/case.fs");
    std::filesystem::remove("shaders/case.vs");
    if (buildCase.fragment)
        writeTextFile("shaders/case.fs", *buildCase.fragment);
    if (buildCase.vertex)
        writeTextFile("shaders/case.vs", *buildCase.vertex);

    const std::vector<std::string> report = build("case");
    EXPECT_EQ(report, expandLogs(buildCase.report));

    if (buildCase.outcome == Outcome::KEPT) {
        EXPECT_EQ(app.program.get(), before);
        EXPECT_TRUE(glIsProgram(before));
        EXPECT_TRUE(createdPrograms.empty());
        // A fragment shader compiled for a build that ended at the vertex file is freed at once.
        for (GLhandleARB shader : createdShaders)
            EXPECT_FALSE(objectExists(shader)) << "shader " << shader << " left behind";
        return;
    }

    ASSERT_EQ(createdPrograms.size(), 1u);
    ASSERT_EQ(createdShaders.size(), 2u);
    EXPECT_EQ(app.program.get(), createdPrograms[0]);
    EXPECT_EQ(objectParameter(app.program.get(), GL_OBJECT_LINK_STATUS_ARB),
              buildCase.outcome == Outcome::LINKED ? GL_TRUE : GL_FALSE);
    EXPECT_FALSE(objectExists(before)) << "the replaced program " << before << " was not deleted";
    for (GLhandleARB shader : createdShaders) {
        EXPECT_TRUE(objectExists(shader)) << "shader " << shader << " gone while attached";
        EXPECT_EQ(objectParameter(shader, GL_OBJECT_DELETE_STATUS_ARB), GL_TRUE)
            << "shader " << shader << " not flagged for deletion";
    }
}

INSTANTIATE_TEST_SUITE_P(Endings, BuildEndingTest, ::testing::ValuesIn(BUILD_CASES),
                         [](const auto& named) { return std::string(named.param.label); });

// Rebuild after rebuild (F5 pressed again and again), only the latest program and its two shaders
// stay alive: what the GL holds does not grow with the number of builds.
TEST_F(ShaderBuildTest, RebuildsLeaveOnlyTheLatestObjects)
{
    constexpr int REBUILDS = 12;
    writeShaderPair("good", GOOD_VERTEX, GOOD_FRAGMENT);
    for (int round = 0; round < REBUILDS; ++round)
        ASSERT_EQ(build("good"), (std::vector<std::string>{HEADER, FRAGMENT_OK, VERTEX_OK, LINK_OK}));

    ASSERT_EQ(createdPrograms.size(), static_cast<std::size_t>(REBUILDS));
    ASSERT_EQ(createdShaders.size(), static_cast<std::size_t>(2 * REBUILDS));
    for (std::size_t i = 0; i + 1 < createdPrograms.size(); ++i)
        EXPECT_FALSE(objectExists(createdPrograms[i])) << "program of build " << i << " left behind";
    for (std::size_t i = 0; i + 2 < createdShaders.size(); ++i)
        EXPECT_FALSE(objectExists(createdShaders[i])) << "shader " << i << " left behind";
    EXPECT_EQ(app.program.get(), createdPrograms.back());
    EXPECT_TRUE(glIsProgram(app.program.get()));
    GLint attached = 0;
    glGetProgramiv(app.program.get(), GL_ATTACHED_SHADERS, &attached);
    EXPECT_EQ(attached, 2);
}

// A driver that keeps its logs to itself: every info log comes back empty.
void GLAPIENTRY emptyInfoLog(GLhandleARB, GLsizei maxLength, GLsizei* length, GLcharARB* log)
{
    if (length != nullptr)
        *length = 0;
    if (log != nullptr && maxLength > 0)
        log[0] = '\0';
}

// A failed compile and a failed link whose logs are empty still print their headings, each with
// the empty log as an empty line; only a success with an empty log is "Ok".
TEST_F(ShaderBuildTest, FailureWithEmptyLogPrintsTheHeading)
{
    writeShaderPair("silent", GOOD_VERTEX, "void main() { gl_FragColor = vec4(1.0) }\n");
    const GlewOverride<PFNGLGETINFOLOGARBPROC> silentDriver(__glewGetInfoLogARB, emptyInfoLog);
    EXPECT_EQ(build("silent"),
              (std::vector<std::string>{HEADER, FRAGMENT_HEADING, "", VERTEX_OK, LINK_HEADING, ""}));
    ASSERT_EQ(createdShaders.size(), 2u);
    EXPECT_EQ(objectParameter(createdShaders[0], GL_OBJECT_COMPILE_STATUS_ARB), GL_FALSE);
    EXPECT_EQ(objectParameter(app.program.get(), GL_OBJECT_LINK_STATUS_ARB), GL_FALSE);
}

// A shader name far longer than any fixed path buffer: the paths are built whole, both in the
// message for a file that cannot be opened and for a pair that is there (nested folders, since a
// single file name may not be that long).
TEST_F(ShaderBuildTest, VeryLongShaderNameKeepsTheWholePath)
{
    constexpr std::size_t NAME_LENGTH = 3000;
    const std::string flatName(NAME_LENGTH, 'n');
    EXPECT_EQ(build(flatName),
              (std::vector<std::string>{HEADER, "Could not open shaders/" + flatName + ".fs for reading"}));

    std::string nestedName;
    while (nestedName.size() < NAME_LENGTH)
        nestedName += std::string(99, 'd') + "/";
    nestedName += "pair";
    std::filesystem::create_directories("shaders/" + nestedName.substr(0, nestedName.rfind('/')));
    writeShaderPair(nestedName, GOOD_VERTEX, GOOD_FRAGMENT);
    EXPECT_EQ(build(nestedName), (std::vector<std::string>{HEADER, FRAGMENT_OK, VERTEX_OK, LINK_OK}));
    EXPECT_NE(app.program.get(), 0u);
}

// A log far longer than any fixed buffer is printed whole: 2000 undeclared names give 2000 lines,
// exactly the log the GL holds.
TEST_F(ShaderBuildTest, LongLogIsPrintedWhole)
{
    constexpr int ERRORS = 2000;
    std::string fragment = "void main()\n{\n";
    for (int i = 0; i < ERRORS; ++i)
        fragment += "    float value" + std::to_string(i) + " = missing" + std::to_string(i) + ";\n";
    fragment += "    gl_FragColor = vec4(1.0);\n}\n";
    writeShaderPair("many_errors", GOOD_VERTEX, fragment);

    const std::vector<std::string> report = build("many_errors");
    ASSERT_EQ(createdShaders.size(), 2u);
    const std::string log = infoLog(createdShaders[0]);
    EXPECT_GT(log.size(), 50000u);
    ASSERT_GE(report.size(), 3u);
    EXPECT_EQ(report[1], FRAGMENT_HEADING);
    const std::vector<std::string> logLines = splitLines(log);
    ASSERT_GE(report.size(), 2 + logLines.size());
    EXPECT_EQ(std::vector<std::string>(report.begin() + 2, report.begin() + 2 + static_cast<long>(logLines.size())),
              logLines);
    const auto undeclared = std::count_if(report.begin(), report.end(), [](const std::string& line) {
        return line.find("undeclared") != std::string::npos;
    });
    EXPECT_EQ(undeclared, ERRORS);
    // The log itself runs to the last error.
    const auto lastError = std::find_if(logLines.rbegin(), logLines.rend(), [](const std::string& line) {
        return !line.empty();
    });
    ASSERT_NE(lastError, logLines.rend());
    EXPECT_NE(lastError->find("missing" + std::to_string(ERRORS - 1)), std::string::npos) << *lastError;
}

// A shader file that is not a regular file, or that fails while it is read, is refused at once
// as a file that cannot be opened: a directory, a FIFO that no one writes to (opening it for
// reading would wait for a writer for ever), and a file whose read fails after a good open.
struct SpecialFileCase {
    const char* label;
    void (*make)(const std::string& path);
};

std::ostream& operator<<(std::ostream& out, const SpecialFileCase& entry)
{
    return out << entry.label;
}

const SpecialFileCase SPECIAL_FILES[] = {
    {"directory", [](const std::string& path) { std::filesystem::create_directory(path); }},
    {"fifo", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
    // The process's own memory read from address 0: opened fine, then every read fails.
    {"read_error", [](const std::string& path) { std::filesystem::create_symlink("/proc/self/mem", path); }},
};

class SpecialFileTest : public ShaderBuildTest, public ::testing::WithParamInterface<SpecialFileCase> {};

TEST_P(SpecialFileTest, IsRefusedAsUnreadable)
{
    const GLhandleARB before = buildGoodProgram();
    for (const char* extension : {".fs", ".vs"}) {
        const std::string path = std::string("shaders/special") + extension;
        writeShaderPair("special", GOOD_VERTEX, GOOD_FRAGMENT);
        std::filesystem::remove(path);
        GetParam().make(path);

        std::vector<std::string> expected = {HEADER};
        if (std::string(extension) == ".vs")
            expected.push_back(FRAGMENT_OK);
        expected.push_back("Could not open " + path + " for reading");
        EXPECT_EQ(build("special"), expected) << extension;
        EXPECT_EQ(app.program.get(), before) << extension;
        std::filesystem::remove(path);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SpecialFileTest, ::testing::ValuesIn(SPECIAL_FILES),
                         [](const auto& named) { return std::string(named.param.label); });

// Any one of the five extensions missing gives the same short report and sets the program to 0,
// creating nothing.
class MissingExtensionTest : public ShaderBuildTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(MissingExtensionTest, ReportsAndClearsTheProgram)
{
    const std::map<std::string, GLboolean*> flags = {
        {"GL_ARB_shading_language_100", &__GLEW_ARB_shading_language_100},
        {"GL_ARB_fragment_shader", &__GLEW_ARB_fragment_shader},
        {"GL_ARB_shader_objects", &__GLEW_ARB_shader_objects},
        {"GL_ARB_vertex_shader", &__GLEW_ARB_vertex_shader},
        {"GL_ARB_multitexture", &__GLEW_ARB_multitexture},
    };
    ASSERT_NE(buildGoodProgram(), 0u);
    GLboolean& flag = *flags.at(GetParam());
    ASSERT_TRUE(flag) << GetParam() << " is missing on this GL itself";
    const GlewOverride<GLboolean> missing(flag, GL_FALSE);

    EXPECT_EQ(build("good"), (std::vector<std::string>{HEADER, NO_EXTENSIONS}));
    EXPECT_EQ(app.program.get(), 0u);
    EXPECT_TRUE(createdShaders.empty());
    EXPECT_TRUE(createdPrograms.empty());
}

INSTANTIATE_TEST_SUITE_P(EachExtension, MissingExtensionTest,
                         ::testing::Values("GL_ARB_shading_language_100", "GL_ARB_fragment_shader",
                                           "GL_ARB_shader_objects", "GL_ARB_vertex_shader",
                                           "GL_ARB_multitexture"),
                         [](const auto& named) { return std::string(named.param).substr(3); });

// The report of a pair that includes files: the compiler's remarks on an included file's lines are
// written at that file and line; the build lists every file it read, with its bytes. A pair that
// includes nothing and needs nothing added is handed to the GL byte for byte, its log untouched.
TEST_F(ShaderBuildTest, IncludedFilesAreReportedAtTheirOwnLines)
{
    Options options;
    options.includeDirs = {"common"};
    app.options = &options;
    std::filesystem::create_directories("shaders/lib");
    std::filesystem::create_directories("common");
    const std::string helper = "// Brightness.\nfloat level()\n{\n    return brightness;\n}\n";
    const std::string shared = "const vec3 BASE = vec3(0.2, 0.4, 0.6);\n";
    writeTextFile("shaders/lib/level.glsl", helper);
    writeTextFile("common/base.glsl", shared);
    const std::string fragment = "#include \"lib/level.glsl\"\n#include <base.glsl>\n"
                                 "void main() { gl_FragColor = vec4(BASE * level(), 1.0); }\n";
    writeShaderPair("inc", GOOD_VERTEX, fragment);

    const std::vector<std::string> report = build("inc");
    ASSERT_GE(report.size(), 3u);
    EXPECT_EQ(report[1], FRAGMENT_HEADING);
    EXPECT_TRUE(report[2].starts_with("shaders/lib/level.glsl:4:")) << report[2];
    EXPECT_NE(report[2].find(": error: "), std::string::npos) << report[2];
    EXPECT_EQ(std::count(report.begin(), report.end(), VERTEX_OK), 1);
    EXPECT_FALSE(app.lastBuild.fragment.byteForByte);
    EXPECT_EQ(app.lastBuild.filesRead,
              (std::vector<FileRead>{{"shaders/inc.fs", fragment}, {"shaders/inc.vs", GOOD_VERTEX},
                                     {"shaders/lib/level.glsl", helper}, {"common/base.glsl", shared}}));

    // Mended, it builds; the classic pair beside it is handed over as it stands.
    writeTextFile("shaders/lib/level.glsl", "float level()\n{\n    return 1.0;\n}\n");
    EXPECT_EQ(build("inc"), (std::vector<std::string>{HEADER, FRAGMENT_OK, VERTEX_OK, LINK_OK}));
    writeShaderPair("classic", GOOD_VERTEX, "void main() { gl_FragColor = vec4(0.5) * undeclaredColour; }\n");
    const std::vector<std::string> classic = build("classic");
    EXPECT_TRUE(app.lastBuild.fragment.byteForByte);
    EXPECT_TRUE(app.lastBuild.vertex.byteForByte);
    EXPECT_EQ(app.lastBuild.fragment.assembled, app.lastBuild.fragment.source);
    ASSERT_GE(classic.size(), 3u);
    EXPECT_TRUE(classic[2].starts_with("0:1(")) << classic[2];
    EXPECT_EQ(app.lastBuild.filesRead.size(), 2u);
    app.options = &DEFAULT_OPTIONS;
}
// The panel's Build section says what the report says, at the same files and lines: an error in an
// #include'd file at that file's line, with the verdict, and the kept build's line while the
// picture is the last good build's; a build that works says so and lists its settings' lines.
TEST_F(ShaderBuildTest, ThePanelsBuildSectionShowsTheAuthorsFilesAndLines)
{
    using Look = BuildSectionLine::Look;
    std::filesystem::create_directories("shaders/lib");
    writeTextFile("shaders/lib/tone.glsl", "// Tone.\nvec3 tone()\n{\n    return undeclaredTone;\n}\n");
    writeShaderPair("toned", GOOD_VERTEX,
                    "#include \"lib/tone.glsl\"\nvoid main() { gl_FragColor = vec4(tone(), 1.0); }\n");
    const std::vector<std::string> report = build("toned");
    KeptBuild kept;
    kept.time = "14:02:31";
    kept.showing = true;
    const std::vector<BuildSectionLine> lines = buildSectionLines(app.lastBuild, kept);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "Failed: a shader did not compile");
    EXPECT_EQ(lines[0].look, Look::Failure);
    EXPECT_EQ(lines[1].text, "Drawing the last good build (from 14:02:31)");
    EXPECT_EQ(lines[1].look, Look::Kept);
    EXPECT_TRUE(lines[2].text.starts_with("shaders/lib/tone.glsl:4:")) << lines[2].text;
    EXPECT_NE(lines[2].text.find(": error: "), std::string::npos) << lines[2].text;
    EXPECT_EQ(lines[2].look, Look::Failure);
    // The same place as the report gives, and never a line of the text handed to the GL.
    ASSERT_GE(report.size(), 3u);
    EXPECT_EQ(report[2].substr(0, report[2].find(": error")), lines[2].text.substr(0, lines[2].text.find(": error")));
    for (const BuildSectionLine& line : lines)
        EXPECT_EQ(line.text.find("shaders/toned.fs"), std::string::npos) << line.text;

    Options options;
    options.uniforms = {{"Nowhere", "1.0"}};
    app.options = &options;
    writeShaderPair("plain", GOOD_VERTEX, GOOD_FRAGMENT);
    build("plain");
    kept.showing = false;
    const std::vector<BuildSectionLine> built = buildSectionLines(app.lastBuild, kept);
    ASSERT_EQ(built.size(), 1 + app.lastBuild.settingLines.size());
    EXPECT_EQ(built[0].text, "Built: compiled and linked");
    EXPECT_EQ(built[0].look, Look::Plain);
    EXPECT_FALSE(app.lastBuild.settingLines.empty());
    EXPECT_EQ(built.back().text, app.lastBuild.settingLines.back());
    app.options = &DEFAULT_OPTIONS;
}
} // namespace
