// The console help: usage, the current files and the controls.
#include "app/help.h"

#include "app/app_state.h"
#include "app/console.h"

#include <string>

namespace {
// The controls, one line each, as the help lists them.
const char* const CONTROL_LINES[] = {
    "\tLeftMouseDrag = rotate camera",
    "\tMiddleMouseDrag = zoom camera",
    "\tRightMouseDrag = rotate light/cube map",
    "\tCtrl+MiddleMouseDrag = move light",
    "\tF5 = reload shaders",
    "\tW = toggle wireframe",
    "\tC = toggle object",
    "\tH = this help",
    "\tQ = quit",
};
} // namespace

// Writes the usage line, the current file settings and the controls.
void printHelp()
{
    printLine("Usage :");
    printLine("\t" + app.programName + " [shader] [2d_texture] [cube_map]");
    printLine("Current values:");
    printLine("\tshader = " + app.shaderName);
    printLine("\t2d_texture = " + app.texture2DPath);
    printLine("\tcube_map = " + app.cubeMapBase);
    printLine("");
    printLine("Controls:");
    for (const char* line : CONTROL_LINES)
        printLine(line);
}
