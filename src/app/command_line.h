// The command line as the option table read it, taken into the state record.
#pragma once

#include "options/options.h"

#include <string>

// Takes the program path and up to three positional arguments (shader, 2D texture, cube-map base;
// later ones are ignored), reads what the shader argument names (a pair, or a shader file and
// whether it implies --screen), and points the record at the options, which must
// outlive it.
void takeCommandLine(const std::string& programName, const Options& options);
