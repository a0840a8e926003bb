// The shader pair built into a program: a value that says what the build read, what the compiler
// and the linker said, the program, and what the author's settings gave. It prints nothing.
#pragma once

#include "shader_build/feeding.h"
#include "conventions/directives.h"
#include "diagnostics/diagnostics.h"
#include "gl/gl_objects.h"
#include "options/options.h"
#include "source/assembly.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

// The file extensions of the pair's two files.
constexpr const char* FRAGMENT_EXTENSION = ".fs";
constexpr const char* VERTEX_EXTENSION = ".vs";

// One stage of a build: what was read and what the compiler said.
struct StageResult {
    std::string path;        // the file tried; empty when the build did not reach the stage
    bool readWhole = false;  // whether the file was read whole
    std::string source;      // its bytes as read, byte-order mark included
    std::string readProblem; // why it was not read whole
    std::string assembled;   // the text handed to the GL: the file, its includes, lines added
    LineMap lineMap;         // where each line of the assembled text came from
    bool byteForByte = true; // the assembled text is the file's bytes exactly (after the mark)
    std::vector<Diagnostic> assemblyErrors; // why the text could not be assembled (not compiled)
    std::string compileLog;  // the compiler's log, as the GL gave it; the assembly's errors, one
                             // a line, when the text could not be assembled
    bool compiled = false;   // the compile status
    bool builtIn = false;    // the program's own vertex shader of --screen, not a file's
};

// One iChannel of a build: the image its #iChannel directive or --texture iChannelN names, how it
// is sampled, and the unit and target the program's sampler of that name reads.
struct ChannelUse {
    ChannelSetting setting;         // path empty: no image, the channel samples black
    bool fromTextureOption = false; // --texture iChannelN named the image, over any directive
    GLint unit = -1;                // -1: the program has no such sampler (or it did not link)
    GLenum target = 0;              // GL_TEXTURE_2D or GL_TEXTURE_CUBE_MAP, as the sampler's type
};

// What a build did, stage by stage. A build stops at the first file it cannot read; a stage it did
// not reach is left empty.
struct BuildResult {
    // The pair's path without an extension ("shaders/NAME").
    std::string pairPath;
    // The GL lacks the extensions shaders need: nothing was read or built.
    bool extensionsMissing = false;
    StageResult fragment;
    StageResult vertex;
    // Every file the build read, each once with its bytes as read: the pair's files first, then
    // the files they include.
    std::vector<FileRead> filesRead;
    // Where the stages' #include directives looked and found no file, each once.
    std::vector<std::string> filesSought;
    // Whether the two stages were linked, the linker's log and the link status.
    bool linkTried = false;
    std::string linkLog;
    bool linked = false;
    // The new program: made whenever both files were read, linked or not; empty otherwise.
    GlProgram program;
    // The lines the --uniform and --texture settings gave, in their order, and how many of the
    // settings were refused; set only for a program that linked.
    std::vector<std::string> settingLines;
    int refusedSettings = 0;
    // The texture target each --texture sampler wants (0: none), in the order of the settings;
    // set only for a program that linked.
    std::vector<GLenum> samplerTargets;
    // The directives of the pair's files and the files they include (the fragment's first): the
    // four channels, the #iUniform annotations, the problems with them, and those problems as the
    // report's lines, "file:line: ...". The viewer adds to the problems the channel images of
    // directives that did not load, once it has tried them.
    std::array<ChannelUse, 4> channels;
    std::vector<UniformAnnotation> annotations;
    std::vector<DirectiveProblem> directiveProblems;
    std::vector<std::string> directiveLines;
    // What the program is fed beyond the classic state; its lines are at the end of settingLines.
    // Planned only for a program that linked.
    FeedPlan feed;

    // True when both stages compiled and the program linked.
    bool built() const { return linked && fragment.compiled && vertex.compiled; }
};

// The bytes of the pair's files that a caller has already read, handed to the build so that the
// files are not read twice; a file given no bytes is read by the build.
struct PairSources {
    std::optional<std::string> fragment;
    std::optional<std::string> vertex;
};

// The last text of each stage type that compiled, with its complete log: what a build of an
// unchanged stage gives back when Mesa's shader cache hands it an empty log. The caller keeps it
// from one build to the next.
struct KnownLogs {
    struct Known {
        std::string text;
        std::string log;
    };
    Known fragment;
    Known vertex;
};

// The files a build reads, and the name its lines give the pair.
struct ShaderFiles {
    std::string name;         // "shaders/NAME", or the shader file as given
    std::string fragmentPath; // as given, so that reports name it so
    std::string vertexPath;   // as given; empty: none
    // --screen: a vertex file that is not there gives way to the program's own vertex shader.
    bool screen = false;
};

// The files of the pair at pairPath: "<pairPath>.fs" and "<pairPath>.vs".
ShaderFiles pairFiles(const std::string& pairPath, bool screen = false);

// The same as buildProgram below for the files named; with files.screen and no vertex file (none
// named, none there, no bytes given) the vertex stage is screenVertexShader's, marked builtIn.
BuildResult buildProgram(const ShaderFiles& files, const Options& options, KnownLogs& knownLogs,
                         const PairSources& given = {});

// Reads "<pairPath>.fs" and "<pairPath>.vs", reads their directives (replacing their lines), assembles
// each with the files it includes (looked up in the options' include folders) and the declarations
// its home program would give it, compiles and links them, then sets the --uniform and --texture
// settings of the options, the #iUniform defaults --uniform leaves and the iChannel samplers' units
// on the program when it linked. A compile's complete log comes from, and goes into, the known logs.
// Needs a current GL context and GLEW's entry points; prints nothing.
BuildResult buildProgram(const std::string& pairPath, const Options& options, KnownLogs& knownLogs,
                         const PairSources& given = {});

// What failed in a build that did not give a working program, as a short phrase; empty when it built.
std::string buildProblem(const BuildResult& result);

// Everything a build has to say, in the order of its report, at the files and lines the author
// wrote: each stage's errors or compiler log (a file not read is one line), then the link's. A
// failure that left no error in any log gets one line naming the pair, so that none goes unmentioned.
std::vector<Diagnostic> buildDiagnostics(const BuildResult& result);

// The directives' problems as warnings at the files and lines of their directives, for tools
// that read diagnostics (tesmorel-render --check): a directive problem never fails a build.
std::vector<Diagnostic> directiveDiagnostics(const BuildResult& result);
