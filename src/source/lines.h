// A shader file's text cut into the lines its preprocessor sees, each with the directive it holds
// when the assembly has something to do with it. Free of GL.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The directives the assembly acts on; every other line is Text.
enum class LineKind {
    Text,       // code, a comment, a blank line or a directive the assembly leaves to the GL
    Include,    // #include "NAME" or <NAME>, or a malformed #include (problem set)
    Version,    // #version ...
    Extension,  // #extension ...
    PragmaOnce, // #pragma once
};

// One line as the preprocessor sees it: one physical line, or several joined by a backslash at
// their ends.
struct SourceLine {
    std::size_t begin = 0;      // its first byte in the text
    std::size_t end = 0;        // past its last byte, the newline included
    int number = 1;             // its first physical line, from 1
    int physicalLines = 1;
    LineKind kind = LineKind::Text;
    bool blank = false;         // nothing but blanks and comments
    bool angled = false;        // an include of <NAME>
    std::string argument;       // the include's NAME, or the #version's words
    std::string problem;        // what is wrong with a malformed #include
};

// Whether the character may begin a GLSL identifier (a letter or _), and whether it may follow.
bool isIdentifierStart(char c);
bool isIdentifierChar(char c);

// The text's lines in order; with headOnly, only up to the first line that is neither blank nor a
// #version or #extension. The directives are found where the preprocessor sees them: at the
// start of a line, after blanks and comments closed on it, and not inside a comment that an
// earlier line opened.
std::vector<SourceLine> readLines(std::string_view text, bool headOnly);
