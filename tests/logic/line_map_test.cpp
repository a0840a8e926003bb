// Driver logs of an assembled source taken back to the author's files and lines, for every log
// format the diagnostics read: the rewritten log and the mapped diagnostics.
#include "diagnostics/diagnostics.h"

#include <gtest/gtest.h>

namespace {
// Assembled lines: 1 from a.fs:1, 2 added, 3 and 4 from lib/x.glsl:1 and :2, 5 from a.fs:3.
const LineMap MAP = {
    {"shaders/a.fs", "shaders/lib/x.glsl"},
    {{0, 1}, {LineOrigin::ADDED_BY_PROGRAM, 0}, {1, 1}, {1, 2}, {0, 3}},
};

// A log line as a driver writes it about the assembled source, and the line the author reads.
struct MappedLine {
    // Doubles as the gtest case name through the suite's name generator, so each label must be
    // unique and use only letters, digits and underscores.
    const char* label;
    const char* log;
    const char* mapped;
};

// Prints only the label, so a failing case is reported by its name rather than by its strings.
std::ostream& operator<<(std::ostream& out, const MappedLine& entry)
{
    return out << entry.label;
}

const MappedLine MAPPED_LINES[] = {
    {"mesa_error", "0:3(11): error: `colour' undeclared", "shaders/lib/x.glsl:1:11: error: `colour' undeclared"},
    {"mesa_warning", "0:5(22): warning: `c' used uninitialized", "shaders/a.fs:3:22: warning: `c' used uninitialized"},
    {"mesa_preprocessor_error", "0:4(1): preprocessor error: #if with no expression",
     "shaders/lib/x.glsl:2:1: error: #if with no expression"},
    {"mesa_preprocessor_warning", "0:1(9): preprocessor warning: Macro names containing \"__\" are reserved",
     "shaders/a.fs:1:9: warning: Macro names containing \"__\" are reserved"},
    {"mesa_other_string", "2:4(3): error: x", "shaders/lib/x.glsl:2:3: error: x"},
    {"mesa_past_the_end", "0:6(1): error: syntax error, unexpected end of file",
     "shaders/a.fs:3:1: error: syntax error, unexpected end of file"},
    {"nvidia", "0(4) : error C0000: syntax error", "shaders/lib/x.glsl:2: error: syntax error [C0000]"},
    {"amd", "WARNING: 0:5: warning(#402) Implicit truncation", "shaders/a.fs:3: warning: Implicit truncation [#402]"},
    {"apple_intel", "ERROR: 0:3: 'colour' : undeclared identifier", "shaders/lib/x.glsl:1: error: 'colour' : undeclared identifier"},
    {"glslang", "ERROR: 0:1: unexpected token", "shaders/a.fs:1: error: unexpected token"},
    {"added_line_stays", "0:2(5): error: `iTime' redeclared", "0:2(5): error: `iTime' redeclared"},
    {"no_line_stays", "error: fragment shader lacks `main'", "error: fragment shader lacks `main'"},
    {"summary_stays", "ERROR: 1 compilation errors.  No code generated.", "ERROR: 1 compilation errors.  No code generated."},
    {"unknown_stays", "Fragment info", "Fragment info"},
    {"line_zero_stays", "0:0(0): error: x", "0:0(0): error: x"},
};

class LogMapping : public ::testing::TestWithParam<MappedLine> {};

TEST_P(LogMapping, RewritesLinesThatMapToAFile)
{
    EXPECT_EQ(mapLog(GetParam().log, MAP), GetParam().mapped);
}

// The lambda names each instance after its label, for example Drivers/LogMapping.nvidia.
INSTANTIATE_TEST_SUITE_P(Drivers, LogMapping, ::testing::ValuesIn(MAPPED_LINES),
                         [](const ::testing::TestParamInfo<MappedLine>& entry) { return entry.param.label; });

TEST(LogMapping, KeepsLineEndingsAndBlankLines)
{
    // Each line keeps its own ending, whether "\r\n" or "\n", and the blank line between them
    // survives.
    EXPECT_EQ(mapLog("0:1(2): error: a\r\n\n0:3(4): warning: b\n", MAP),
              "shaders/a.fs:1:2: error: a\r\n\nshaders/lib/x.glsl:1:4: warning: b\n");
    EXPECT_EQ(mapLog("", MAP), "");
    // With an empty map, no line has an origin, so the log comes back as it was.
    EXPECT_EQ(mapLog("0:1(2): error: a", LineMap{}), "0:1(2): error: a");
}

TEST(DiagnosticMapping, GivesFileAndLineOrSaysTheLineWasAdded)
{
    const std::vector<Diagnostic> mapped = mapDiagnostics(
        readLog("0:4(7): error: a\n0:2(5): warning: b\nerror: c\nsome line\n", "shaders/a.fs"), MAP);
    ASSERT_EQ(mapped.size(), 4u);
    EXPECT_EQ(mapped[0], (Diagnostic{"shaders/lib/x.glsl", 2, 7, Severity::Error, "a", false}));
    EXPECT_EQ(mapped[1], (Diagnostic{"shaders/a.fs", 0, 0, Severity::Warning,
                                     "b (in a line added by the program)", false}));
    EXPECT_EQ(mapped[2], (Diagnostic{"shaders/a.fs", 0, 0, Severity::Error, "c", false}));
    // An unrecognised line still becomes an error, and it alone has the last field set.
    EXPECT_EQ(mapped[3], (Diagnostic{"shaders/a.fs", 0, 0, Severity::Error, "some line", true}));
    EXPECT_EQ(formatDiagnostic(mapped[0], DiagnosticFormat::Gcc), "shaders/lib/x.glsl:2:7: error: a");
    // When the line is 0, the Github form leaves out line and column.
    EXPECT_EQ(formatDiagnostic(mapped[1], DiagnosticFormat::Github),
              "::warning file=shaders/a.fs::b (in a line added by the program)");
}
} // namespace
