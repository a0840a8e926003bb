// Paths taken apart, where the running program lives, and the helper programs beside it.
#pragma once

#include <string>

// The folder a path is in: "." for a bare name, "/" for a name in the root.
std::string folderOf(const std::string& path);
// The last component of a path.
std::string nameOf(const std::string& path);
// The running program's own file (/proc/self/exe); empty when the system will not tell.
std::string executablePath();
// A helper program of the project: the one of that name beside the running program when it is
// there and may be run, else the one at fallback (where the build made it, for the tests and the
// benchmarks, whose executables live in other folders of the build).
std::string helperProgram(const std::string& name, const std::string& fallback);
