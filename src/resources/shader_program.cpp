// The viewer's shader build: the pair the record names, built with the record's options, reported
// on standard output and taken into the record.
#include "resources/shader_program.h"

#include "app/app_state.h"
#include "app/console.h"
#include "data/locate.h"
#include "resources/channels.h"
#include "uniforms/uniforms.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace {
// The extensions named for the partner a shader file lacks: the first that readShaderArgument tries.
constexpr const char* PARTNERLESS_FRAGMENT = ".frag";
constexpr const char* PARTNERLESS_VERTEX = ".vert";

constexpr const char* REPORT_HEADER = "-Compiling-------------------------------------";
constexpr const char* NO_EXTENSIONS = "GLSL or multitexture extensions not available";

// How one step of the build is reported: the heading above its log, and the line when it went
// through with an empty log.
struct StepReport {
    const char* logHeading;
    const char* okLine;
};

const StepReport FRAGMENT_REPORT = {"Compile log for fragment shader : ", "Fragment shader Ok"};
const StepReport VERTEX_REPORT = {"Compile log for vertex shader : ", "Vertex shader Ok"};
const StepReport BUILT_IN_VERTEX_REPORT = {"Compile log for vertex shader : ", "Vertex shader Ok (built in)"};
const StepReport LINK_REPORT = {"Compile log for link : ", "Link Ok"};

// The Ok line when the log is empty and the step succeeded, otherwise the heading and the log as
// it stands, empty or not.
void printStep(const StepReport& step, const std::string& log, bool succeeded)
{
    if (log.empty() && succeeded) {
        printLine(step.okLine);
        return;
    }
    printLine(step.logHeading);
    printLine(log);
}

// One stage's report; false when its file could not be read, which ended the build.
bool printStage(const StepReport& step, const StageResult& stage)
{
    if (!stage.readWhole) {
        printLine("Could not open " + stage.path + " for reading");
        return false;
    }
    // A log of a source the GL was not given as the author's file is taken back to the files the
    // author wrote; the assembly's own errors are written so already.
    if (stage.byteForByte || !stage.assemblyErrors.empty())
        printStep(step, stage.compileLog, stage.compiled);
    else
        printStep(step, mapLog(stage.compileLog, stage.lineMap), stage.compiled);
    return true;
}

// The local time now, as HH:MM:SS.
std::string clockTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16] = {};
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

// With --keep-good, whether a build's program stays out of use: it failed to compile or link
// while an earlier build succeeded. A file that could not be read is left to the usual rule.
bool keepsGoodProgram(const BuildResult& result)
{
    return app.options->keepGood && !app.keptBuild.time.empty() && result.program && !result.built();
}

// Adds to the build's directive problems each channel whose image a directive named and that did
// not load, at its directive's file and line.
void noteChannelsNotLoaded(const std::vector<std::size_t>& channels, BuildResult& result)
{
    for (std::size_t i : channels) {
        const ChannelUse& channel = result.channels[i];
        if (channel.fromTextureOption || channel.setting.line == 0)
            continue;
        result.directiveProblems.push_back({channel.setting.file, channel.setting.line,
                                            "#iChannel" + std::to_string(i) + ": could not load image "
                                                + channel.setting.path});
    }
}

// The pair's path without an extension. Both files are read from one place: the path given, the
// working directory, or the installed data folder when the fragment file is only there.
std::string pairPath()
{
    if (!app.shaderPairPath.empty())
        return app.shaderPairPath;
    return locateDataFile(std::string("shaders/") + app.shaderName, FRAGMENT_EXTENSION);
}
} // namespace

// The path of one file of the current pair.
std::string shaderFilePath(const char* extension)
{
    return pairPath() + extension;
}

// The shader argument's files as given, or the pair's in shaders/.
ShaderFiles currentShaderFiles()
{
    if (!app.shaderFile.isFile)
        return pairFiles(pairPath(), app.screen);
    ShaderFiles files{app.shaderName, app.shaderFile.fragmentPath, app.shaderFile.vertexPath, app.screen};
    // A file without a partner names the file it lacks, so that its report says which; with
    // --screen a fragment file needs none.
    if (files.fragmentPath.empty())
        files.fragmentPath = std::filesystem::path(files.vertexPath).replace_extension(PARTNERLESS_FRAGMENT).string();
    if (files.vertexPath.empty() && !files.screen)
        files.vertexPath = std::filesystem::path(files.fragmentPath).replace_extension(PARTNERLESS_VERTEX).string();
    return files;
}

// The files the watch looks at: the vertex file where there is none is the one that would become
// the fragment file's partner.
std::array<std::string, 2> watchedShaderFiles()
{
    const ShaderFiles files = currentShaderFiles();
    std::string vertex = files.vertexPath;
    if (vertex.empty())
        vertex = std::filesystem::path(files.fragmentPath).replace_extension(PARTNERLESS_VERTEX).string();
    return {vertex, files.fragmentPath};
}

// Prints the build report of a result on standard output.
void printBuildReport(const BuildResult& result)
{
    printLine(REPORT_HEADER);
    if (result.extensionsMissing) {
        printLine(NO_EXTENSIONS);
        return;
    }
    for (const std::string& line : result.directiveLines)
        printLine(line);
    const StepReport& vertexReport = result.vertex.builtIn ? BUILT_IN_VERTEX_REPORT : VERTEX_REPORT;
    if (!printStage(FRAGMENT_REPORT, result.fragment) || !printStage(vertexReport, result.vertex))
        return;
    printStep(LINK_REPORT, result.linkLog, result.linked);
    for (const std::string& line : result.settingLines)
        printLine(line);
}

// Builds the pair the record names, reading both files.
void buildShaderProgram()
{
    buildShaderProgramFrom({});
}

// Builds the pair the record names from the bytes given, reports it and takes it into the record.
const BuildResult& buildShaderProgramFrom(const PairSources& given)
{
    BuildResult result = buildProgram(currentShaderFiles(), *app.options, app.knownLogs, given);
    ++app.buildSerial;
    printBuildReport(result);
    // Beside a viewer that rebuilds on save, the build's remarks in the form editors jump from.
    if (app.options->watch) {
        const std::vector<Diagnostic> diagnostics = buildDiagnostics(result);
        const bool remarks = std::any_of(diagnostics.begin(), diagnostics.end(),
                                         [](const Diagnostic& d) { return !d.passedThrough; });
        if (remarks) {
            for (const Diagnostic& diagnostic : diagnostics)
                printLine(formatDiagnostic(diagnostic, DiagnosticFormat::Gcc));
        }
    }

    // With --keep-good a failed build leaves the last good program drawing, and says so.
    const bool keep = keepsGoodProgram(result);
    if (keep)
        printLine("Kept the last good build (from " + app.keptBuild.time + ")");
    app.keptBuild.showing = keep;
    if (result.built())
        app.keptBuild.time = clockTime();

    // A build that read both files replaces the program in use, linked or not; without the
    // extensions there is no program at all; a file that could not be read keeps the one in use.
    // A program that has drawn a frame within the limit is kept aside, with its feed, until the
    // new one has too; the program kept goes on being fed as its own build planned.
    if (!keep && (result.program || result.extensionsMissing)) {
        if (app.programProven)
            keepProgramAside();
        app.program = std::move(result.program);
        app.programProven = false;
        ++app.programSerial;
        // The channels follow the program: its images when it linked, none otherwise. A
        // directive's image that did not load is one of its directive's problems.
        if (result.linked)
            noteChannelsNotLoaded(takeChannelTextures(result, app.program.get()), result);
        else
            app.channelTextures = {};
    } else {
        result.feed = std::move(app.lastBuild.feed);
    }

    // The --texture images go on their units, to the targets the new program's samplers want.
    if (result.linked && !keep) {
        app.authorTextures.resize(result.samplerTargets.size());
        for (std::size_t i = 0; i < app.authorTextures.size(); ++i) {
            app.authorTextures[i].unit = FIRST_AUTHOR_TEXTURE_UNIT + static_cast<GLint>(i);
            app.authorTextures[i].target = result.samplerTargets[i];
        }
    }
    app.lastBuild = std::move(result);
    return app.lastBuild;
}
