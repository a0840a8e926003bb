// The benchmark programs' own viewer window, opened the same way by the export and picture
// benchmarks, and the silencing of their output while the viewer reports.
#pragma once

#include <optional>
#include <utility>

// Standard output and standard error sent to /dev/null while it lives: build reports and progress
// lines are not what is timed.
class SilencedOutput {
public:
    SilencedOutput();
    ~SilencedOutput();
    SilencedOutput(const SilencedOutput&) = delete;
    SilencedOutput& operator=(const SilencedOutput&) = delete;

private:
    int saved_[2] = {-1, -1};
};

// Opens a GLUT window of the viewer's 640x480 under the title (at x, y when given), lets it be
// mapped, runs the viewer's state set-up and start-up on its default data in it, and draws and
// waits for one frame, its report silenced. False when the start-up built no program.
bool openViewerWindow(const char* programName, const char* title,
                      std::optional<std::pair<int, int>> position = std::nullopt);
