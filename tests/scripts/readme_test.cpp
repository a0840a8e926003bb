// README's examples as a reader runs them: every `sh` block, line by line, in a scratch copy of the
// data beside the build, with the GLSL files it shows saved first; and its table of options against
// the option table.
#include "child_process.h"
#include "x_server.h"

#include "options/options.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace fs = std::filesystem;

const fs::path SOURCE = TESMOREL_SOURCE_DIRECTORY;
const fs::path BUILD = TESMOREL_BUILD_DIRECTORY;

// The programs that run until they are quit; a README line that starts one is watched for a while
// and then ended.
const char* const INTERACTIVE_PROGRAMS[] = {"build/tesmorel"};
// How long an interactive program may take to show its first report, and how long it is then left
// to print the lines that follow the report.
constexpr double REPORT_SECONDS = 60.0;
constexpr auto AFTER_REPORT = std::chrono::milliseconds(1500);
constexpr int LINE_SECONDS = 240;

// A fenced block of README: its info string and its lines.
struct Block {
    std::string info;
    std::vector<std::string> lines;
};

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<Block> fencedBlocks(const std::string& text)
{
    std::vector<Block> blocks;
    std::istringstream in(text);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("```", 0) == 0) {
            if (!inside)
                blocks.push_back({line.substr(3), {}});
            inside = !inside;
        } else if (inside) {
            blocks.back().lines.push_back(line);
        }
    }
    return blocks;
}

// The commands of a shell block: its lines, a line ending in a backslash joined to the next, blank
// lines and comment lines left out.
std::vector<std::string> commands(const Block& block)
{
    std::vector<std::string> result;
    std::string pending;
    for (const std::string& line : block.lines) {
        if (!line.empty() && line.back() == '\\') {
            pending += line.substr(0, line.size() - 1);
            continue;
        }
        const std::string command = pending + line;
        pending.clear();
        const std::size_t start = command.find_first_not_of(' ');
        if (start != std::string::npos && command[start] != '#')
            result.push_back(command);
    }
    return result;
}

// The lines of a program's output that say something went wrong with the example's own files or
// settings: an image, a model or a shader file not found, a setting the pair cannot take.
std::string complaints(const std::string& output)
{
    static const std::regex complaint(R"(^(Could not .*|Uniform .*|Compile log for .*)$)");
    std::string found;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (std::regex_match(line, complaint))
            found += line + "\n";
    }
    return found;
}

bool startsInteractiveProgram(const std::string& command)
{
    for (const char* program : INTERACTIVE_PROGRAMS) {
        const std::string prefix = std::string(program) + " ";
        if (command == program || command.rfind(prefix, 0) == 0)
            return true;
    }
    return false;
}

// A folder with the data README's commands read, `build` leading to the build, and the GLSL files
// README shows saved under shaders/ by the names on their first lines (an included file's name
// may have folders).
struct ReadmeFolder {
    fs::path path;
    explicit ReadmeFolder(const std::vector<Block>& blocks)
    {
        char pattern[] = "/tmp/tesmorel-readme-XXXXXX";
        path = mkdtemp(pattern);
        fs::copy(SOURCE / "shaders", path / "shaders", fs::copy_options::recursive);
        fs::copy(SOURCE / "textures", path / "textures", fs::copy_options::recursive);
        fs::create_directory_symlink(BUILD, path / "build");
        static const std::regex fileName(R"(^// ([A-Za-z0-9_/]+\.(vs|fs|glsl))$)");
        std::smatch match;
        for (const Block& block : blocks) {
            if (block.info == "glsl" && !block.lines.empty() && std::regex_match(block.lines[0], match, fileName)) {
                const fs::path saved = path / "shaders" / match[1].str();
                fs::create_directories(saved.parent_path());
                std::ofstream file(saved);
                for (const std::string& line : block.lines)
                    file << line << "\n";
            }
        }
    }
    ~ReadmeFolder() { fs::remove_all(path); }
};

// Runs a command in the folder as bash runs it: to its end, or, for the viewer, until its first
// build report and the lines after it, then quits it. Says what went wrong, or nothing.
std::string runExample(const std::string& command, const fs::path& folder)
{
    const std::string inFolder = "cd '" + folder.string() + "' && ";
    const std::vector<EnvironmentChange> display = {{"DISPLAY", privateDisplay()}};
    if (!startsInteractiveProgram(command)) {
        const ChildResult result = runChild({"bash", "-c", inFolder + command}, display, LINE_SECONDS);
        if (result.exitStatus != 0)
            return "exit status " + std::to_string(result.exitStatus) + "\n" + result.out + result.err;
        const std::string found = complaints(result.out + result.err);
        return found.empty() ? "" : "complained:\n" + found;
    }

    // A log of its own, so that no earlier command's report is read as this one's.
    const fs::path log = folder / "viewer.log";
    fs::remove(log);
    // The viewer in the shell's place, so that ending the child ends the viewer.
    BackgroundChild viewer({"bash", "-c", inFolder + "exec " + command}, display, log.string());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(REPORT_SECONDS);
    while (viewer.running() && readFile(log).find("Link Ok\n") == std::string::npos
           && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!viewer.running()) {
        // Only a command that asks no window, such as --help, ends by itself.
        return viewer.exitStatus() == 0 ? "" : "ended with exit status " + std::to_string(viewer.exitStatus()) + "\n" + readFile(log);
    }
    std::this_thread::sleep_for(AFTER_REPORT);
    const std::string output = readFile(log);
    if (output.find("Link Ok\n") == std::string::npos)
        return "no build report within " + std::to_string(REPORT_SECONDS) + " s\n" + output;
    const std::string found = complaints(output);
    return found.empty() ? "" : "complained:\n" + found;
}

// Every command of README's `sh` blocks runs as written on a fresh clone's build; blocks marked
// `sh setup` (building, installing, hooks) are left out.
TEST(Readme, EveryShellExampleRuns)
{
    const std::vector<Block> blocks = fencedBlocks(readFile(SOURCE / "README.md"));
    ReadmeFolder folder(blocks);
    int examples = 0;
    for (const Block& block : blocks) {
        if (block.info != "sh")
            continue;
        for (const std::string& command : commands(block)) {
            ++examples;
            EXPECT_EQ(runExample(command, folder.path), "") << command;
        }
    }
    EXPECT_GT(examples, 0) << "README has no sh block";
}

// README's table of options names every option of both programs.
TEST(Readme, ListsEveryOption)
{
    const std::string readme = readFile(SOURCE / "README.md");
    for (const OptionRule& rule : optionRules()) {
        const std::string entry = std::string("| `") + rule.name;
        const std::string alias = std::string(", `") + rule.name + "`";
        EXPECT_TRUE(readme.find(entry) != std::string::npos || readme.find(alias) != std::string::npos) << rule.name;
    }
}
} // namespace
