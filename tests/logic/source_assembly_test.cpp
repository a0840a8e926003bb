// A stage's source assembled from fixture files in a scratch folder: the text handed to the GL, the
// origin of each of its lines, the files read, and one error line for every kind of bad input.
#include "scratch_files.h"
#include "source/assembly.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

using Files = FixtureFiles;
using Lines = std::vector<std::string>;

// Every test works in a fresh scratch folder, the working directory while it runs, so that the
// paths in the results read as an author's would.
class Assembly : public ::testing::Test {
protected:
    // Assembles the main file as the build would, from its bytes on disk.
    static AssembledSource assemble(const std::string& path, const std::vector<std::string>& dirs = {},
                                    const std::string& prelude = "", const std::string& forcedVersion = "",
                                    const std::string& epilogue = "")
    {
        // Read in binary mode so CRLF line ends and a leading mark reach assembleSource unchanged,
        // as the CRLF and byte-for-byte cases need.
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The fields are the path, its bytes, the include folders, then prelude, forced version
        // and epilogue, in the order of this helper's parameters.
        return assembleSource({path, bytes, dirs, prelude, forcedVersion, epilogue});
    }

    // Emptied between the cases of a table.
    ScratchWorkingFolder scratch_{"tesmorel-assembly"};
};

// The origin of every line as "path:line", or "+" for a line the program added.
Lines origins(const AssembledSource& source)
{
    // A line's file field indexes lineMap.files, and ADDED_BY_PROGRAM marks the prelude, forced
    // version and epilogue lines; at() throws on a bad index, so a wrong index fails the test
    // instead of reading past the vector.
    Lines lines;
    for (const LineOrigin& origin : source.lineMap.lines) {
        if (origin.file == LineOrigin::ADDED_BY_PROGRAM)
            lines.push_back("+");
        else
            lines.push_back(source.lineMap.files.at(static_cast<std::size_t>(origin.file)) + ":"
                            + std::to_string(origin.line));
    }
    return lines;
}

// The errors as gcc-form lines, as --check writes them.
Lines errorLines(const AssembledSource& source)
{
    // Each error becomes a "path:line: error: message" line, the form the expected strings in the
    // tables use.
    Lines lines;
    for (const Diagnostic& error : source.errors)
        lines.push_back(formatDiagnostic(error, DiagnosticFormat::Gcc));
    return lines;
}

// A fixture that assembles, and what it must give.
struct AssemblyCase {
    // Shown by SCOPED_TRACE when a row fails.
    const char* label;
    // Written into the emptied scratch folder before the row runs.
    Files files;
    std::vector<std::string> dirs;
    std::string prelude;
    std::string forcedVersion;
    std::string epilogue;
    std::string text;
    // One entry per line of text; a last line without a newline still counts.
    Lines origins;
};

// A relative path, so results read as paths under the scratch folder that is the working
// directory.
const std::string MAIN = "shaders/a.fs";

TEST_F(Assembly, PastesIncludesAndKeepsTheOriginOfEveryLine)
{
    const AssemblyCase cases[] = {
        {"quoted_beside_the_including_file_at_any_depth",
         {{MAIN, "// a\n#include \"lib/x.glsl\"\nvoid main() {}\n"},
          {"shaders/lib/x.glsl", "float x;\n#include \"y.glsl\"\n"},
          {"shaders/lib/y.glsl", "float y;"}},
         {}, "", "", "",
         "// a\nfloat x;\nfloat y;\nvoid main() {}\n",
         {"shaders/a.fs:1", "shaders/lib/x.glsl:1", "shaders/lib/y.glsl:1", "shaders/a.fs:3"}},
        {"quoted_prefers_the_files_folder_then_the_folders_in_order",
         {{MAIN, "#include \"n.glsl\"\n#include \"m.glsl\"\n"},
          {"shaders/n.glsl", "beside;\n"}, {"one/n.glsl", "one;\n"},
          {"one/m.glsl", "one m;\n"}, {"two/m.glsl", "two m;\n"}},
         {"one", "two"}, "", "", "",
         "beside;\none m;\n", {"shaders/n.glsl:1", "one/m.glsl:1"}},
        {"angled_searches_the_folders_only",
         {{MAIN, "#include <n.glsl>\n"}, {"shaders/n.glsl", "beside;\n"}, {"two/n.glsl", "two;\n"}},
         {"one", "two"}, "", "", "",
         "two;\n", {"two/n.glsl:1"}},
        {"twice_without_pragma_once_twice_with_it_once",
         {{MAIN, "#include \"t.glsl\"\n#include \"t.glsl\"\n#include \"o.glsl\"\n#include \"o.glsl\"\n"},
          {"shaders/t.glsl", "t;\n"}, {"shaders/o.glsl", "#pragma once\no;\n"}},
         {}, "", "", "",
         "t;\nt;\n#pragma once\no;\n",
         {"shaders/t.glsl:1", "shaders/t.glsl:1", "shaders/o.glsl:1", "shaders/o.glsl:2"}},
        {"directives_only_where_the_preprocessor_sees_them",
         {{MAIN, "// #include \"none\"\n/*\n#include \"none\"\n*/ x;\n  /* c */ # include \"i.glsl\" // ok\n"
                 "// a comment that goes on \\\n#include \"none\"\n#include \\\n\"i.glsl\"\ny;\n"},
          {"shaders/i.glsl", "i;\n"}},
         {}, "", "", "",
         "// #include \"none\"\n/*\n#include \"none\"\n*/ x;\ni;\n// a comment that goes on \\\n#include \"none\"\ni;\ny;\n",
         {"shaders/a.fs:1", "shaders/a.fs:2", "shaders/a.fs:3", "shaders/a.fs:4", "shaders/i.glsl:1",
          "shaders/a.fs:6", "shaders/a.fs:7", "shaders/i.glsl:1", "shaders/a.fs:10"}},
        {"directive_name_split_by_a_backslash",
         {{MAIN, "#inc\\\nlude \"i.glsl\"\nz;\n"}, {"shaders/i.glsl", "i;\n"}},
         {}, "", "", "", "i;\nz;\n", {"shaders/i.glsl:1", "shaders/a.fs:3"}},
        {"dot_dot_may_leave_the_tree",
         {{"tree/" + MAIN, "#include \"../../outside.glsl\"\n"}, {"outside.glsl", "out;\n"}},
         {}, "", "", "", "out;\n", {"outside.glsl:1"}},
        {"crlf_lines_and_a_last_line_without_newline",
         {{MAIN, "a;\r\n#include \"c.glsl\"\r\nb;"}, {"shaders/c.glsl", "c;\r\nd;"}},
         {}, "", "", "",
         "a;\r\nc;\r\nd;\nb;", {"shaders/a.fs:1", "shaders/c.glsl:1", "shaders/c.glsl:2", "shaders/a.fs:3"}},
        {"added_lines_after_version_and_extensions",
         {{MAIN, "// about\n#version 330 core\n\n#extension GL_ARB_x : enable\nout vec4 c;\n"}},
         {}, "uniform float t;\n", "300 es", "void f() {}",
         "// about\n#version 330 core\n\n#extension GL_ARB_x : enable\nuniform float t;\nout vec4 c;\nvoid f() {}",
         {"shaders/a.fs:1", "shaders/a.fs:2", "shaders/a.fs:3", "shaders/a.fs:4", "+", "shaders/a.fs:5", "+"}},
        {"forced_version_when_the_file_has_none",
         {{MAIN, "#extension GL_ARB_x : enable\nvoid mainImage() {}"}},
         {}, "uniform float t;\n", "300 es", "void main() {}\n",
         "#version 300 es\n#extension GL_ARB_x : enable\nuniform float t;\nvoid mainImage() {}\nvoid main() {}\n",
         {"+", "shaders/a.fs:1", "+", "shaders/a.fs:2", "+"}},
        {"included_byte_order_mark_dropped",
         {{MAIN, "\xEF\xBB\xBF#include \"b.glsl\"\n"}, {"shaders/b.glsl", "\xEF\xBB\xBF" "b;\n"}},
         {}, "", "", "", "b;\n", {"shaders/b.glsl:1"}},
    };
    // The later rows show more rules: an include inside a comment, or on a line continued from a
    // // comment, is not a directive, while a backslash-newline may split a directive; an included
    // file's last line gets "\n"; added lines go after #version and #extension lines, and a forced
    // version goes first only when the file has none.
    for (const AssemblyCase& entry : cases) {
        SCOPED_TRACE(entry.label);
        // Clearing between rows keeps one row's files out of another row's search.
        scratch_.clear();
        writeFixtureFiles(entry.files);
        // Only the dot-dot row keeps its main file under tree/, so tree/shaders/../../outside.glsl
        // lands on outside.glsl at the scratch root.
        const std::string main = entry.files.contains("tree/" + MAIN) ? "tree/" + MAIN : MAIN;
        const AssembledSource source = assemble(main, entry.dirs, entry.prelude, entry.forcedVersion, entry.epilogue);
        EXPECT_EQ(errorLines(source), Lines{});
        EXPECT_EQ(source.text, entry.text);
        EXPECT_EQ(origins(source), entry.origins);
        // Every row pastes, adds or drops something, so none may be handed over byte for byte.
        EXPECT_FALSE(source.byteForByte);
    }
}

TEST_F(Assembly, AFileWithNothingToAddIsHandedOverByteForByte)
{
    const std::string texts[] = {
        "void main() { gl_FragColor = vec4(1.0); }\n",
        "#version 120\r\n// #include \"x\"\r\n#pragma once\r\nvoid main() {}",
        "",
    };
    for (const std::string& text : texts) {
        // Each text is tried with and without a leading mark: text must equal the file without the
        // mark, while filesRead keeps the bytes with it, so the mark is dropped even when
        // byteForByte holds.
        for (const std::string& mark : {std::string(), std::string("\xEF\xBB\xBF")}) {
            writeFixtureFiles({{MAIN, mark + text}});
            // A version to force changes nothing when the file has its own.
            const AssembledSource source = assemble(MAIN, {"lib"}, "", text.starts_with("#version") ? "110" : "");
            EXPECT_TRUE(source.byteForByte) << text;
            EXPECT_EQ(source.text, text);
            EXPECT_EQ(source.filesRead, (std::vector<FileRead>{{MAIN, mark + text}}));
            EXPECT_EQ(source.lineMap.lines.size(), origins(source).size());
            for (std::size_t i = 0; i < source.lineMap.lines.size(); ++i)
                EXPECT_EQ(source.lineMap.lines[i], (LineOrigin{0, static_cast<int>(i) + 1}));
        }
    }
}

// b.glsl names a.glsl by two spellings and a.fs includes it twice, yet filesRead lists it once, so
// both spellings count as one file.
TEST_F(Assembly, ReadsEveryFileOnceWithItsBytesAsRead)
{
    writeFixtureFiles({{MAIN, "#version 110\n#include \"lib/a.glsl\"\n#include \"lib/b.glsl\"\n#include \"lib/a.glsl\"\n"},
                       {"shaders/lib/a.glsl", "\xEF\xBB\xBF" "a;\n"},
                       {"shaders/lib/b.glsl", "#include \"a.glsl\"\n#include \"../lib/a.glsl\"\n"}});
    const AssembledSource source = assemble(MAIN);
    EXPECT_EQ(errorLines(source), Lines{});
    // version holds the number from the main file's #version line, without the directive word.
    EXPECT_EQ(source.version, "110");
    EXPECT_EQ(source.filesRead, (std::vector<FileRead>{
                                    {MAIN, "#version 110\n#include \"lib/a.glsl\"\n#include \"lib/b.glsl\"\n#include \"lib/a.glsl\"\n"},
                                    {"shaders/lib/a.glsl", "\xEF\xBB\xBF" "a;\n"},
                                    {"shaders/lib/b.glsl", "#include \"a.glsl\"\n#include \"../lib/a.glsl\"\n"}}));
    // Four copies: a.fs includes a.glsl, then b.glsl (which pastes it twice), then a.glsl again;
    // the mark is dropped from each copy.
    EXPECT_EQ(source.text, "#version 110\na;\na;\na;\na;\n");
}

// Where an #include looked and found nothing: each place once, in the order looked, whether a later
// place had the file (a file made at an earlier one would be taken instead) or none had.
TEST_F(Assembly, NotesWhereIncludesFoundNothing)
{
    // Worked: lib/n.glsl is sought beside a.fs, then in one, and found in two; m.glsl is sought in
    // all three places and found nowhere; the second include of lib/n.glsl adds nothing, since
    // each place is listed once.
    writeFixtureFiles({{MAIN, "#include \"lib/n.glsl\"\n#include \"m.glsl\"\n#include \"lib/n.glsl\"\n"},
                       {"two/lib/n.glsl", "n;\n"}});
    // one exists but is empty, so it is searched and noted as a place that had nothing.
    fs::create_directories("one");
    const AssembledSource source = assemble(MAIN, {"one", "two"});
    EXPECT_EQ(source.filesSought, (Lines{"shaders/lib/n.glsl", "one/lib/n.glsl", "shaders/m.glsl", "one/m.glsl",
                                         "two/m.glsl"}));
    // Only m.glsl is an error; a name that a later place had is only noted.
    EXPECT_EQ(errorLines(source), Lines{"shaders/a.fs:2: error: cannot open included file \"m.glsl\" (No such file or directory)"});
}

// Bad input and what the author is told: one line each, naming the file and line.
struct ErrorCase {
    const char* label;
    Files files;
    std::vector<std::string> dirs;
    // The expected lines, in order.
    Lines errors;
};

TEST_F(Assembly, BadInputGetsOneLineWithFileAndLine)
{
    // A cycle is reported at the include line that closes it, with the chain starting from the
    // file where it began; an angled name ignores the file beside the including file, and every
    // problem in one file is reported, not only the first.
    const ErrorCase cases[] = {
        {"missing", {{MAIN, "a;\nb;\n#include \"noise.glsl\"\n"}}, {"lib"},
         {"shaders/a.fs:3: error: cannot open included file \"noise.glsl\" (No such file or directory)"}},
        {"angled_without_folders", {{MAIN, "#include <noise.glsl>\n"}, {"shaders/noise.glsl", ""}}, {},
         {"shaders/a.fs:1: error: cannot open included file \"noise.glsl\" (No such file or directory; no -I folder was given)"}},
        {"cycle", {{MAIN, "a;\n#include \"lib/x.glsl\"\n"}, {"shaders/lib/x.glsl", "#include \"../a.fs\"\n"}}, {},
         {"shaders/a.fs:2: error: #include cycle: shaders/a.fs -> shaders/lib/x.glsl -> shaders/a.fs"}},
        {"self", {{MAIN, "#include \"a.fs\"\n"}}, {},
         {"shaders/a.fs:1: error: #include cycle: shaders/a.fs -> shaders/a.fs"}},
        {"cycle_below_the_main_file", {{MAIN, "#include \"x.glsl\"\n"}, {"shaders/x.glsl", "\n#include \"y.glsl\"\n"},
                                       {"shaders/y.glsl", "#include \"x.glsl\"\n"}}, {},
         {"shaders/x.glsl:2: error: #include cycle: shaders/x.glsl -> shaders/y.glsl -> shaders/x.glsl"}},
        {"directory", {{MAIN, "#include \"lib\"\n"}, {"shaders/lib/x", ""}}, {},
         {"shaders/a.fs:1: error: cannot open included file \"lib\" (Is a directory)"}},
        {"device", {{MAIN, "#include \"/dev/zero\"\n"}}, {},
         {"shaders/a.fs:1: error: cannot open included file \"/dev/zero\" (not a regular file)"}},
        {"no_name", {{MAIN, "a;\n#include\n"}}, {},
         {"shaders/a.fs:2: error: #include without a file name: expected \"NAME\" or <NAME>"}},
        {"no_name_but_a_comment", {{MAIN, "#include // x\n"}}, {},
         {"shaders/a.fs:1: error: #include without a file name: expected \"NAME\" or <NAME>"}},
        {"unterminated_quote", {{MAIN, "#include \"noise.glsl\n"}}, {},
         {"shaders/a.fs:1: error: unterminated file name in #include: missing closing \""}},
        {"unterminated_angle", {{MAIN, "#include <noise.glsl\n"}}, {},
         {"shaders/a.fs:1: error: unterminated file name in #include: missing closing >"}},
        {"bare_name", {{MAIN, "#include noise.glsl\n"}}, {},
         {"shaders/a.fs:1: error: #include expects \"NAME\" or <NAME>"}},
        {"empty_name", {{MAIN, "#include \"\"\n"}}, {}, {"shaders/a.fs:1: error: empty file name in #include"}},
        {"extra_text", {{MAIN, "#include \"x.glsl\" y\n"}, {"shaders/x.glsl", ""}}, {},
         {"shaders/a.fs:1: error: unexpected text after the file name of #include"}},
        {"version_in_an_included_file", {{MAIN, "#version 110\n#include \"x.glsl\"\n"}, {"shaders/x.glsl", "// x\n#version 110\n"}}, {},
         {"shaders/x.glsl:2: error: #version in an included file: only the stage's own file may have one"}},
        {"every_problem_of_a_file_at_once", {{MAIN, "#include \"one.glsl\"\n#include \"two.glsl\"\n"}}, {},
         {"shaders/a.fs:1: error: cannot open included file \"one.glsl\" (No such file or directory)",
          "shaders/a.fs:2: error: cannot open included file \"two.glsl\" (No such file or directory)"}},
    };
    // Every row must fail as a whole and may not be handed over unchanged.
    for (const ErrorCase& entry : cases) {
        SCOPED_TRACE(entry.label);
        scratch_.clear();
        writeFixtureFiles(entry.files);
        const AssembledSource source = assemble(MAIN, entry.dirs);
        EXPECT_FALSE(source.ok());
        EXPECT_FALSE(source.byteForByte);
        EXPECT_EQ(errorLines(source), entry.errors);
    }
}

// Opening a FIFO for reading can block until a writer appears, so the test only finishes if the
// file type refuses it first.
TEST_F(Assembly, AFifoIsRefusedWithoutWaitingForAWriter)
{
    writeFixtureFiles({{MAIN, "#include \"pipe.glsl\"\n"}});
    // ASSERT stops the test if the FIFO cannot be made, as the rest needs it.
    ASSERT_EQ(mkfifo("shaders/pipe.glsl", 0600), 0);
    EXPECT_EQ(errorLines(assemble(MAIN)),
              Lines{"shaders/a.fs:1: error: cannot open included file \"pipe.glsl\" (not a regular file)"});
}

TEST_F(Assembly, LimitsEndTheAssemblyWithOneLine)
{
    // A 200 MB file (sparse, so the test writes little) is refused before it is read.
    writeFixtureFiles({{MAIN, "#include \"big.glsl\"\n"}, {"shaders/big.glsl", ""}});
    // 200u << 20 is 200 × 1,048,576 = 209,715,200 bytes, far over the 16 MiB limit checked before
    // reading.
    fs::resize_file("shaders/big.glsl", 200u << 20);
    EXPECT_EQ(errorLines(assemble(MAIN)),
              Lines{"shaders/a.fs:1: error: cannot open included file \"big.glsl\" (larger than the 16 MiB an assembled source may have)"});

    // A 1,000-deep chain stops at the deepest nesting allowed.
    Files chain = {{MAIN, "#include \"d1.glsl\"\n"}};
    // d1 through d1000 each include the next; d1001 is never written, and the error at d100 shows
    // the nesting limit stops the chain before it is reached.
    for (int i = 1; i <= 1000; ++i)
        chain["shaders/d" + std::to_string(i) + ".glsl"] = "#include \"d" + std::to_string(i + 1) + ".glsl\"\n";
    writeFixtureFiles(chain);
    // a.fs includes d1 at depth 1, so d100's include of d101 would be depth 101, one past the
    // limit.
    EXPECT_EQ(errorLines(assemble(MAIN)),
              Lines{"shaders/d100.glsl:1: error: #include nested more than 100 deep"});

    // Files that each include the next twice would paste 2^30 times.
    Files doubling = {{MAIN, "#include \"e1.glsl\"\n"}};
    // e1 to e30 each include the next twice and e31 is empty, so e31 would be pasted 2^30 =
    // 1,073,741,824 times; the count of 10000 stops it long before.
    for (int i = 1; i <= 30; ++i)
        doubling["shaders/e" + std::to_string(i) + ".glsl"] =
            "#include \"e" + std::to_string(i + 1) + ".glsl\"\n#include \"e" + std::to_string(i + 1) + ".glsl\"\n";
    doubling["shaders/e31.glsl"] = "";
    writeFixtureFiles(doubling);
    const Lines doublingErrors = errorLines(assemble(MAIN));
    ASSERT_EQ(doublingErrors.size(), 1u);
    // Only the message's end is checked, not the file and line where the count passed 10000.
    EXPECT_TRUE(doublingErrors[0].ends_with("error: more than 10000 inclusions, the most one source may have"))
        << doublingErrors[0];

    // A 1 MiB file pasted 17 times outgrows the assembled source.
    std::string mebibyte;
    // 16384 lines of 63 spaces and a newline make 16384 × 64 = 1,048,576 bytes, exactly 1 MiB.
    for (int i = 0; i < 16384; ++i)
        mebibyte += std::string(63, ' ') + "\n";
    Files repeated = {{"shaders/m.glsl", mebibyte}};
    std::string main;
    for (int i = 0; i < 17; ++i)
        main += "#include \"m.glsl\"\n";
    repeated[MAIN] = main;
    writeFixtureFiles(repeated);
    EXPECT_EQ(errorLines(assemble(MAIN)),
              Lines{"shaders/a.fs:17: error: the assembled source would be larger than 16 MiB, the most it may have"});
}
} // namespace
