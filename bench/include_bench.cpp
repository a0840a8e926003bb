// A shader pair with 10 #include files: reading its files plainly, assembling both stages and
// mapping their logs back, and the GL's compile and link of the assembled pair, in one run; and a
// pair with no include, assembled and compiled, beside the same plain read.
#include "conventions/directives.h"
#include "source/assembly.h"

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

constexpr int INCLUDES_OF_THE_VERTEX_STAGE = 3;
constexpr int INCLUDES_OF_THE_FRAGMENT_STAGE = 7;

// A log of the size a build with a few warnings gets, in Mesa's form, as the build would map it.
const std::string TYPICAL_LOG = "0:12(9): warning: `unused' declared but never used\n"
                                "0:40(22): warning: `c' used uninitialized\n"
                                "0:95(5): warning: unused local variable\n"
                                "0:140(14): warning: implicit conversion\n";

// One include file of the project's own: a small family of functions, 30-odd lines.
std::string includeText(int index)
{
    const std::string n = std::to_string(index);
    std::string text = "// ripple family " + n + "\n#pragma once\n\n";
    text += "float ripple" + n + "(vec3 p, float phase) {\n"
            "    float sum = 0.0;\n"
            "    float amplitude = 0.5;\n"
            "    vec3 q = p * " + n + ".5;\n"
            "    for (int i = 0; i < 4; ++i) {\n"
            "        sum += amplitude * sin(dot(q, vec3(1.3, 0.7, 2.1)) + phase);\n"
            "        q = q.yzx * 1.9 + vec3(0.31, 0.17, 0.53);\n"
            "        amplitude *= 0.5;\n"
            "    }\n"
            "    return sum;\n"
            "}\n\n"
            "vec3 tint" + n + "(vec3 base, float amount) {\n"
            "    vec3 warm = vec3(1.0, 0.8, 0.6);\n"
            "    vec3 cool = vec3(0.6, 0.8, 1.0);\n"
            "    // mix towards warm or cool by the sign of the amount\n"
            "    vec3 target = amount > 0.0 ? warm : cool;\n"
            "    return mix(base, base * target, clamp(abs(amount), 0.0, 1.0));\n"
            "}\n\n"
            "float edge" + n + "(vec3 normal, vec3 view) {\n"
            "    float facing = max(dot(normalize(normal), normalize(view)), 0.0);\n"
            "    return smoothstep(0.2, 0.6, 1.0 - facing);\n"
            "}\n";
    return text;
}

// The pair's stage that includes the files first to last, and calls them in main.
std::string stageText(bool vertex, int first, int last)
{
    std::string text = "// a pair assembled from shared files\n#version 120\n\n";
    for (int i = first; i <= last; ++i)
        text += "#include \"lib/ripple" + std::to_string(i) + ".glsl\"\n";
    text += vertex ? "\nvarying vec3 normal;\nvarying vec3 view;\n\nvoid main() {\n"
                     "    vec3 p = gl_Vertex.xyz;\n    float h = 0.0;\n"
                   : "\nuniform float Time;\nvarying vec3 normal;\nvarying vec3 view;\n\nvoid main() {\n"
                     "    vec3 colour = vec3(0.4, 0.5, 0.6);\n";
    for (int i = first; i <= last; ++i) {
        const std::string n = std::to_string(i);
        text += vertex ? "    h += ripple" + n + "(p, 0.0);\n"
                       : "    colour = tint" + n + "(colour, ripple" + n + "(view, Time)) + edge" + n + "(normal, view);\n";
    }
    text += vertex ? "    normal = gl_NormalMatrix * gl_Normal;\n"
                     "    view = -(gl_ModelViewMatrix * gl_Vertex).xyz;\n"
                     "    gl_Position = gl_ModelViewProjectionMatrix * vec4(p + gl_Normal * h * 0.01, 1.0);\n}\n"
                   : "    gl_FragColor = vec4(colour, 1.0);\n}\n";
    return text;
}

// A file's bytes, read plainly.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The files of the pair with includes (scratch/inc.vs, .fs and lib/), and of the pair without
// (scratch/plain.vs, .fs: the same code pasted by hand).
struct Fixture {
    std::vector<std::string> includedPairFiles;
    std::string plainVertex;
    std::string plainFragment;
};

Fixture fixture;

void writeFile(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

void writeFixture()
{
    const int lastInclude = INCLUDES_OF_THE_VERTEX_STAGE + INCLUDES_OF_THE_FRAGMENT_STAGE;
    writeFile("shaders/inc.vs", stageText(true, 1, INCLUDES_OF_THE_VERTEX_STAGE));
    writeFile("shaders/inc.fs", stageText(false, INCLUDES_OF_THE_VERTEX_STAGE + 1, lastInclude));
    fixture.includedPairFiles = {"shaders/inc.vs", "shaders/inc.fs"};
    for (int i = 1; i <= lastInclude; ++i) {
        const std::string path = "shaders/lib/ripple" + std::to_string(i) + ".glsl";
        writeFile(path, includeText(i));
        fixture.includedPairFiles.push_back(path);
    }
    // The pair without includes holds what assembling the other gives.
    const AssembledSource vertex = assembleSource({"shaders/inc.vs", readFile("shaders/inc.vs"), {}, "", "", ""});
    const AssembledSource fragment = assembleSource({"shaders/inc.fs", readFile("shaders/inc.fs"), {}, "", "", ""});
    writeFile("shaders/plain.vs", vertex.text);
    writeFile("shaders/plain.fs", fragment.text);
    fixture.plainVertex = vertex.text;
    fixture.plainFragment = fragment.text;
}

// Compiles and links the pair as the build does, returning whether it linked; the objects go.
bool compileAndLink(const std::string& vertex, const std::string& fragment)
{
    const GLuint program = glCreateProgram();
    for (const auto& [type, text] : {std::pair{GL_VERTEX_SHADER, &vertex}, std::pair{GL_FRAGMENT_SHADER, &fragment}}) {
        const GLuint shader = glCreateShader(type);
        const GLchar* source = text->c_str();
        const GLint length = static_cast<GLint>(text->size());
        glShaderSource(shader, 1, &source, &length);
        glCompileShader(shader);
        glAttachShader(program, shader);
        glDeleteShader(shader);
    }
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    glDeleteProgram(program);
    return linked == GL_TRUE;
}

// Assembles one stage from its file on disk, as the build will.
AssembledSource assembleStage(const std::string& path)
{
    return assembleSource({path, readFile(path), {"shaders/lib"}, "", "", ""});
}

// The bare baseline: every file of the pair with includes read plainly.
void BM_ReadFilesPlainly(benchmark::State& state)
{
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (const std::string& path : fixture.includedPairFiles)
            bytes += readFile(path).size();
        benchmark::DoNotOptimize(bytes);
    }
}

// Both stages assembled from their files (reading every include) and a log of each mapped back.
void BM_AssembleAndMapPair(benchmark::State& state)
{
    for (auto _ : state) {
        for (const char* path : {"shaders/inc.vs", "shaders/inc.fs"}) {
            const AssembledSource source = assembleStage(path);
            if (!source.ok() || source.filesRead.size() < 4) {
                state.SkipWithError("the pair did not assemble");
                return;
            }
            benchmark::DoNotOptimize(mapLog(TYPICAL_LOG, source.lineMap));
        }
    }
}

// The same with the directives read as the build reads them: each directive-less line of the
// assembled text looked at for one.
void BM_AssembleWithDirectivesAndMapPair(benchmark::State& state)
{
    for (auto _ : state) {
        for (const char* path : {"shaders/inc.vs", "shaders/inc.fs"}) {
            const DirectedSource source = assembleWithDirectives({path, readFile(path), {"shaders/lib"}, "", "", ""}, false);
            if (!source.assembled.ok() || source.assembled.filesRead.size() < 4) {
                state.SkipWithError("the pair did not assemble");
                return;
            }
            benchmark::DoNotOptimize(mapLog(TYPICAL_LOG, source.assembled.lineMap));
        }
    }
}

// The GL's compile and link of the assembled pair: the build's own cost.
void BM_CompileLinkAssembledPair(benchmark::State& state)
{
    for (auto _ : state) {
        if (!compileAndLink(fixture.plainVertex, fixture.plainFragment)) {
            state.SkipWithError("the pair did not link");
            return;
        }
    }
}

// The whole build of the pair with includes: assembly, compile, link and the logs mapped.
void BM_AssembledBuild(benchmark::State& state)
{
    for (auto _ : state) {
        const AssembledSource vertex = assembleStage("shaders/inc.vs");
        const AssembledSource fragment = assembleStage("shaders/inc.fs");
        if (!compileAndLink(vertex.text, fragment.text)) {
            state.SkipWithError("the pair did not link");
            return;
        }
        benchmark::DoNotOptimize(mapLog(TYPICAL_LOG, vertex.lineMap));
        benchmark::DoNotOptimize(mapLog(TYPICAL_LOG, fragment.lineMap));
    }
}

// The pair without includes read plainly, and assembled: handed over byte for byte.
void BM_ReadPairWithoutIncludes(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(readFile("shaders/plain.vs"));
        benchmark::DoNotOptimize(readFile("shaders/plain.fs"));
    }
}

void BM_AssemblePairWithoutIncludes(benchmark::State& state)
{
    for (auto _ : state) {
        for (const char* path : {"shaders/plain.vs", "shaders/plain.fs"}) {
            const AssembledSource source = assembleStage(path);
            if (!source.byteForByte) {
                state.SkipWithError("a pair without includes was not handed over byte for byte");
                return;
            }
            benchmark::DoNotOptimize(source.text);
        }
    }
}
} // namespace

int main(int argc, char** argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB);
    glutInitWindowSize(16, 16);
    glutCreateWindow("Tesmorel include benchmark");
    if (glewInit() != GLEW_OK) {
        std::fprintf(stderr, "include bench: GLEW could not start\n");
        return 1;
    }
    benchmark::AddCustomContext("GL_RENDERER", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

    char pattern[] = "/tmp/tesmorel-include-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::perror("include bench: scratch folder");
        return 1;
    }
    const fs::path previous = fs::current_path();
    fs::current_path(pattern);
    writeFixture();

    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("Include/ReadFilesPlainly", BM_ReadFilesPlainly)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Include/AssembleAndMapPair", BM_AssembleAndMapPair)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Include/AssembleWithDirectivesAndMapPair", BM_AssembleWithDirectivesAndMapPair)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Include/CompileLinkAssembledPair", BM_CompileLinkAssembledPair)
        ->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("Include/AssembledBuild", BM_AssembledBuild)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("Include/ReadPairWithoutIncludes", BM_ReadPairWithoutIncludes)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Include/AssemblePairWithoutIncludes", BM_AssemblePairWithoutIncludes)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    fs::current_path(previous);
    fs::remove_all(pattern);
    return 0;
}
