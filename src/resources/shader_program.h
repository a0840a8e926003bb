// The shader program, built from the two files of the shader pair with a report on standard output.
#pragma once

#include <cstddef>
#include <string>

// Bytes of a shader file that are used, and the size of the info-log buffer.
constexpr std::size_t SOURCE_BUFFER_SIZE = 10000;

// The path of one file of the current pair: "shaders/<name>" followed by the extension, relative to
// the working directory, or in the installed data folder when the pair's fragment file is only there.
std::string shaderFilePath(const char* extension);

// Reads, compiles and links "shaders/<name>.fs" and "shaders/<name>.vs" into app.program, then
// sets the author's --uniform and --texture settings on it when it linked.
void buildShaderProgram();
