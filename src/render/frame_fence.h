// The end of a frame: a fence after its commands, so that the caller can go on while the GL draws
// and learn when the frame is done and how long it took.
#pragma once

// Puts a fence after the commands of the frame just drawn and flushes them to the GL, which draws
// them while the caller goes on; the frame's clock starts at the call. A frame still in flight is
// forgotten (the caller waits for it first). Without fence entry points the GL is waited for here.
void fenceFrame();

// True while the GL has not finished the frame last fenced.
bool frameInFlight();

// Waits at most this long for the frame in flight to finish; true when none is in flight then.
bool waitForFrame(double seconds);

// Seconds the frame in flight has taken so far; 0 when none is in flight.
double frameInFlightSeconds();

// Seconds the last finished frame took, from its fence to the moment it was seen finished; 0
// before any.
double finishedFrameSeconds();
