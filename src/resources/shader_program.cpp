// The shader program, built from the two files of the shader pair with a report on standard output.
#include "resources/shader_program.h"

#include "app/app_state.h"
#include "app/console.h"
#include "data/locate.h"
#include "sys/file_descriptor.h"
#include "uniforms/uniforms.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <string_view>
#include <vector>

namespace {
constexpr const char* REPORT_HEADER = "-Compiling-------------------------------------";
constexpr const char* NO_EXTENSIONS = "GLSL or multitexture extensions not available";
constexpr const char* LINK_HEADING = "Compile log for link : ";
constexpr const char* LINK_OK = "Link Ok";

// One stage of the pair: its file extension, its GL type and the lines that report it.
struct ShaderStage {
    const char* extension;
    GLenum type;
    const char* logHeading;
    const char* okLine;
};

const ShaderStage FRAGMENT_STAGE = {
    ".fs", GL_FRAGMENT_SHADER_ARB, "Compile log for fragment shader : ", "Fragment shader Ok"};
const ShaderStage VERTEX_STAGE = {
    ".vs", GL_VERTEX_SHADER_ARB, "Compile log for vertex shader : ", "Vertex shader Ok"};

// The bytes a UTF-8 editor may put before the first character; the GLSL compiler rejects them.
constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// The logs of the latest build.
BuildLogs latestLogs;

// True when GLEW found every extension the viewer's shaders and textures need.
bool shaderExtensionsAvailable()
{
    return GLEW_ARB_shading_language_100 && GLEW_ARB_fragment_shader && GLEW_ARB_shader_objects
        && GLEW_ARB_vertex_shader && GLEW_ARB_multitexture;
}

// Reads the whole file into source; false when it is not a
// regular file, cannot be opened or read, or is too long for the GL's length type. The open does
// not wait: a FIFO with no writer is refused at once rather than blocking the viewer.
bool readSource(const std::string& path, std::string& source)
{
    const FileDescriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (!file.valid() || fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    source.clear();
    char chunk[65536];
    for (;;) {
        const ssize_t count = read(file.get(), chunk, sizeof chunk);
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        source.append(chunk, static_cast<std::size_t>(count));
        if (source.size() > static_cast<std::size_t>(INT_MAX))
            return false;
    }
    return true;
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

// Prints the Ok line when the object's log is empty and its status says it succeeded, otherwise
// the heading and the log as it stands, empty or not; the log is kept in log.
void report(GLhandleARB object, GLenum statusName, const char* heading, const char* okLine,
            std::string& log)
{
    log = infoLog(object);
    GLint status = GL_FALSE;
    glGetObjectParameterivARB(object, statusName, &status);
    if (log.empty() && status == GL_TRUE) {
        printLine(okLine);
        return;
    }
    printLine(heading);
    printLine(log);
}

// Reads and compiles one stage and reports it; 0 when its file cannot be opened.
GLhandleARB compileStage(const ShaderStage& stage, BuildLogs::Stage& logs)
{
    logs.path = shaderFilePath(stage.extension);
    if (!readSource(logs.path, logs.source)) {
        printLine("Could not open " + logs.path + " for reading");
        return 0;
    }
    logs.read = true;

    // The GL is given the text after a leading byte-order mark, which its compiler rejects.
    std::string_view source = logs.source;
    if (source.starts_with(BYTE_ORDER_MARK))
        source.remove_prefix(BYTE_ORDER_MARK.size());
    const GLhandleARB shader = glCreateShaderObjectARB(stage.type);
    const GLcharARB* text = source.data();
    const GLint length = static_cast<GLint>(source.size());
    glShaderSourceARB(shader, 1, &text, &length);
    glCompileShaderARB(shader);
    report(shader, GL_OBJECT_COMPILE_STATUS_ARB, stage.logHeading, stage.okLine, logs.log);
    return shader;
}

// The pair's path without an extension. Both files are read from one place: the working
// directory, or the installed data folder when the fragment file is only there.
std::string pairPath()
{
    return locateDataFile(std::string("shaders/") + app.shaderName, FRAGMENT_STAGE.extension);
}

// Links the two stages into a new program that replaces app.program; the shaders and the
// replaced program are flagged for deletion, so the GL frees them once nothing uses them.
void linkProgram(GLhandleARB fragment, GLhandleARB vertex)
{
    const GLhandleARB replaced = app.program;
    app.program = glCreateProgramObjectARB();
    glAttachObjectARB(app.program, fragment);
    glAttachObjectARB(app.program, vertex);
    glDeleteObjectARB(fragment);
    glDeleteObjectARB(vertex);
    glLinkProgramARB(app.program);
    report(app.program, GL_OBJECT_LINK_STATUS_ARB, LINK_HEADING, LINK_OK, latestLogs.linkLog);
    if (replaced != 0)
        glDeleteObjectARB(replaced);
}
} // namespace

// The path of one file of the current pair.
std::string shaderFilePath(const char* extension)
{
    return pairPath() + extension;
}

// The bytes the last build read from one file of the pair.
std::optional<std::string> lastBuildSource(const char* extension)
{
    const BuildLogs::Stage& stage
        = std::string_view(extension) == VERTEX_STAGE.extension ? latestLogs.vertex : latestLogs.fragment;
    if (!stage.read)
        return std::nullopt;
    return stage.source;
}

// Builds the shader pair named by app.shaderName; a file that cannot be opened ends the build and
// leaves app.program as it was.
void buildShaderProgram()
{
    latestLogs = BuildLogs{};
    printLine(REPORT_HEADER);
    if (!shaderExtensionsAvailable()) {
        app.program = 0;
        printLine(NO_EXTENSIONS);
        return;
    }

    const GLhandleARB fragment = compileStage(FRAGMENT_STAGE, latestLogs.fragment);
    if (fragment == 0)
        return;
    const GLhandleARB vertex = compileStage(VERTEX_STAGE, latestLogs.vertex);
    if (vertex == 0) {
        glDeleteObjectARB(fragment);
        return;
    }
    linkProgram(fragment, vertex);

    // The author's own uniforms and samplers on the new program, named after the pair's files.
    GLint linked = GL_FALSE;
    glGetObjectParameterivARB(app.program, GL_OBJECT_LINK_STATUS_ARB, &linked);
    if (linked == GL_TRUE)
        applyAuthorSettings(pairPath());
}

// The logs of the latest buildShaderProgram.
const BuildLogs& lastBuildLogs()
{
    return latestLogs;
}
