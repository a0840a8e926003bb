// The build check: shader pairs built one after another in one GL context, each with its report
// on standard output and its diagnostics on standard error, then a count of those that failed.
#pragma once

#include "options/options.h"

#include <cstddef>
#include <string>

// The pair a --check argument names: by its name under shaders/, or by its path.
struct CheckedPair {
    std::string name; // the pair's name under shaders/; empty when it is named by its path
    std::string path; // the pair's path without an extension; empty when it is named by its name
};

// Reads a --check argument: a name as it stands, or the path of one of the pair's files (NAME.vs
// or NAME.fs), which names the pair relative to the working directory's shaders/ when that folder
// leads to the file, and by the path as given otherwise (no shaders/ here, or one elsewhere).
CheckedPair checkedPairOf(const std::string& argument);

// How a check ended: the pairs checked, those that failed (did not build, or warned under
// --werror), and the --uniform and --texture settings refused, all pairs together.
struct CheckTotals {
    std::size_t pairs = 0;
    std::size_t failed = 0;
    int refusedSettings = 0;
};

// Checks every pair the options name (the default pair when none) in the current GL context,
// whose entry points must be loaded: each pair's report on standard output, its diagnostics on
// standard error.
CheckTotals checkPairs(const Options& options);
