// The console help and the command line it reports.
#include "logic_fixture.h"

#include "app/command_line.h"
#include "app/help.h"
#include "options/options.h"
#include "console_capture.h"
#include "help_text.h"

#include <string>
#include <vector>

using ShellTest = LogicTest;

// The seventeen lines, tabs included, reach standard output without the caller flushing it.
TEST_F(ShellTest, HelpShowsTheDefaultFilesAndTheProgramPathAsGiven)
{
    app.programName = "/usr/local/bin/tesmorel";
    EXPECT_EQ(captureStdout(printHelp),
              expectedHelp("/usr/local/bin/tesmorel", "toon", "textures/crate.jpg", "textures/uffizi"));
}

// argv[0] is always taken; the positional arguments fill shader, 2D texture and cube map in that
// order, and a fourth one is ignored.
TEST_F(ShellTest, CommandLineTakesUpToThreePositionalArguments)
{
    struct Case {
        int argc;
        const char* shader;
        const char* texture2D;
        const char* cubeMap;
    };
    const Case cases[] = {
        {1, "toon", "textures/crate.jpg", "textures/uffizi"},
        {2, "glass", "textures/crate.jpg", "textures/uffizi"},
        {3, "glass", "img/wood.png", "textures/uffizi"},
        {4, "glass", "img/wood.png", "cubes/sky"},
        {5, "glass", "img/wood.png", "cubes/sky"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argc);
        resetViewer();
        const std::vector<std::string> words = {"glass", "img/wood.png", "cubes/sky", "extra"};
        const std::vector<std::string> arguments(words.begin(), words.begin() + (c.argc - 1));
        const ViewerSnapshot before = snapshot();

        const ParsedOptions parsed = parseOptions(VIEWER, arguments);
        takeCommandLine("bin/tesmorel", parsed.options);
        EXPECT_EQ(app.options, &parsed.options);

        EXPECT_EQ(app.programName, "bin/tesmorel");
        EXPECT_EQ(app.shaderName, c.shader);
        EXPECT_EQ(app.texture2DPath, c.texture2D);
        EXPECT_EQ(app.cubeMapBase, c.cubeMap);
        EXPECT_EQ(captureStdout(printHelp), expectedHelp("bin/tesmorel", c.shader, c.texture2D, c.cubeMap));

        // Only the four texts change.
        ViewerSnapshot expected = snapshot();
        expected.programName = before.programName;
        expected.shaderName = before.shaderName;
        expected.texture2DPath = before.texture2DPath;
        expected.cubeMapBase = before.cubeMapBase;
        EXPECT_TRUE(expected == before);
    }
}

// An empty argument is an empty value, not a missing one: its help line ends after "= ".
TEST_F(ShellTest, EmptyArgumentsAreTakenAsEmptyValues)
{
    const ParsedOptions parsed = parseOptions(VIEWER, {"", "", "cubes/sky"});
    takeCommandLine("tesmorel", parsed.options);

    EXPECT_EQ(app.shaderName, "");
    EXPECT_EQ(app.texture2DPath, "");
    const std::string help = captureStdout(printHelp);
    EXPECT_EQ(help, expectedHelp("tesmorel", "", "", "cubes/sky"));
    EXPECT_NE(help.find("\tshader = \n\t2d_texture = \n"), std::string::npos);
}
