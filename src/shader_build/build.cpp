// The shader pair built into a program, every step recorded in the result and nothing printed.
#include "shader_build/build.h"

#include "shader_build/source_file.h"
#include "conventions/shader_plan.h"
#include "conventions/source_facts.h"
#include "uniforms/uniforms.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {
// One stage of the pair: its file extension and its GL type.
struct PairStage {
    const char* extension;
    GLenum type;
};

const PairStage FRAGMENT_STAGE = {FRAGMENT_EXTENSION, GL_FRAGMENT_SHADER_ARB};
const PairStage VERTEX_STAGE = {VERTEX_EXTENSION, GL_VERTEX_SHADER_ARB};

// The directive before a version's argument, as a plan writes it.
constexpr std::string_view VERSION_DIRECTIVE = "#version ";

// What a build that did not give a working program failed at, in the order they are looked for.
constexpr const char* NOT_BUILT = "no program was built (a shader file could not be read)";
constexpr const char* COMPILE_FAILED = "a shader did not compile";
constexpr const char* LINK_FAILED = "the program did not link";

// True when GLEW found every extension the viewer's shaders and textures need.
bool shaderExtensionsAvailable()
{
    return GLEW_ARB_shading_language_100 && GLEW_ARB_fragment_shader && GLEW_ARB_shader_objects
        && GLEW_ARB_vertex_shader && GLEW_ARB_multitexture;
}

// The object's whole info log, sized by the length the GL gives for it.
std::string infoLog(GLhandleARB object)
{
    GLint size = 0;
    glGetObjectParameterivARB(object, GL_OBJECT_INFO_LOG_LENGTH_ARB, &size);
    std::vector<GLcharARB> log(static_cast<std::size_t>(size > 0 ? size : 1));
    GLsizei length = 0;
    glGetInfoLogARB(object, static_cast<GLsizei>(log.size()), &length, log.data());
    return std::string(log.data(), static_cast<std::size_t>(length > 0 ? length : 0));
}

// One status of a shader or program object, such as its compile or link status.
bool objectStatus(GLhandleARB object, GLenum name)
{
    GLint status = GL_FALSE;
    glGetObjectParameterivARB(object, name, &status);
    return status == GL_TRUE;
}

// The variable Mesa reads, when the context is made, to decide whether to use its on-disk shader
// cache; when it is unset the cache is on.
constexpr const char* CACHE_SWITCH = "MESA_SHADER_CACHE_DISABLE";

// True when a compile may have been taken from Mesa's on-disk cache, which hands back an empty log:
// the cache is left to its default. A user who sets the variable either way keeps that choice as it
// stands: true compiles every build from source, false takes the cache's silent reports.
bool cacheMayHideLog()
{
    return std::getenv(CACHE_SWITCH) == nullptr;
}

// A comment no compile has carried before: this process, a count and the clock.
std::string uniqueTrailingComment()
{
    static std::atomic<unsigned long> count{0};
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    return "\n\n// log " + std::to_string(getpid()) + "-" + std::to_string(++count) + "-" + std::to_string(now) + "\n";
}

// The compiler's log of a text, from a throw-away compile of it with a unique comment after its
// last line: the cache does not hold that text, so the compiler runs and writes its warnings, on
// the same lines as in the text. The shader object is never linked, so neither it nor the program's
// code for the rasteriser goes into the cache.
std::string compileForLog(GLenum type, std::string_view text)
{
    const std::string marked = std::string(text) + uniqueTrailingComment();
    GlShaderObject shader(glCreateShaderObjectARB(type));
    const GLcharARB* markedText = marked.data();
    const GLint length = static_cast<GLint>(marked.size());
    glShaderSourceARB(shader.get(), 1, &markedText, &length);
    glCompileShaderARB(shader.get());
    return infoLog(shader.get());
}

// The complete log of a stage that compiled, given the log the GL gave: that one when it is not
// empty; otherwise the one known already for the same text (an unchanged stage built again, as at
// F5), or the log of a compile for the log alone.
std::string completeLog(GLenum type, std::string_view text, std::string log, KnownLogs& knownLogs)
{
    KnownLogs::Known& known = type == GL_FRAGMENT_SHADER_ARB ? knownLogs.fragment : knownLogs.vertex;
    if (log.empty()) {
        if (known.text == text)
            return known.log;
        log = compileForLog(type, text);
    }
    known = {std::string(text), log};
    return log;
}

// Reads one stage's file, or takes the bytes given; false when its file could not be read.
bool readStage(const PairStage& stage, const std::string& pairPath, const std::optional<std::string>& given,
               StageResult& result)
{
    result.path = pairPath + stage.extension;
    if (given) {
        result.source = *given;
    } else {
        SourceRead read = readSourceFile(result.path);
        if (!read.bytes) {
            result.readProblem = read.why;
            return false;
        }
        result.source = std::move(*read.bytes);
    }
    result.readWhole = true;
    return true;
}

// The stage's file with the files it includes, and with the pieces given.
AssembledSource assemble(const StageResult& stage, const Options& options, const SourcePieces& pieces)
{
    AssemblyInput input;
    input.path = stage.path;
    input.bytes = stage.source;
    input.includeDirs = options.includeDirs;
    for (const std::string& line : pieces.preludeLines)
        input.prelude += line + "\n";
    if (pieces.versionLine.starts_with(VERSION_DIRECTIVE))
        input.forcedVersion = pieces.versionLine.substr(VERSION_DIRECTIVE.size());
    input.epilogue = pieces.appendedText;
    return assembleSource(input);
}

// Takes the files an assembly read into the build's list, each once.
void noteFilesRead(std::vector<FileRead>& list, std::vector<FileRead> read)
{
    for (FileRead& file : read) {
        const bool known = std::any_of(list.begin(), list.end(), [&](const FileRead& k) { return k.path == file.path; });
        if (!known)
            list.push_back(std::move(file));
    }
}

// Completes a stage's source for the GL: the text assembled with its includes, assembled again
// with what its home program would declare for it when that text needs anything. A failed
// assembly leaves its errors as the stage's log.
void completeStage(StageResult& stage, AssembledSource source, const Options& options, ShaderStage which,
                   const SourceFacts& facts, const GlslVersion& version, std::vector<FileRead>& filesRead)
{
    if (source.ok()) {
        const SourcePieces pieces = planStage(which, facts, version, {});
        if (!pieces.empty())
            source = assemble(stage, options, pieces);
    }
    stage.assembled = std::move(source.text);
    stage.lineMap = std::move(source.lineMap);
    stage.byteForByte = source.byteForByte;
    stage.assemblyErrors = std::move(source.errors);
    for (const Diagnostic& error : stage.assemblyErrors)
        stage.compileLog += formatDiagnostic(error, DiagnosticFormat::Gcc) + "\n";
    noteFilesRead(filesRead, std::move(source.filesRead));
}

// Compiles a stage's assembled text. A stage whose text could not be assembled is a shader given
// no source and not compiled: it counts as a compile failure, and the link says so as for any.
GlShaderObject compileStage(GLenum type, StageResult& stage, KnownLogs& knownLogs)
{
    GlShaderObject shader(glCreateShaderObjectARB(type));
    if (!stage.assemblyErrors.empty())
        return shader;
    const GLcharARB* text = stage.assembled.data();
    const GLint length = static_cast<GLint>(stage.assembled.size());
    glShaderSourceARB(shader.get(), 1, &text, &length);
    glCompileShaderARB(shader.get());
    stage.compileLog = infoLog(shader.get());
    stage.compiled = objectStatus(shader.get(), GL_OBJECT_COMPILE_STATUS_ARB);
    // A stage found in the cache compiles with an empty log, warnings or not; a failed compile is
    // never cached and a non-empty log is the compiler's own, so only an empty success is asked again.
    if (stage.compiled && cacheMayHideLog())
        stage.compileLog = completeLog(type, stage.assembled, std::move(stage.compileLog), knownLogs);
    return shader;
}
} // namespace

// Reads, compiles and links the pair, then sets the author's settings on a program that linked.
BuildResult buildProgram(const std::string& pairPath, const Options& options, KnownLogs& knownLogs,
                         const PairSources& given)
{
    BuildResult result;
    result.pairPath = pairPath;
    if (!shaderExtensionsAvailable()) {
        result.extensionsMissing = true;
        return result;
    }

    // Both files are read first: each stage's version and declarations depend on the other's.
    if (!readStage(FRAGMENT_STAGE, pairPath, given.fragment, result.fragment))
        return result;
    const bool vertexRead = readStage(VERTEX_STAGE, pairPath, given.vertex, result.vertex);
    result.filesRead.push_back({result.fragment.path, result.fragment.source});
    if (vertexRead)
        result.filesRead.push_back({result.vertex.path, result.vertex.source});

    // What the sources say, includes pasted, decides what their home programs would add.
    AssembledSource fragmentText = assemble(result.fragment, options, {});
    AssembledSource vertexText = vertexRead ? assemble(result.vertex, options, {}) : AssembledSource{};
    const SourceFacts fragmentFacts = scanSource(fragmentText.text);
    const SourceFacts vertexFacts = scanSource(vertexText.text);
    const std::array<GlslVersion, 2> versions = pairVersions(vertexFacts, fragmentFacts);

    completeStage(result.fragment, std::move(fragmentText), options, ShaderStage::Fragment, fragmentFacts,
                  versions[1], result.filesRead);
    GlShaderObject fragment = compileStage(FRAGMENT_STAGE.type, result.fragment, knownLogs);
    if (!vertexRead)
        return result;
    completeStage(result.vertex, std::move(vertexText), options, ShaderStage::Vertex, vertexFacts, versions[0],
                  result.filesRead);
    GlShaderObject vertex = compileStage(VERTEX_STAGE.type, result.vertex, knownLogs);

    // The stages are flagged for deletion once attached: the GL frees them with the program.
    result.program = GlProgram(glCreateProgramObjectARB());
    glAttachObjectARB(result.program.get(), fragment.get());
    glAttachObjectARB(result.program.get(), vertex.get());
    fragment = GlShaderObject();
    vertex = GlShaderObject();
    bindFeedLocations(result.program.get(), result.vertex.source, options);
    glLinkProgramARB(result.program.get());
    result.linkTried = true;
    result.linkLog = infoLog(result.program.get());
    result.linked = objectStatus(result.program.get(), GL_OBJECT_LINK_STATUS_ARB);

    // The author's own uniforms and samplers on the new program, named after the pair's files.
    if (result.linked) {
        const GLhandleARB program = result.program.get();
        const std::string& vertexSource = result.vertex.source;
        const std::string& fragmentSource = result.fragment.source;
        AuthorSettingsResult settings = applyAuthorSettings(
            program, pairPath, plainAuthorUniforms(program, vertexSource, fragmentSource, options), options.textures);
        result.settingLines = std::move(settings.lines);
        result.refusedSettings = settings.refused;
        result.samplerTargets = std::move(settings.samplerTargets);

        // The scene's quantities and the object's attributes, by name, said after the settings.
        result.feed = planFeed(program, vertexSource, fragmentSource, pairPath, options);
        result.settingLines.insert(result.settingLines.end(), result.feed.lines.begin(), result.feed.lines.end());
        result.refusedSettings += result.feed.refused;
    }
    return result;
}

// What failed in a build that did not give a working program.
std::string buildProblem(const BuildResult& result)
{
    if (!result.linkTried)
        return NOT_BUILT;
    if (!result.fragment.compiled || !result.vertex.compiled)
        return COMPILE_FAILED;
    if (!result.linked)
        return LINK_FAILED;
    return {};
}

namespace {
// The diagnostics of one stage: its assembly's errors, or its log read and taken back to the files
// the author wrote; one line for a file that could not be read.
void addStageDiagnostics(const StageResult& stage, std::vector<Diagnostic>& diagnostics)
{
    if (stage.path.empty())
        return;
    if (!stage.readWhole) {
        diagnostics.push_back({stage.path, 0, 0, Severity::Error, "could not open the file for reading"});
        return;
    }
    if (!stage.assemblyErrors.empty()) {
        diagnostics.insert(diagnostics.end(), stage.assemblyErrors.begin(), stage.assemblyErrors.end());
        return;
    }
    std::vector<Diagnostic> read = readLog(stage.compileLog, stage.path);
    if (!stage.byteForByte)
        read = mapDiagnostics(std::move(read), stage.lineMap);
    diagnostics.insert(diagnostics.end(), read.begin(), read.end());
}
} // namespace

// Everything a build has to say, in the order of its report.
std::vector<Diagnostic> buildDiagnostics(const BuildResult& result)
{
    std::vector<Diagnostic> diagnostics;
    addStageDiagnostics(result.fragment, diagnostics);
    addStageDiagnostics(result.vertex, diagnostics);
    const std::vector<Diagnostic> linkDiagnostics = readLog(result.linkLog, result.pairPath);
    diagnostics.insert(diagnostics.end(), linkDiagnostics.begin(), linkDiagnostics.end());

    const bool errorGiven = std::any_of(diagnostics.begin(), diagnostics.end(), [](const Diagnostic& d) {
        return !d.passedThrough && d.severity == Severity::Error;
    });
    if (!result.built() && !errorGiven)
        diagnostics.push_back({result.pairPath, 0, 0, Severity::Error, buildProblem(result)});
    return diagnostics;
}
