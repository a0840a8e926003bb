// The shader pair built into a program, every step recorded in the result and nothing printed.
#include "build/build.h"

#include "build/source_file.h"
#include "uniforms/uniforms.h"

#include <string>
#include <string_view>
#include <vector>

namespace {
// One stage of the pair: its file extension and its GL type.
struct ShaderStage {
    const char* extension;
    GLenum type;
};

const ShaderStage FRAGMENT_STAGE = {FRAGMENT_EXTENSION, GL_FRAGMENT_SHADER_ARB};
const ShaderStage VERTEX_STAGE = {VERTEX_EXTENSION, GL_VERTEX_SHADER_ARB};

// The bytes a UTF-8 editor may put before the first character; the GLSL compiler rejects them.
constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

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

// Reads one stage (or takes the bytes given) and compiles it; an empty holder when its file could
// not be read.
GlShaderObject compileStage(const ShaderStage& stage, const std::string& pairPath,
                            const std::optional<std::string>& given, StageResult& result)
{
    result.path = pairPath + stage.extension;
    if (given) {
        result.source = *given;
    } else {
        SourceRead read = readSourceFile(result.path);
        if (!read.bytes) {
            result.readProblem = read.why;
            return {};
        }
        result.source = std::move(*read.bytes);
    }
    result.readWhole = true;

    // The GL is given the text after a leading byte-order mark, which its compiler rejects.
    std::string_view source = result.source;
    if (source.starts_with(BYTE_ORDER_MARK))
        source.remove_prefix(BYTE_ORDER_MARK.size());
    GlShaderObject shader(glCreateShaderObjectARB(stage.type));
    const GLcharARB* text = source.data();
    const GLint length = static_cast<GLint>(source.size());
    glShaderSourceARB(shader.get(), 1, &text, &length);
    glCompileShaderARB(shader.get());
    result.compileLog = infoLog(shader.get());
    result.compiled = objectStatus(shader.get(), GL_OBJECT_COMPILE_STATUS_ARB);
    return shader;
}
} // namespace

// Reads, compiles and links the pair, then sets the author's settings on a program that linked.
BuildResult buildProgram(const std::string& pairPath, const Options& options, const PairSources& given)
{
    BuildResult result;
    if (!shaderExtensionsAvailable()) {
        result.extensionsMissing = true;
        return result;
    }

    GlShaderObject fragment = compileStage(FRAGMENT_STAGE, pairPath, given.fragment, result.fragment);
    if (!fragment)
        return result;
    GlShaderObject vertex = compileStage(VERTEX_STAGE, pairPath, given.vertex, result.vertex);
    if (!vertex)
        return result;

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
