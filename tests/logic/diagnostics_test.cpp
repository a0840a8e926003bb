// Driver log lines read into diagnostics and written in gcc's form and as GitHub workflow
// commands, side by side; and the gcc lines read back by the patterns editors jump from.
#include "diagnostics/diagnostics.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace {
const std::string FS = "shaders/toon.fs";
const std::string PAIR = "shaders/toon";

// One log line as a driver wrote it, and the one line each form makes of it (nothing when the
// line is a summary that is dropped).
struct LogLineCase {
    const char* label;
    const char* line;
    std::string file;
    const char* gcc;
    const char* github;
};

std::ostream& operator<<(std::ostream& out, const LogLineCase& entry)
{
    return out << entry.label;
}

// Mesa's and glslang's lines were taken from their logs on this machine; the others as those
// drivers print them.
const LogLineCase LOG_LINES[] = {
    {"mesa_error", "0:4(11): error: `colour' undeclared", FS,
     "shaders/toon.fs:4:11: error: `colour' undeclared",
     "::error file=shaders/toon.fs,line=4,col=11::`colour' undeclared"},
    {"mesa_warning", "0:5(22): warning: `c' used uninitialized", FS,
     "shaders/toon.fs:5:22: warning: `c' used uninitialized",
     "::warning file=shaders/toon.fs,line=5,col=22::`c' used uninitialized"},
    {"mesa_syntax", "0:6(1): error: syntax error, unexpected '}', expecting ',' or ';'", FS,
     "shaders/toon.fs:6:1: error: syntax error, unexpected '}', expecting ',' or ';'",
     "::error file=shaders/toon.fs,line=6,col=1::syntax error, unexpected '}', expecting ',' or ';'"},
    {"mesa_preprocessor", "0:2(1): preprocessor error: #if with no expression", FS,
     "shaders/toon.fs:2:1: error: #if with no expression",
     "::error file=shaders/toon.fs,line=2,col=1::#if with no expression"},
    {"mesa_link", "error: fragment shader lacks `main'", PAIR,
     "shaders/toon: error: fragment shader lacks `main'",
     "::error file=shaders/toon::fragment shader lacks `main'"},
    {"mesa_link_continuation", ".error: fragment shader varying v not written by vertex shader", PAIR,
     ".error: fragment shader varying v not written by vertex shader",
     ".error: fragment shader varying v not written by vertex shader"},
    {"nvidia_error", "0(12) : error C0000: syntax error, unexpected '}', expecting ',' or ';' at token \"}\"", FS,
     "shaders/toon.fs:12: error: syntax error, unexpected '}', expecting ',' or ';' at token \"}\" [C0000]",
     "::error file=shaders/toon.fs,line=12::syntax error, unexpected '}', expecting ',' or ';' at token \"}\" [C0000]"},
    {"nvidia_warning", "0(7) : warning C7533: global variable gl_FragColor is deprecated after version 120", FS,
     "shaders/toon.fs:7: warning: global variable gl_FragColor is deprecated after version 120 [C7533]",
     "::warning file=shaders/toon.fs,line=7::global variable gl_FragColor is deprecated after version 120 [C7533]"},
    {"nvidia_section", "Fragment info", PAIR, "Fragment info", "Fragment info"},
    {"amd_error", "ERROR: 0:12: error(#132) Syntax error: \"}\" parse error", FS,
     "shaders/toon.fs:12: error: Syntax error: \"}\" parse error [#132]",
     "::error file=shaders/toon.fs,line=12::Syntax error: \"}\" parse error [#132]"},
    {"amd_warning", "WARNING: 0:5: warning(#402) Implicit truncation of vector from size: 4 to size: 3", FS,
     "shaders/toon.fs:5: warning: Implicit truncation of vector from size: 4 to size: 3 [#402]",
     "::warning file=shaders/toon.fs,line=5::Implicit truncation of vector from size: 4 to size: 3 [#402]"},
    {"amd_summary", "ERROR: error(#273) 1 compilation errors.  No code generated", FS, nullptr, nullptr},
    {"apple_intel_error", "ERROR: 0:12: 'colour' : undeclared identifier", FS,
     "shaders/toon.fs:12: error: 'colour' : undeclared identifier",
     "::error file=shaders/toon.fs,line=12::'colour' : undeclared identifier"},
    {"apple_intel_warning", "WARNING: 0:3: 'highp' : precision qualifier ignored", FS,
     "shaders/toon.fs:3: warning: 'highp' : precision qualifier ignored",
     "::warning file=shaders/toon.fs,line=3::'highp' : precision qualifier ignored"},
    {"glslang_error", "ERROR: 0:4: 'colour' : undeclared identifier ", FS,
     "shaders/toon.fs:4: error: 'colour' : undeclared identifier",
     "::error file=shaders/toon.fs,line=4::'colour' : undeclared identifier"},
    {"glslang_warning", "WARNING: 0:2: '#extension' : extension not supported: GL_foo_bar", FS,
     "shaders/toon.fs:2: warning: '#extension' : extension not supported: GL_foo_bar",
     "::warning file=shaders/toon.fs,line=2::'#extension' : extension not supported: GL_foo_bar"},
    {"glslang_link", "ERROR: Linking fragment stage: Missing entry point: Each stage requires one entry point", PAIR,
     "shaders/toon: error: Linking fragment stage: Missing entry point: Each stage requires one entry point",
     "::error file=shaders/toon::Linking fragment stage: Missing entry point: Each stage requires one entry point"},
    {"glslang_summary", "ERROR: 3 compilation errors.  No code generated.", FS, nullptr, nullptr},
    {"unknown_driver", "fragment.glsl(4): something went wrong", FS,
     "fragment.glsl(4): something went wrong", "fragment.glsl(4): something went wrong"},
};

class LogLine : public ::testing::TestWithParam<LogLineCase> {};

TEST_P(LogLine, WritesBothForms)
{
    const LogLineCase& entry = GetParam();
    const std::vector<Diagnostic> diagnostics = readLog(entry.line, entry.file);
    if (entry.gcc == nullptr) {
        EXPECT_TRUE(diagnostics.empty());
        return;
    }
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(formatDiagnostic(diagnostics[0], DiagnosticFormat::Gcc), entry.gcc);
    EXPECT_EQ(formatDiagnostic(diagnostics[0], DiagnosticFormat::Github), entry.github);
}

INSTANTIATE_TEST_SUITE_P(Drivers, LogLine, ::testing::ValuesIn(LOG_LINES),
                         [](const auto& named) { return std::string(named.param.label); });

// A whole log: one entry per line that says something, in order, whatever the line endings; the
// blank lines Mesa ends its logs with give nothing.
TEST(ReadLog, KeepsEveryLineInOrder)
{
    const std::string log = "0:4(11): error: `colour' undeclared\r\n0:5(22): warning: `c' used uninitialized\n"
                            "\n  \nsomething else\nERROR: 2 compilation errors.  No code generated.\n\n";
    const std::vector<Diagnostic> diagnostics = readLog(log, FS);
    const std::vector<Diagnostic> expected = {
        {FS, 4, 11, Severity::Error, "`colour' undeclared", false},
        {FS, 5, 22, Severity::Warning, "`c' used uninitialized", false},
        {FS, 0, 0, Severity::Error, "something else", true},
    };
    EXPECT_EQ(diagnostics, expected);
    EXPECT_TRUE(readLog("", FS).empty());
}

// The characters that workflow commands give a meaning to are escaped, in the message and more
// strictly in the file property, so that neither can end the command early or split it.
TEST(GithubForm, EscapesWorkflowCharacters)
{
    const Diagnostic diagnostic{"shaders/a,b:c%.fs", 3, 0, Severity::Error, "100% wrong: a, b\nnext", false};
    EXPECT_EQ(formatDiagnostic(diagnostic, DiagnosticFormat::Github),
              "::error file=shaders/a%2Cb%3Ac%25.fs,line=3::100%25 wrong: a, b%0Anext");
}

// The lines of every driver case in gcc's form that carry a line number, as one stream.
std::vector<std::string> locatedGccLines()
{
    std::vector<std::string> lines;
    for (const LogLineCase& entry : LOG_LINES) {
        if (entry.gcc != nullptr && std::string(entry.gcc).starts_with(entry.file + ":")
            && std::isdigit(static_cast<unsigned char>(entry.gcc[entry.file.size() + 1])))
            lines.push_back(entry.gcc);
    }
    return lines;
}

// The diagnostic each located line came from, to compare what a matcher reads with.
Diagnostic sourceOf(const std::string& gccLine)
{
    for (const LogLineCase& entry : LOG_LINES) {
        if (entry.gcc != nullptr && gccLine == entry.gcc)
            return readLog(entry.line, entry.file).at(0);
    }
    return {};
}

// VS Code's $gcc problem matcher reads file, line, column, severity and message back from every
// line with a place.
TEST(GccForm, ProblemMatcherReadsEveryLocatedLine)
{
    const std::regex gcc(R"(^(.*?):(\d+):(\d*):?\s+(?:fatal\s+)?(warning|error):\s+(.*)$)");
    const std::vector<std::string> lines = locatedGccLines();
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, gcc)) << line;
        const Diagnostic source = sourceOf(line);
        EXPECT_EQ(match[1].str(), source.file) << line;
        EXPECT_EQ(std::stoi(match[2].str()), source.line) << line;
        EXPECT_EQ(match[3].str(), source.column > 0 ? std::to_string(source.column) : "") << line;
        EXPECT_EQ(match[4].str(), source.severity == Severity::Warning ? "warning" : "error") << line;
        EXPECT_EQ(match[5].str(), source.message) << line;
    }
}

// Vim, started without any configuration so that its default 'errorformat' applies, turns every
// located line into a valid quickfix entry with the file, line and column.
TEST(GccForm, VimQuickfixReadsEveryLocatedLine)
{
    if (std::system("command -v vim >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "vim is not installed";
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("tesmorel-vim-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::vector<std::string> lines = locatedGccLines();
    {
        std::ofstream errors(folder / "errors.txt");
        for (const std::string& line : lines)
            errors << line << '\n';
    }
    const std::string script = "cgetfile " + (folder / "errors.txt").string()
        + " | call writefile(map(getqflist(), {_, e -> e.valid . '|' . bufname(e.bufnr) . '|' . e.lnum . '|' . e.col}), '"
        + (folder / "read.txt").string() + "') | qa!";
    const std::string command = "vim -u NONE -i NONE -N -n -es -c \"" + script + "\" </dev/null >/dev/null 2>&1";
    std::system(command.c_str());

    std::ifstream read(folder / "read.txt");
    std::vector<std::string> entries;
    for (std::string entry; std::getline(read, entry);)
        entries.push_back(entry);
    std::filesystem::remove_all(folder);

    ASSERT_EQ(entries.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Diagnostic source = sourceOf(lines[i]);
        EXPECT_EQ(entries[i], "1|" + source.file + "|" + std::to_string(source.line) + "|" + std::to_string(source.column))
            << lines[i];
    }
}
} // namespace
