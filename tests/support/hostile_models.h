// Small model files made to break a reader, each of a class that once crashed, hung or blew up
// the programs: written by the tests themselves. Free of X and GL.
#pragma once

#include <string>

// A glTF whose JSON opens 300,000 brackets: a recursive parser runs out of stack.
void writeBracketBomb(const std::string& path);
// A PLY header that never ends (no end_header line): a reader may loop for ever.
void writeEndlessPlyHeader(const std::string& path);
// A binary PLY whose one face claims 2^31 corners.
void writeHugeFaceList(const std::string& path);
// A binary PLY of a few hundred bytes claiming 10^8 vertices.
void writeManyClaimedVertices(const std::string& path);
// An ASCII PLY triangle whose third corner is vertex 7 of 3.
void writeOutOfRangeFace(const std::string& path);
// An OBJ triangle whose material library is the named file (a FIFO, say), beside it.
void writeObjNaming(const std::string& path, const std::string& materialFile);
