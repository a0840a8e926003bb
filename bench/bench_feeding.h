// A frame of a pair written for today's tutorials, fed by name, beside the same frame in bare GL.
#pragma once

// Registers the fed frame and its bare baseline, per object.
void registerFeedingBenchmarks();
