// The panel's cost per frame: the viewer's frame with it open, with it closed, and without it.
#pragma once

// Registers the three frames of the teapot, one after another in the same run.
void registerPanelBenchmarks();
