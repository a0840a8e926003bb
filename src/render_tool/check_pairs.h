// The build check: shader pairs built one after another in one GL context, each with its report
// on standard output and its diagnostics on standard error, then a count of those that failed.
#pragma once

#include "options/options.h"

#include <string>

// The pair a --check argument names: a name as it stands, or the path of one of the pair's files
// (NAME.vs or NAME.fs) taken relative to shaders/.
std::string pairNameOf(const std::string& argument);

// Checks every pair the options name (the default pair when none) in the current GL context;
// the exit status: 0 when every pair built (and, with --werror, gave no warning), 1 otherwise.
int checkPairs(const Options& options);
