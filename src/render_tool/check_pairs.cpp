// The build check: shader pairs built one after another in one GL context, each with its report
// on standard output and its diagnostics on standard error, then a count of those that failed.
#include "render_tool/check_pairs.h"

#include "app/app_state.h"
#include "conventions/shader_path.h"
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

// What makes two pairs one: the same name, or paths that lead to the same place.
std::string pairIdentity(const CheckedPair& pair)
{
    if (pair.path.empty())
        return "name:" + pair.name;
    std::error_code error;
    const fs::path canonical = fs::weakly_canonical(pair.path, error);
    return "path:" + (error ? pair.path : canonical.string());
}

// The pairs to check, each once, in the order first named; the default pair when none is named.
std::vector<CheckedPair> pairsToCheck(const Options& options)
{
    std::vector<CheckedPair> pairs;
    std::vector<std::string> identities;
    for (const std::string& argument : options.positional) {
        const CheckedPair pair = namesShaderFile(argument) ? CheckedPair{argument, {}} : checkedPairOf(argument);
        const std::string identity = pairIdentity(pair);
        if (std::find(identities.begin(), identities.end(), identity) == identities.end()) {
            pairs.push_back(pair);
            identities.push_back(identity);
        }
    }
    if (pairs.empty())
        pairs.push_back({app.shaderName, {}});
    return pairs;
}

// Whether shaders/ + relative + extension is the file the argument names: a shaders/ folder is
// here, and the argument is that file, or names no file yet (then the report names it under
// shaders/, as for a pair named by its name).
bool shaderFolderLeadsTo(const std::string& relative, const std::string& extension, const std::string& argument)
{
    std::error_code error;
    if (!fs::is_directory(SHADER_FOLDER, error))
        return false;
    if (!fs::exists(argument, error))
        return true;
    return fs::equivalent(fs::path(SHADER_FOLDER) / (relative + extension), argument, error);
}

// Builds one pair as F5 does, prints its diagnostics, and says whether it passed the check; its
// refused settings are added to the count.
bool checkOnePair(const CheckedPair& pair, const Options& options, int& refused)
{
    app.shaderName = pair.name;
    app.shaderPairPath = pair.path;
    app.shaderFile = readShaderArgument(pair.name);
    app.screen = options.screen;
    // With --screen the fragment file alone is checked, beside the program's own vertex shader.
    if (options.screen) {
        if (!app.shaderFile.isFile)
            app.shaderFile.fragmentPath = shaderFilePath(FRAGMENT_EXTENSION);
        app.shaderFile.isFile = true;
        app.shaderFile.vertexPath.clear();
    }
    const BuildResult& build = buildShaderProgramFrom({});
    refused += build.refusedSettings;

    // The directives' problems come first, as in the report.
    std::vector<Diagnostic> diagnostics = directiveDiagnostics(build);
    const std::vector<Diagnostic> built = buildDiagnostics(build);
    diagnostics.insert(diagnostics.end(), built.begin(), built.end());
    bool warned = false;
    for (Diagnostic& diagnostic : diagnostics) {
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
CheckedPair checkedPairOf(const std::string& argument)
{
    for (const std::string extension : PAIR_EXTENSIONS) {
        if (!argument.ends_with(extension))
            continue;
        const std::string stem = argument.substr(0, argument.size() - extension.size());
        const fs::path folder = fs::absolute(SHADER_FOLDER).lexically_normal();
        const std::string relative = fs::absolute(stem).lexically_normal().lexically_relative(folder).generic_string();
        if (!relative.empty() && shaderFolderLeadsTo(relative, extension, argument))
            return {relative, {}};
        return {{}, stem};
    }
    return {argument, {}};
}

// Checks every pair the options name in the current GL context.
CheckTotals checkPairs(const Options& options)
{
    const std::vector<CheckedPair> pairs = pairsToCheck(options);
    CheckTotals totals;
    totals.pairs = pairs.size();
    for (const CheckedPair& pair : pairs) {
        if (!checkOnePair(pair, options, totals.refusedSettings))
            ++totals.failed;
    }
    return totals;
}
