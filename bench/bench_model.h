// The author's model: a sphere of about a million triangles made here, loaded by the viewer next to
// the model library's own import, and drawn next to a bare frame of the same buffers.
#pragma once

// Writes the model files and registers the model benchmarks.
void registerModelBenchmarks();
