// The build check: shader pairs built one after another in one GL context, each with its report
// on standard output and its diagnostics on standard error, then a count of those that failed.
#include "render_tool/check_pairs.h"

#include "app/app_state.h"
#include "app/console.h"
#include "diagnostics/diagnostics.h"
#include "render_tool/build_outcome.h"
#include "resources/shader_program.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <vector>

namespace fs = std::filesystem;

namespace {
constexpr const char* SHADER_FOLDER = "shaders";
const char* const PAIR_EXTENSIONS[] = {".vs", ".fs"};

// The pairs to check, each once, in the order first named; the default pair when none is named.
std::vector<std::string> pairsToCheck(const Options& options)
{
    std::vector<std::string> pairs;
    for (const std::string& argument : options.positional) {
        const std::string pair = pairNameOf(argument);
        if (std::find(pairs.begin(), pairs.end(), pair) == pairs.end())
            pairs.push_back(pair);
    }
    if (pairs.empty())
        pairs.push_back(app.shaderName);
    return pairs;
}

// The diagnostics of one stage: its log read, or one line for a file that could not be read.
void addStageDiagnostics(const BuildLogs::Stage& stage, std::vector<Diagnostic>& diagnostics)
{
    if (stage.path.empty())
        return;
    if (!stage.read) {
        diagnostics.push_back({stage.path, 0, 0, Severity::Error, "could not open the file for reading"});
        return;
    }
    const std::vector<Diagnostic> read = readLog(stage.log, stage.path);
    diagnostics.insert(diagnostics.end(), read.begin(), read.end());
}

// Everything the latest build has to say, in the order of its report; a failure that left no
// error in any log gets one line naming the pair, so that no failed pair goes unmentioned.
std::vector<Diagnostic> buildDiagnostics(BuildOutcome outcome)
{
    const BuildLogs& logs = lastBuildLogs();
    const std::string pairPath = shaderFilePath("");
    std::vector<Diagnostic> diagnostics;
    addStageDiagnostics(logs.fragment, diagnostics);
    addStageDiagnostics(logs.vertex, diagnostics);
    const std::vector<Diagnostic> linkDiagnostics = readLog(logs.linkLog, pairPath);
    diagnostics.insert(diagnostics.end(), linkDiagnostics.begin(), linkDiagnostics.end());

    const bool errorGiven = std::any_of(diagnostics.begin(), diagnostics.end(), [](const Diagnostic& d) {
        return !d.passedThrough && d.severity == Severity::Error;
    });
    if (outcome != BuildOutcome::Built && !errorGiven)
        diagnostics.push_back({pairPath, 0, 0, Severity::Error, describeOutcome(outcome)});
    return diagnostics;
}

// Builds one pair as F5 does, prints its diagnostics, and says whether it passed the check.
bool checkOnePair(const std::string& pair, const Options& options)
{
    app.shaderName = pair;
    const GLhandleARB before = app.program;
    buildShaderProgram();
    const BuildOutcome outcome = buildOutcome(before);

    bool warned = false;
    for (Diagnostic& diagnostic : buildDiagnostics(outcome)) {
        if (!diagnostic.passedThrough && diagnostic.severity == Severity::Warning) {
            warned = true;
            // As a compiler told to treat warnings as errors says it.
            if (options.warningsAsErrors)
                diagnostic.severity = Severity::Error;
        }
        std::cerr << formatDiagnostic(diagnostic, options.diagnosticFormat) << '\n';
    }
    std::cerr.flush();
    return outcome == BuildOutcome::Built && !(warned && options.warningsAsErrors);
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
int checkPairs(const Options& options)
{
    glewInit();
    const std::vector<std::string> pairs = pairsToCheck(options);
    std::size_t failed = 0;
    std::int32_t refused = 0;
    for (const std::string& pair : pairs) {
        if (!checkOnePair(pair, options))
            ++failed;
        refused += app.refusedSettings;
    }
    // Every build counts its own refused settings; the caller is told those of all the pairs.
    app.refusedSettings = refused;
    const std::size_t total = pairs.size();
    printLine(std::to_string(total) + (total == 1 ? " pair: " : " pairs: ") + std::to_string(total - failed)
              + " built, " + std::to_string(failed) + " failed");
    return failed == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
