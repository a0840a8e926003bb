// Sources assembled with #include and the program's own lines, compiled by Mesa for real in GLSL
// 1.10, 1.20, 3.30 and ES 3.00: the preprocessor's and the compiler's errors and warnings come
// back at the file and line the author wrote. Needs an X display; the context is its own.
#include "scratch_files.h"
#include "source/assembly.h"

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {
// A GL context for the whole run, and a scratch folder as the working directory.
class MesaEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            FAIL() << "no X display: set DISPLAY (script/test starts an Xvfb)";
        int argc = 1;
        char name[] = "include_mapping_test";
        char* argv[] = {name, nullptr};
        glutInit(&argc, argv);
        glutInitDisplayMode(GLUT_RGB);
        glutInitWindowSize(16, 16);
        glutCreateWindow(name);
        ASSERT_EQ(glewInit(), GLEW_OK);
        scratch_ = std::make_unique<ScratchWorkingFolder>("tesmorel-include-mesa");
    }

    void TearDown() override { scratch_.reset(); }

private:
    std::unique_ptr<ScratchWorkingFolder> scratch_;
};

const auto* const ENVIRONMENT = ::testing::AddGlobalTestEnvironment(new MesaEnvironment);

// The info log of a fragment shader compiled from the text.
std::string compileLog(const std::string& text)
{
    const GLuint shader = glCreateShader(GL_FRAGMENT_SHADER);
    const GLchar* source = text.c_str();
    const GLint length = static_cast<GLint>(text.size());
    glShaderSource(shader, 1, &source, &length);
    glCompileShader(shader);
    GLint size = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &size);
    std::string log(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
    GLsizei written = 0;
    glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), &written, log.data());
    log.resize(static_cast<std::size_t>(written));
    glDeleteShader(shader);
    return log;
}

// Assembles the main file from its bytes on disk, with the program's own lines.
AssembledSource assemble(const std::string& path, const std::string& prelude = "",
                         const std::string& forcedVersion = "", const std::string& epilogue = "")
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return assembleSource({path, bytes.str(), {"lib"}, prelude, forcedVersion, epilogue});
}

// Whether some line of the log starts with the place and holds the remark.
::testing::AssertionResult hasLine(const std::string& log, const std::string& place, const std::string& remark)
{
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(place) && line.find(remark) != std::string::npos)
            return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "no line at " << place << " with \"" << remark << "\" in:\n" << log;
}

// A GLSL version and how a fragment shader of it writes its colour.
struct Dialect {
    const char* version;
    const char* declarations; // one line
    const char* output;
};

const Dialect DIALECTS[] = {
    {"110", "// the classic output", "gl_FragColor"},
    {"120", "// the classic output", "gl_FragColor"},
    {"330", "out vec4 colour;", "colour"},
    {"300 es", "precision mediump float; out vec4 colour;", "colour"},
};

TEST(IncludeOnMesa, CompilerAndPreprocessorRemarksPointIntoTheFilesWritten)
{
    for (const Dialect& dialect : DIALECTS) {
        SCOPED_TRACE(dialect.version);
        writeFixtureFiles({
            {"shaders/a.fs", std::string("#version ") + dialect.version + "\n" + dialect.declarations + "\n"
                                 "#include \"tools.glsl\"\n"
                                 "void main() {\n"
                                 "    float unset;\n"
                                 "    " + dialect.output + " = vec4(shade(0.5) + unset);\n"
                                 "}\n"},
            {"lib/tools.glsl", "// tools\n"
                               "#include \"deeper/reserved.glsl\"\n"
                               "float shade(float x) {\n"
                               "    return x * missingName;\n"
                               "}\n"},
            {"lib/deeper/reserved.glsl", "\n#define __RESERVED 1\n"},
            {"shaders/b.fs", std::string("#version ") + dialect.version + "\n" + "#include <broken.glsl>\n"
                                 "void main() {}\n"},
            {"lib/broken.glsl", "// broken\n#if\n#endif\n"},
        });

        const AssembledSource good = assemble("shaders/a.fs");
        ASSERT_TRUE(good.ok());
        const std::string log = mapLog(compileLog(good.text), good.lineMap);
        EXPECT_TRUE(hasLine(log, "lib/tools.glsl:4:", "error: `missingName' undeclared"));
        EXPECT_TRUE(hasLine(log, "shaders/a.fs:6:", "warning: `unset' used uninitialized"));
        EXPECT_TRUE(hasLine(log, "lib/deeper/reserved.glsl:2:", "warning: Macro names containing \"__\""));

        const AssembledSource broken = assemble("shaders/b.fs");
        ASSERT_TRUE(broken.ok());
        EXPECT_TRUE(hasLine(mapLog(compileLog(broken.text), broken.lineMap), "lib/broken.glsl:2:1:",
                            "error: #if with no expression"));
    }
}

TEST(IncludeOnMesa, AddedLinesKeepTheAuthorsLineNumbers)
{
    // A shader with mainImage and no #version, given the declarations, a version and a main.
    writeFixtureFiles({{"shaders/toy.fs", "// colours by place\n"
                              "void mainImage(out vec4 c, in vec2 p) {\n"
                              "    c = vec4(p, iTime, missing);\n"
                              "}\n"}});
    const struct {
        const char* version;
        const char* prelude;
        const char* epilogue;
    } additions[] = {
        {"300 es", "precision highp float;\nuniform float iTime;\nout vec4 shownColour;\n",
         "void main() { mainImage(shownColour, gl_FragCoord.xy); }\n"},
        {"110", "uniform float iTime;\n", "void main() { mainImage(gl_FragColor, gl_FragCoord.xy); }\n"},
    };
    for (const auto& added : additions) {
        SCOPED_TRACE(added.version);
        const AssembledSource source = assemble("shaders/toy.fs", added.prelude, added.version, added.epilogue);
        ASSERT_TRUE(source.ok());
        EXPECT_FALSE(source.byteForByte);
        const std::string log = mapLog(compileLog(source.text), source.lineMap);
        EXPECT_TRUE(hasLine(log, "shaders/toy.fs:3:", "error: `missing' undeclared"));
    }

    // Without the added main the shader lacks one; with it and no mistake, it compiles cleanly.
    writeFixtureFiles({{"shaders/toy.fs", "void mainImage(out vec4 c, in vec2 p) { c = vec4(p, iTime, 1.0); }\n"}});
    const AssembledSource clean = assemble("shaders/toy.fs", additions[0].prelude, "300 es", additions[0].epilogue);
    EXPECT_EQ(compileLog(clean.text), "");
}

TEST(IncludeOnMesa, ExtensionLinesStayBeforeTheAddedLines)
{
    writeFixtureFiles({{"shaders/ext.fs", "// rectangles\n#version 120\n#extension GL_ARB_texture_rectangle : enable\n"
                              "uniform sampler2DRect picture;\n"
                              "void main() { gl_FragColor = texture2DRect(picture, vec2(level)); }\n"}});
    const AssembledSource source = assemble("shaders/ext.fs", "uniform float level;\n");
    ASSERT_TRUE(source.ok());
    EXPECT_EQ(compileLog(source.text), "");
}
} // namespace
