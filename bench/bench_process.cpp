// The viewer's programs started as children by the benchmark programs.
#include "bench_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

extern char** environ;

// This process's environment with the changes made, the file actions that throw the output away
// and move into the folder, then the spawn.
int startInFolder(ChildProcess& child, const std::vector<std::string>& command, const std::string& folder,
                  const std::vector<EnvironmentChange>& changes)
{
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        const std::string name = variable.substr(0, variable.find('='));
        const bool changed = std::any_of(changes.begin(), changes.end(),
                                         [&name](const EnvironmentChange& change) { return change.name == name; });
        if (!changed)
            variables.push_back(variable);
    }
    for (const EnvironmentChange& change : changes)
        if (change.value != nullptr)
            variables.push_back(change.name + "=" + change.value);
    std::vector<char*> environment;
    for (std::string& variable : variables)
        environment.push_back(variable.data());
    environment.push_back(nullptr);

    std::vector<std::string> argv = command;
    argv.front() = std::filesystem::absolute(argv.front()).string();
    SpawnSetup setup;
    posix_spawn_file_actions_addchdir_np(&setup.actions, folder.c_str());
    posix_spawn_file_actions_addopen(&setup.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    return child.spawn(argv, setup, environment.data());
}
