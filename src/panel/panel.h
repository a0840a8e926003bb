// --panel: Dear ImGui's window over the picture (F2 shows or hides it) with the latest build, the
// program's own uniform values and the frame cost; GLUT's handlers for the panel's mode, which
// give the panel what it takes and the viewer's handlers everything else.
#pragma once

// The display callback with the panel: the start-up once, the values set, the scene, the panel
// over it, the swap, and the frame cost read.
void displayFrameWithPanel();

// Registers the panel's handlers in place of the viewer's: the same handlers are called for
// every key and pointer action the panel does not take.
void registerPanelHandlers();

// The current values as options, one "--uniform NAME=VALUE" line each, on standard output.
void printLiveValues();
