// The shader program, built from the two files of the shader pair with a report on standard output.
#pragma once

#include <optional>
#include <string>

// The path of one file of the current pair: "shaders/<name>" followed by the extension, relative to
// the working directory, or in the installed data folder when the pair's fragment file is only there.
std::string shaderFilePath(const char* extension);

// Reads, compiles and links "shaders/<name>.fs" and "shaders/<name>.vs" into app.program, then
// sets the author's --uniform and --texture settings on it when it linked.
void buildShaderProgram();

// What the latest build read and the logs the GL gave it, for those who explain a build further.
struct BuildLogs {
    // One stage: the file it tried (empty when the build did not reach it), whether the file was
    // read whole, its bytes as read, and its compile log.
    struct Stage {
        std::string path;
        bool read = false;
        std::string source;
        std::string log;
    };
    Stage fragment;
    Stage vertex;
    std::string linkLog;
};

// The logs of the latest buildShaderProgram; a stage the build did not reach is left empty.
const BuildLogs& lastBuildLogs();

// Turns the GL's on-disk shader cache off for this process, unless the environment already says
// whether to use it; must run before the GL context is made.
void keepShaderLogsFresh();

// The bytes the last build read from one file of the pair (".vs" or ".fs"); nothing when the last
// build did not read that file.
std::optional<std::string> lastBuildSource(const char* extension);
