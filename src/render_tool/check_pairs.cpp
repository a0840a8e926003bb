// The build check: shader pairs built one after another in one GL context, each with its report
// on standard output and its diagnostics on standard error, then a count of those that failed.
#include "render_tool/check_pairs.h"

#include "app/app_state.h"
#include "conventions/shader_path.h"
#include "data/locate.h"
#include "diagnostics/diagnostics.h"
#include "resources/shader_program.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <iostream>
#include <vector>

namespace fs = std::filesystem;

namespace {
constexpr const char* SHADER_FOLDER = "shaders";
const char* const PAIR_EXTENSIONS[] = {".vs", ".fs"};

// Whether an argument is a shader file other than a pair's NAME.vs or NAME.fs (those name their
// pair in shaders/ as they always have).
bool namesShaderFile(const std::string& argument)
{
    const bool pairFile = std::any_of(std::begin(PAIR_EXTENSIONS), std::end(PAIR_EXTENSIONS),
                                      [&](const char* extension) { return argument.ends_with(extension); });
    return !pairFile && readShaderArgument(argument).isFile;
}

// The pairs to check, each once, in the order first named; the default pair when none is named.
std::vector<std::string> pairsToCheck(const Options& options)
{
    std::vector<std::string> pairs;
    for (const std::string& argument : options.positional) {
        const std::string pair = namesShaderFile(argument) ? argument : pairNameOf(argument);
        if (std::find(pairs.begin(), pairs.end(), pair) == pairs.end())
            pairs.push_back(pair);
    }
    if (pairs.empty())
        pairs.push_back(app.shaderName);
    return pairs;
}

// Builds one pair as F5 does, prints its diagnostics, and says whether it passed the check; its
// refused settings are added to the count.
bool checkOnePair(const std::string& pair, const Options& options, int& refused)
{
    app.shaderName = pair;
    app.shaderFile = readShaderArgument(pair);
    app.screen = options.screen;
    // With --screen the fragment file alone is checked, beside the program's own vertex shader.
    if (options.screen) {
        if (!app.shaderFile.isFile)
            app.shaderFile.fragmentPath = locateDataFile(std::string(SHADER_FOLDER) + "/" + pair, FRAGMENT_EXTENSION)
                + FRAGMENT_EXTENSION;
        app.shaderFile.isFile = true;
        app.shaderFile.vertexPath.clear();
    }
    const BuildResult& build = buildShaderProgramFrom({});
    refused += build.refusedSettings;

    bool warned = false;
    for (Diagnostic& diagnostic : buildDiagnostics(build)) {
        if (!diagnostic.passedThrough && diagnostic.severity == Severity::Warning) {
            warned = true;
            // As a compiler told to treat warnings as errors says it.
            if (options.warningsAsErrors)
                diagnostic.severity = Severity::Error;
        }
        std::cerr << formatDiagnostic(diagnostic, options.diagnosticFormat) << '\n';
    }
    std::cerr.flush();
    return build.built() && !(warned && options.warningsAsErrors);
}
} // namespace

// The pair a --check argument names.
std::string pairNameOf(const std::string& argument)
{
    std::string stem = argument;
    for (const char* extension : PAIR_EXTENSIONS) {
        if (stem.ends_with(extension)) {
            stem.resize(stem.size() - std::string(extension).size());
            break;
        }
    }
    if (stem == argument)
        return argument;
    const fs::path folder = fs::absolute(SHADER_FOLDER).lexically_normal();
    const fs::path relative = fs::absolute(stem).lexically_normal().lexically_relative(folder);
    return relative.empty() ? stem : relative.generic_string();
}

// Checks every pair the options name in the current GL context.
CheckTotals checkPairs(const Options& options)
{
    const std::vector<std::string> pairs = pairsToCheck(options);
    CheckTotals totals;
    totals.pairs = pairs.size();
    for (const std::string& pair : pairs) {
        if (!checkOnePair(pair, options, totals.refusedSettings))
            ++totals.failed;
    }
    return totals;
}
