// The progress line of a long sequence: when to show it and what it says.
#include "render_tool/export/progress.h"

#include <cstdio>

namespace {
// A run shorter than this shows no progress at all.
constexpr double QUIET_SECONDS = 1.0;
// The least time between two updates, in place on a terminal and as plain lines otherwise.
constexpr double TERMINAL_INTERVAL = 0.1;
constexpr double PLAIN_INTERVAL = 1.0;
// Erases the rest of the terminal's line, should the new text be shorter than the old.
constexpr const char* CLEAR_TO_END = "\033[K";
} // namespace

ProgressMeter::ProgressMeter(int total, bool onTerminal) : total_(total), onTerminal_(onTerminal) {}

// Frames done of all, the rate so far and the time left at that rate.
std::string ProgressMeter::line(int done, double seconds) const
{
    const double rate = seconds > 0.0 ? done / seconds : 0.0;
    const double left = rate > 0.0 ? (total_ - done) / rate : 0.0;
    char text[128];
    std::snprintf(text, sizeof text, "frame %d/%d, %.1f frames/s, %.0f s left", done, total_, rate, left);
    return text;
}

// The line as the stream wants it: over the old one on a terminal, on a line of its own otherwise.
std::string ProgressMeter::render(int done, double seconds)
{
    shown_ = true;
    lastShown_ = seconds;
    return onTerminal_ ? "\r" + line(done, seconds) + CLEAR_TO_END : line(done, seconds) + "\n";
}

// The text to write once done frames are finished.
std::string ProgressMeter::afterFrame(int done, double seconds)
{
    if (seconds < QUIET_SECONDS)
        return "";
    const double interval = onTerminal_ ? TERMINAL_INTERVAL : PLAIN_INTERVAL;
    if (shown_ && seconds - lastShown_ < interval)
        return "";
    return render(done, seconds);
}

// The last state and the end of the line, once a line was shown.
std::string ProgressMeter::finish(int done, double seconds)
{
    if (!shown_)
        return "";
    const std::string last = render(done, seconds);
    return onTerminal_ ? last + "\n" : last;
}
