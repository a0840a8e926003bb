// Paths taken apart, and where the running program lives.
#pragma once

#include <string>

// The folder a path is in: "." for a bare name, "/" for a name in the root.
std::string folderOf(const std::string& path);
// The last component of a path.
std::string nameOf(const std::string& path);
// The running program's own file (/proc/self/exe); empty when the system will not tell.
std::string executablePath();
