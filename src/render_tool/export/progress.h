// The progress line of a long sequence: when to show it and what it says. Free of clocks and
// streams: the caller gives the elapsed seconds and writes the text.
#pragma once

#include <string>

// Decides, frame after frame, what goes to standard error.
class ProgressMeter {
public:
    // A sequence of total frames; onTerminal: the line is rewritten in place, otherwise printed
    // as plain lines, at most one a second.
    ProgressMeter(int total, bool onTerminal);

    // The text to write once done frames are finished, seconds after the first began; empty
    // while the run is younger than a second, and between updates.
    std::string afterFrame(int done, double seconds);

    // The text that closes the progress once the run ends with done frames: the last state and
    // a newline when a line was shown, nothing otherwise.
    std::string finish(int done, double seconds);

    // The progress line itself: frames done, frames per second and the time left.
    std::string line(int done, double seconds) const;

private:
    std::string render(int done, double seconds);

    int total_;
    bool onTerminal_;
    bool shown_ = false;
    double lastShown_ = 0.0;
};
