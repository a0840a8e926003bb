// The shader pair built into a program, every step recorded in the result and nothing printed.
#include "shader_build/build.h"

#include "shader_build/source_file.h"
#include "conventions/shader_plan.h"
#include "conventions/source_facts.h"
#include "source/lines.h"
#include "uniforms/uniforms.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <regex>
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
bool readStage(const std::string& path, const std::optional<std::string>& given, StageResult& result)
{
    result.path = path;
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

// The stage's file with the files it includes and the pieces given, the directive lines of each
// replaced as it is pasted (an ES stage's #iUniform uniforms declared with a precision); a stage
// not read whole has no text and no directives.
DirectedSource assemble(const StageResult& stage, const Options& options, const SourcePieces& pieces, bool es)
{
    if (!stage.readWhole)
        return {};
    AssemblyInput input;
    input.path = stage.path;
    input.bytes = stage.source;
    input.includeDirs = options.includeDirs;
    for (const std::string& line : pieces.preludeLines)
        input.prelude += line + "\n";
    if (pieces.versionLine.starts_with(VERSION_DIRECTIVE))
        input.forcedVersion = pieces.versionLine.substr(VERSION_DIRECTIVE.size());
    input.epilogue = pieces.appendedText;
    return assembleWithDirectives(input, es);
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

// The origin of the line that defines Shadertoy's mainImage in an assembled text: the author's
// file and line; an added line when none does. Lines of comments only, and what follows // on a
// line, are passed over, so that a definition commented out does not take the place of the real one.
LineOrigin mainImageOrigin(const std::string& text, const LineMap& map)
{
    static const std::regex DEFINITION(R"(\bvoid\s+mainImage\s*\()");
    for (const SourceLine& line : readLines(text, false)) {
        const std::size_t index = static_cast<std::size_t>(line.number - 1);
        if (line.blank || index >= map.lines.size() || map.lines[index].file == LineOrigin::ADDED_BY_PROGRAM)
            continue;
        const std::string_view code = std::string_view(text).substr(line.begin, line.end - line.begin);
        const std::string_view beforeComment = code.substr(0, code.find("//"));
        if (std::regex_search(beforeComment.begin(), beforeComment.end(), DEFINITION))
            return map.lines[index];
    }
    return {};
}

// The main added after a Shadertoy source is the author's mainImage seen from outside: a remark
// on it (a mainImage of the wrong signature) is given at the line that defines mainImage.
void mapAddedMain(LineMap& map, const std::string& text)
{
    const LineOrigin origin = mainImageOrigin(text, map);
    if (origin.file == LineOrigin::ADDED_BY_PROGRAM)
        return;
    for (auto line = map.lines.rbegin(); line != map.lines.rend() && line->file == LineOrigin::ADDED_BY_PROGRAM; ++line)
        *line = origin;
}

// Completes a stage's source for the GL: the text assembled with its includes, assembled again
// with what its home program would declare for it when that text needs anything. A failed
// assembly leaves its errors as the stage's log. The files it read and sought join the result's.
void completeStage(StageResult& stage, bool es, AssembledSource source, const Options& options, ShaderStage which,
                   const SourceFacts& facts, const GlslVersion& version, const PlanContext& context,
                   BuildResult& result)
{
    if (source.ok()) {
        const SourcePieces pieces = planStage(which, facts, version, context);
        if (!pieces.empty())
            source = assemble(stage, options, pieces, es).assembled;
        if (source.ok() && !pieces.appendedText.empty())
            mapAddedMain(source.lineMap, source.text);
    }
    stage.assembled = std::move(source.text);
    stage.lineMap = std::move(source.lineMap);
    stage.byteForByte = source.byteForByte;
    stage.assemblyErrors = std::move(source.errors);
    for (const Diagnostic& error : stage.assemblyErrors)
        stage.compileLog += formatDiagnostic(error, DiagnosticFormat::Gcc) + "\n";
    // The program's own vertex shader is no file: nothing to watch or compare.
    if (stage.builtIn)
        return;
    noteFilesRead(result.filesRead, std::move(source.filesRead));
    for (std::string& path : source.filesSought) {
        if (std::find(result.filesSought.begin(), result.filesSought.end(), path) == result.filesSought.end())
            result.filesSought.push_back(std::move(path));
    }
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

// The channels the directives and the --texture iChannelN settings give; a setting wins over a
// directive's image, the directive's sampling stays. The fragment's directives come before the
// vertex stage's.
std::array<ChannelUse, 4> channelsOf(const DirectiveReading& fragment, const DirectiveReading& vertex,
                                     const std::vector<NamedValue>& textures)
{
    std::array<ChannelUse, 4> channels;
    for (std::size_t i = 0; i < channels.size(); ++i)
        channels[i].setting = vertex.channels[i].line != 0 && fragment.channels[i].line == 0 ? vertex.channels[i]
                                                                                           : fragment.channels[i];
    for (const NamedValue& texture : textures) {
        const int index = channelIndex(texture.name);
        if (index < 0)
            continue;
        ChannelSetting& setting = channels[static_cast<std::size_t>(index)].setting;
        setting.path = texture.value;
        setting.cubeMap = isCubeMapBase(texture.value);
        setting.line = 0;
        channels[static_cast<std::size_t>(index)].fromTextureOption = true;
    }
    return channels;
}

// The directives of both stages into the result: the channels, each annotation and each problem
// once (a file both stages include is read by each).
void takeDirectives(const DirectiveReading& fragment, const DirectiveReading& vertex, const Options& options,
                    BuildResult& result)
{
    result.channels = channelsOf(fragment, vertex, options.textures);
    for (const DirectiveReading* reading : {&fragment, &vertex}) {
        for (const UniformAnnotation& annotation : reading->uniforms) {
            const bool known = std::any_of(result.annotations.begin(), result.annotations.end(),
                                           [&](const UniformAnnotation& a) { return a.name == annotation.name; });
            if (!known)
                result.annotations.push_back(annotation);
        }
        for (const DirectiveProblem& problem : reading->problems) {
            if (std::find(result.directiveProblems.begin(), result.directiveProblems.end(), problem)
                != result.directiveProblems.end())
                continue;
            result.directiveProblems.push_back(problem);
            result.directiveLines.push_back(problemLine(problem));
        }
    }
}

// The channels, iChannel0 to iChannel3.
constexpr GLint CHANNEL_COUNT = 4;

// The texture target each sampler type of a channel reads.
const struct {
    GLenum samplerType;
    GLenum target;
} CHANNEL_TARGETS[] = {{GL_SAMPLER_2D, GL_TEXTURE_2D}, {GL_SAMPLER_CUBE, GL_TEXTURE_CUBE_MAP}};

// Points each iChannel sampler of the program in use at a unit of its own, the last four units
// of the GL, clear of the --texture images' units and of the samplers the feed moves after them,
// and notes the target its type reads; the --texture iChannelN settings are then the channels',
// not bound as other --texture images are.
void placeChannels(GLhandleARB program, BuildResult& result, const std::vector<NamedValue>& textures)
{
    GLint unitCount = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &unitCount);
    for (const ActiveUniform& uniform : programUniforms(program)) {
        const int index = channelIndex(uniform.name);
        if (index < 0)
            continue;
        ChannelUse& channel = result.channels[static_cast<std::size_t>(index)];
        const GLint unit = unitCount - CHANNEL_COUNT + index;
        const bool clear = unit >= FIRST_AUTHOR_TEXTURE_UNIT + static_cast<GLint>(textures.size());
        for (const auto& row : CHANNEL_TARGETS) {
            if (row.samplerType == uniform.type && clear) {
                channel.unit = unit;
                channel.target = row.target;
                glUniform1iARB(glGetUniformLocationARB(program, uniform.name.c_str()), unit);
            }
        }
    }
    for (std::size_t i = 0; i < result.samplerTargets.size() && i < textures.size(); ++i) {
        if (channelIndex(textures[i].name) >= 0)
            result.samplerTargets[i] = 0;
    }
}

// Whether a --uniform setting names the uniform, whole or an element or member of it.
bool setByOption(const std::string& name, const std::vector<NamedValue>& uniforms)
{
    return std::any_of(uniforms.begin(), uniforms.end(), [&](const NamedValue& setting) {
        return setting.name == name || setting.name.starts_with(name + "[") || setting.name.starts_with(name + ".");
    });
}

// Sets each #iUniform default on the program in use, unless a --uniform setting names the uniform.
void applyAnnotationDefaults(GLhandleARB program, const std::vector<UniformAnnotation>& annotations,
                             const std::vector<NamedValue>& uniforms)
{
    for (const UniformAnnotation& annotation : annotations) {
        if (setByOption(annotation.name, uniforms))
            continue;
        const GLint location = glGetUniformLocationARB(program, annotation.name.c_str());
        const std::vector<double>& value = annotation.value;
        if (location < 0 || value.empty())
            continue;
        std::array<GLfloat, 4> floats{};
        for (std::size_t i = 0; i < value.size() && i < floats.size(); ++i)
            floats[i] = static_cast<GLfloat>(value[i]);
        switch (annotation.type) {
        case AnnotationType::Int:
        case AnnotationType::Bool:
            glUniform1iARB(location, static_cast<GLint>(std::lround(value[0])));
            break;
        case AnnotationType::Float:
            glUniform1fARB(location, floats[0]);
            break;
        case AnnotationType::Vec2:
            glUniform2fARB(location, floats[0], floats[1]);
            break;
        case AnnotationType::Vec3:
        case AnnotationType::Color3:
            glUniform3fARB(location, floats[0], floats[1], floats[2]);
            break;
        case AnnotationType::Vec4:
        case AnnotationType::Color4:
            glUniform4fARB(location, floats[0], floats[1], floats[2], floats[3]);
            break;
        }
    }
}

// The name a report gives the program's own vertex shader.
constexpr const char* BUILT_IN_VERTEX = "(built-in vertex shader)";

// With --screen, whether the vertex stage is the program's own: no file named, or none there.
bool vertexBuiltIn(const ShaderFiles& files, const PairSources& given)
{
    if (!files.screen || given.vertex)
        return false;
    struct stat status{};
    return files.vertexPath.empty() || (stat(files.vertexPath.c_str(), &status) != 0 && errno == ENOENT);
}
} // namespace

ShaderFiles pairFiles(const std::string& pairPath, bool screen)
{
    return {pairPath, pairPath + FRAGMENT_EXTENSION, pairPath + VERTEX_EXTENSION, screen};
}

// Reads, compiles and links the pair at pairPath.
BuildResult buildProgram(const std::string& pairPath, const Options& options, KnownLogs& knownLogs,
                         const PairSources& given)
{
    return buildProgram(pairFiles(pairPath), options, knownLogs, given);
}

// Reads, compiles and links the files, then sets the author's settings on a program that linked.
BuildResult buildProgram(const ShaderFiles& files, const Options& options, KnownLogs& knownLogs,
                         const PairSources& given)
{
    const std::string& pairPath = files.name;
    BuildResult result;
    result.pairPath = pairPath;
    if (!shaderExtensionsAvailable()) {
        result.extensionsMissing = true;
        return result;
    }

    // Both files are read first: each stage's version and declarations depend on the other's.
    if (!readStage(files.fragmentPath, given.fragment, result.fragment))
        return result;
    result.filesRead.push_back({result.fragment.path, result.fragment.source});

    // The directives' lines are replaced first, in the file and in each file it includes, line for
    // line, so that the GL never meets them; what the source says, includes pasted, decides what
    // its home program would add.
    DirectedSource fragmentText = assemble(result.fragment, options, {}, false);
    const SourceFacts fragmentFacts = scanSource(fragmentText.assembled.text);

    // The vertex stage: the author's file, or with --screen and none the program's own, of the
    // version the fragment is compiled as, so that the two link.
    bool vertexRead = false;
    if (vertexBuiltIn(files, given)) {
        result.vertex.path = BUILT_IN_VERTEX;
        result.vertex.source = screenVertexShader(fragmentFacts, impliedVersion(fragmentFacts, ShaderStage::Fragment));
        result.vertex.readWhole = true;
        result.vertex.builtIn = true;
        vertexRead = true;
    } else {
        vertexRead = readStage(files.vertexPath, given.vertex, result.vertex);
        if (vertexRead)
            result.filesRead.push_back({result.vertex.path, result.vertex.source});
    }

    // The vertex stage's directives and text, likewise.
    DirectedSource vertexText = assemble(result.vertex, options, {}, false);
    const SourceFacts vertexFacts = scanSource(vertexText.assembled.text);
    const std::array<GlslVersion, 2> versions = pairVersions(vertexFacts, fragmentFacts);

    // An ES stage's #iUniform uniforms need a precision: such a stage is read again with one.
    if (versions[1].es && !fragmentText.directives.uniforms.empty())
        fragmentText = assemble(result.fragment, options, {}, true);
    if (versions[0].es && !vertexText.directives.uniforms.empty())
        vertexText = assemble(result.vertex, options, {}, true);
    takeDirectives(fragmentText.directives, vertexText.directives, options, result);
    PlanContext context;
    for (std::size_t i = 0; i < context.cubeChannels.size(); ++i)
        context.cubeChannels[i] = result.channels[i].setting.cubeMap;

    completeStage(result.fragment, versions[1].es, std::move(fragmentText.assembled), options, ShaderStage::Fragment,
                  fragmentFacts, versions[1], context, result);
    GlShaderObject fragment = compileStage(FRAGMENT_STAGE.type, result.fragment, knownLogs);
    if (!vertexRead)
        return result;
    completeStage(result.vertex, versions[0].es, std::move(vertexText.assembled), options, ShaderStage::Vertex,
                  vertexFacts, versions[0], context, result);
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

        // The channels' samplers and the annotations' defaults, on the program in use for them.
        const GLhandleARB previous = glGetHandleARB(GL_PROGRAM_OBJECT_ARB);
        glUseProgramObjectARB(program);
        placeChannels(program, result, options.textures);
        applyAnnotationDefaults(program, result.annotations, options.uniforms);
        glUseProgramObjectARB(previous);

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

// The directives' problems as warnings.
std::vector<Diagnostic> directiveDiagnostics(const BuildResult& result)
{
    std::vector<Diagnostic> diagnostics;
    for (const DirectiveProblem& problem : result.directiveProblems)
        diagnostics.push_back({problem.file, problem.line, 0, Severity::Warning, problem.message});
    return diagnostics;
}
