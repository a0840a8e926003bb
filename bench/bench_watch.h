// --watch in the viewer's process: what looking for saves costs at every idle moment, and a save
// to its rebuilt program, next to the bare compile and link.
#pragma once

// Registers the idle poll with nothing saved and the save rebuilt through the watch.
void registerWatchBenchmarks();
