// Data files found in the working directory first, then in the installed data folder.
#pragma once

#include <string>

// The path under which the data file (a shader, an image, a cube-map base) is read: the path as
// given when it is absolute or when path + probeSuffix exists relative to the working directory;
// else the same relative path inside the installed data folder when path + probeSuffix exists there;
// else the path as given, so that the reader's own message names it as the user wrote it.
std::string locateDataFile(const std::string& path, const std::string& probeSuffix = {});

// The installed data folder of this executable: the build-time path from the programs' folder to
// the data, taken from the folder the running executable is in; empty when it cannot be told.
std::string installedDataFolder();
