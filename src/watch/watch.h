// Rebuild on save: the two files of the pair watched from the viewer's idle handler.
#pragma once

// Looks for complete saves of the pair since the last call and rebuilds it, once per save, when
// its bytes changed; does nothing unless the record's options ask for --watch and the first build
// has been made.
void pollWatch();
