// The shader argument as a path: which files are shaders, their partners in order, and when a
// fragment file alone is drawn over the window. Real files in a scratch folder.
#include "conventions/shader_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {
namespace fs = std::filesystem;

// Each test gets its own folder under the system temp directory, named with the process id so that
// runs in separate processes do not share one; the folder named dir.frag lets a directory with a
// shader extension be tried as an argument.
class ShaderPath : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("tesmorel_shader_path_" + std::to_string(getpid()));
        // remove_all first clears whatever an earlier run with the same process id left behind, so
        // the test starts from an empty folder.
        fs::remove_all(folder);
        fs::create_directories(folder / "dir.frag");
    }
    void TearDown() override { fs::remove_all(folder); }

    // Writes the file and returns its full path, the form the table hands to readShaderArgument;
    // the default text is a minimal main.
    std::string write(const std::string& name, const std::string& text = "void main() {}")
    {
        std::ofstream(folder / name) << text;
        return (folder / name).string();
    }
    // Builds the same path without creating anything, for arguments that must not exist on disk,
    // such as missing.frag.
    std::string at(const std::string& name) const { return (folder / name).string(); }

    fs::path folder;
};

TEST_F(ShaderPath, FilesAndTheirPartners)
{
    write("pair.frag");
    write("pair.vs");
    write("pair.vsh");
    write("lone.fsh");
    write("sea.glsl", "// Shadertoy\nvoid mainImage(out vec4 c, in vec2 p) { c = vec4(0.0); }");
    write("phong.vert");
    write("phong.glsl", "void main() { gl_FragColor = vec4(1.0); }");
    write("lib.glsl", "// void main() {}\nfloat blend(float x) { return x; }");
    write("half.vert");
    write("half.glsl", "float blend(float x) { return x; }");
    write("notes.txt");

    // An empty expected value is what every non-shader argument must give. pair.frag must pair
    // with pair.vs even though pair.vsh also exists, and a .glsl partner is taken only when it has
    // a main, as phong.glsl does and half.glsl does not.
    const struct {
        std::string argument;
        ShaderArgument expected;
    } cases[] = {
        {at("pair.frag"), {true, at("pair.vs"), at("pair.frag"), false}},
        {at("pair.vs"), {true, at("pair.vs"), at("pair.frag"), false}},
        {at("lone.fsh"), {true, "", at("lone.fsh"), true}},
        {at("sea.glsl"), {true, "", at("sea.glsl"), true}},
        {at("phong.vert"), {true, at("phong.vert"), at("phong.glsl"), false}},
        // A vertex file whose only partner is a library has no fragment file.
        {at("half.vert"), {true, at("half.vert"), "", false}},
        // Not shader files: today's meaning of the argument stays.
        {at("lib.glsl"), {}},
        {at("notes.txt"), {}},
        {at("missing.frag"), {}},
        {at("dir.frag"), {}},
        {"phong", {}},
        {"", {}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.argument);
        const ShaderArgument argument = readShaderArgument(entry.argument);
        EXPECT_EQ(argument.isFile, entry.expected.isFile);
        EXPECT_EQ(argument.vertexPath, entry.expected.vertexPath);
        EXPECT_EQ(argument.fragmentPath, entry.expected.fragmentPath);
        EXPECT_EQ(argument.impliesScreen, entry.expected.impliesScreen);
    }
}

// A relative argument is resolved from the working directory, so the test moves into the folder
// and moves back before checking that both paths keep their leading "./".
TEST_F(ShaderPath, PathsAreKeptAsGiven)
{
    write("wave.fs");
    write("wave.vert");
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    const ShaderArgument argument = readShaderArgument("./wave.fs");
    fs::current_path(previous);
    EXPECT_EQ(argument.fragmentPath, "./wave.fs");
    EXPECT_EQ(argument.vertexPath, "./wave.vert");
}

} // namespace
