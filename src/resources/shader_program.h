// The shader program, built from the two files of the shader pair with a report on standard output.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

// Bytes of a shader file that are used, and the size of the info-log buffer.
constexpr std::size_t SOURCE_BUFFER_SIZE = 10000;

// The path of one file of the current pair: "shaders/<name>" followed by the extension.
std::string shaderFilePath(const char* extension);

// Reads, compiles and links "shaders/<name>.fs" and "shaders/<name>.vs" into app.program.
void buildShaderProgram();

// The bytes the last build read from one file of the pair (".vs" or ".fs"); nothing when the last
// build did not read that file.
std::optional<std::string> lastBuildSource(const char* extension);
