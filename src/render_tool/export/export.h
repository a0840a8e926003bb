// Frame sequences of tesmorel-render: many frames of the viewer's own drawing, written as a
// numbered PNG sequence or as a video made by the ffmpeg program.
#pragma once

#include "options/options.h"

#include <string>

class OffscreenTarget;

// How a sequence went.
enum class SequenceOutcome {
    Written,     // every frame written and kept (or, before the start, nothing against it)
    Refused,     // the command line asks for what cannot be made: an -o name, a range, sides
    Failed,      // the run could not start or a frame, the GL or the encoder failed
    Interrupted, // a SIGINT or SIGTERM stopped it between two frames
};

// How a sequence ended, and the line that says so.
struct SequenceEnd {
    SequenceOutcome outcome = SequenceOutcome::Written;
    int signal = 0; // the signal that stopped an interrupted run
    std::string message;
};

// True when the command line asks for a sequence: more than one frame, or an -o name with a
// counter or a video extension (a plain name with --frames 1 is the single picture, as without).
bool sequenceWanted(const Options& options);

// What can be refused before a window opens and anything is drawn: an -o name of no known form
// or a video without the ffmpeg program (Refused), a missing output folder (Failed). Written and
// no message when the sequence can go ahead.
SequenceEnd refuseSequence(const Options& options);

// Draws the frames through the viewer's drawScene into the bound target and writes them, with
// a progress line on standard error for long runs; the graphics start-up must have run and built
// the pair. A SIGINT or SIGTERM stops it cleanly between two frames.
SequenceEnd exportSequence(const Options& options, const OffscreenTarget& target);
