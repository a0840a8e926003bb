// How the benchmark programs start the viewer's programs as children: in a folder, their output
// thrown away, the environment changed as asked, through the project's ChildProcess.
#pragma once

#include "sys/child_process.h"

#include <string>
#include <vector>

// A change to the child's environment: the variable set to the value, or unset when it is null.
struct EnvironmentChange {
    std::string name;
    const char* value;
};

// Starts the program (its path taken from this process's working folder) with its arguments in
// the folder, its output thrown away and the environment changed as given; 0, or the error
// number when it could not start.
int startInFolder(ChildProcess& child, const std::vector<std::string>& command, const std::string& folder,
                  const std::vector<EnvironmentChange>& changes = {});
