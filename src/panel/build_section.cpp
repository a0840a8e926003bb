// The Build section's lines, from the build's diagnostics in gcc's form.
#include "panel/build_section.h"

#include "diagnostics/diagnostics.h"

namespace {
constexpr const char* BUILT_LINE = "Built: compiled and linked";
} // namespace

// The verdict, the kept line, the diagnostics and the settings' lines.
std::vector<BuildSectionLine> buildSectionLines(const BuildResult& build, const KeptBuild& kept)
{
    using Look = BuildSectionLine::Look;
    std::vector<BuildSectionLine> lines;
    if (build.built()) {
        lines.push_back({BUILT_LINE, Look::Plain});
    } else {
        lines.push_back({"Failed: " + buildProblem(build), Look::Failure});
        if (kept.showing)
            lines.push_back({"Drawing the last good build (from " + kept.time + ")", Look::Kept});
    }
    // buildDiagnostics reads each stage's log and maps it through the stage's line map, as the
    // report and --watch's remarks do; an assembled text's line numbers are never shown.
    for (const Diagnostic& diagnostic : buildDiagnostics(build)) {
        const Look look = diagnostic.severity == Severity::Error ? Look::Failure : Look::Plain;
        lines.push_back({formatDiagnostic(diagnostic, DiagnosticFormat::Gcc), look});
    }
    for (const std::string& line : build.settingLines)
        lines.push_back({line, Look::Plain});
    return lines;
}
