// The console help: usage, the current files and the controls.
#include "app/help.h"

#include "app/app_state.h"
#include "app/console.h"

#include <string>

namespace {
// The controls, one line each, as the help lists them, and the line under --screen where it differs.
const struct {
    const char* line;
    const char* onScreen; // null: the same line
} CONTROL_LINES[] = {
    {"\tLeftMouseDrag = rotate camera", "\tLeftMouseDrag = move the shader's mouse (u_mouse, iMouse)"},
    {"\tMiddleMouseDrag = zoom camera", nullptr},
    {"\tRightMouseDrag = rotate light/cube map", nullptr},
    {"\tCtrl+MiddleMouseDrag = move light", nullptr},
    {"\tF5 = reload shaders", nullptr},
    {"\tW = toggle wireframe", nullptr},
    {"\tC = toggle object", nullptr},
    {"\tH = this help", nullptr},
    {"\tQ = quit", nullptr},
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
    for (const auto& control : CONTROL_LINES)
        printLine(app.screen && control.onScreen != nullptr ? control.onScreen : control.line);
}
