// The command line as the option table read it, taken into the state record.
#include "app/command_line.h"

#include "app/app_state.h"

#include <iterator>

namespace {
// The fields the positional arguments fill, in their order on the command line.
std::string AppState::*const POSITIONAL_FIELDS[] = {
    &AppState::shaderName,
    &AppState::texture2DPath,
    &AppState::cubeMapBase,
};
} // namespace

// Takes the program path and up to three positional arguments, and points the record at the options.
void takeCommandLine(const std::string& programName, const Options& options)
{
    app.programName = programName;
    for (std::size_t i = 0; i < std::size(POSITIONAL_FIELDS) && i < options.positional.size(); ++i)
        app.*POSITIONAL_FIELDS[i] = options.positional[i];
    app.shaderFile = readShaderArgument(app.shaderName);
    app.screen = options.screen || app.shaderFile.impliesScreen;
    app.options = &options;
}
