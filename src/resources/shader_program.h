// The viewer's shader build: the pair the record names, built with the record's options, reported
// on standard output and taken into the record.
#pragma once

#include "shader_build/build.h"

#include <array>
#include <string>

// The path of one file of the current pair: "shaders/<name>" followed by the extension, relative to
// the working directory, or in the installed data folder when the pair's fragment file is only there;
// the record's shaderPairPath followed by the extension when that is set.
std::string shaderFilePath(const char* extension);

// The files the record's shader argument names: the pair's files (as shaderFilePath gives them),
// or the shader file given and its partner; with the record's --screen.
ShaderFiles currentShaderFiles();

// The vertex file and the fragment file the watch looks at, in that order: the current files, a
// fragment file without a partner beside the name its partner would have (.vert).
std::array<std::string, 2> watchedShaderFiles();

// Prints the build report of a result on standard output: the header, each stage's Ok line or
// log (or why its file could not be opened), the link's, then the settings' lines. Both programs
// report every build through it.
void printBuildReport(const BuildResult& result);

// Builds the pair the record names with the record's options, reading both files, prints the
// report and takes the result into the record (see buildShaderProgramFrom).
void buildShaderProgram();

// The same with bytes already read (by the watch): a new program replaces the one in use, the
// --texture targets follow a program that linked, and the result, its program taken out, is kept
// as the record's latest build, which is returned.
const BuildResult& buildShaderProgramFrom(const PairSources& given);
