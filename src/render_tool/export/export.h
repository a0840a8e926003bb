// Frame sequences of tesmorel-render: many frames of the viewer's own drawing, written as a
// numbered PNG sequence or as a video made by the ffmpeg program.
#pragma once

#include "options/options.h"

#include <string>

class OffscreenTarget;

// How a sequence ended: the exit status, and the line to print (standard output for status 0,
// standard error otherwise).
struct SequenceEnd {
    int exitStatus = 0;
    std::string message;
};

// True when the command line asks for a sequence: more than one frame, or an -o name with a
// counter or a video extension (a plain name with --frames 1 is the single picture, as without).
bool sequenceWanted(const Options& options);

// What can be refused before a window opens and anything is drawn: an -o name of no known form
// (exit 2), a video without the ffmpeg program (exit 2), a missing output folder (exit 1).
// Status 0 and no message when the sequence can go ahead.
SequenceEnd refuseSequence(const Options& options);

// Draws the frames through the viewer's drawScene into the bound target and writes them, with
// a progress line on standard error for long runs; the graphics start-up must have run and built
// the pair. A SIGINT or SIGTERM stops it cleanly between two frames.
SequenceEnd exportSequence(const Options& options, const OffscreenTarget& target);
