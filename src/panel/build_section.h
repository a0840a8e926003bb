// The text of the panel's Build section, free of ImGui: the latest build's verdict, the kept
// build's line, the diagnostics where the author wrote them, and the settings' lines.
#pragma once

#include "app/app_state.h"
#include "shader_build/build.h"

#include <string>
#include <vector>

// One line of the Build section and how it is shown.
struct BuildSectionLine {
    enum class Look {
        Plain,
        Failure, // the verdict of a failed build, and an error
        Kept,    // the picture is the last good build's
    };
    std::string text;
    Look look = Look::Plain;
};

// The Build section's lines for a build: "Built: ..." or "Failed: <what failed>", the kept build's
// line while the picture is its, every diagnostic as file:line:col: message taken back to the
// files the author wrote (the #include'd ones too) as the report takes it, then the settings'
// lines.
std::vector<BuildSectionLine> buildSectionLines(const BuildResult& build, const KeptBuild& kept);
