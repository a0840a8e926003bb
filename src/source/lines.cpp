// A shader file's text cut into the lines its preprocessor sees, with the directives found on them.
#include "source/lines.h"

namespace {
// Whether the character is a blank within a line.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\r';
}


// Walks a line from position at past blanks and comments, carrying a block comment into and out
// of the line; stops at the first other character, or at the end (a // comment ends the line).
std::size_t skipBlanksAndComments(std::string_view line, std::size_t at, bool& inComment)
{
    while (at < line.size()) {
        if (inComment) {
            const std::size_t close = line.find("*/", at);
            if (close == std::string_view::npos)
                return line.size();
            inComment = false;
            at = close + 2;
        } else if (isBlank(line[at])) {
            ++at;
        } else if (line.compare(at, 2, "//") == 0) {
            return line.size();
        } else if (line.compare(at, 2, "/*") == 0) {
            inComment = true;
            at += 2;
        } else {
            return at;
        }
    }
    return at;
}

// Walks the rest of a line only for the block comments it opens or closes; GLSL has no string
// literal that could hide one.
void followComments(std::string_view line, std::size_t at, bool& inComment)
{
    while ((at = skipBlanksAndComments(line, at, inComment)) < line.size())
        ++at;
}

// The identifier at position at, moving past it.
std::string_view identifierAt(std::string_view line, std::size_t& at)
{
    const std::size_t start = at;
    if (at < line.size() && isIdentifierStart(line[at])) {
        while (at < line.size() && isIdentifierChar(line[at]))
            ++at;
    }
    return line.substr(start, at - start);
}

// The words from position at to the end of the line or its first comment, blanks between them
// made single spaces.
std::string wordsUntilComment(std::string_view line, std::size_t at)
{
    std::string words;
    bool gap = false;
    for (; at < line.size(); ++at) {
        if (line.compare(at, 2, "//") == 0 || line.compare(at, 2, "/*") == 0)
            break;
        if (isBlank(line[at])) {
            gap = !words.empty();
        } else {
            if (gap)
                words += ' ';
            gap = false;
            words += line[at];
        }
    }
    return words;
}

// Reads the file name of an #include from position at, then the rest of the line.
void readInclude(std::string_view line, std::size_t at, bool& inComment, SourceLine& result)
{
    result.kind = LineKind::Include;
    at = skipBlanksAndComments(line, at, inComment);
    if (at >= line.size()) {
        result.problem = "#include without a file name: expected \"NAME\" or <NAME>";
        return;
    }
    const char open = line[at];
    if (open != '"' && open != '<') {
        result.problem = "#include expects \"NAME\" or <NAME>";
        followComments(line, at, inComment);
        return;
    }
    const char close = open == '"' ? '"' : '>';
    const std::size_t end = line.find(close, at + 1);
    if (end == std::string_view::npos) {
        result.problem = std::string("unterminated file name in #include: missing closing ") + close;
        return;
    }
    result.angled = open == '<';
    result.argument = std::string(line.substr(at + 1, end - at - 1));
    if (result.argument.empty())
        result.problem = "empty file name in #include";
    const std::size_t extra = skipBlanksAndComments(line, end + 1, inComment);
    if (extra < line.size() && result.problem.empty())
        result.problem = "unexpected text after the file name of #include";
    followComments(line, extra, inComment);
}

// Classifies one line the preprocessor sees, carrying the block comment state across lines.
void classify(std::string_view line, bool& inComment, SourceLine& result)
{
    std::size_t at = skipBlanksAndComments(line, 0, inComment);
    result.blank = at >= line.size();
    if (result.blank || line[at] != '#') {
        followComments(line, at, inComment);
        return;
    }
    at = skipBlanksAndComments(line, at + 1, inComment);
    const std::string_view name = identifierAt(line, at);
    if (name == "include") {
        readInclude(line, at, inComment, result);
        return;
    }
    if (name == "version") {
        result.kind = LineKind::Version;
        result.argument = wordsUntilComment(line, at);
    } else if (name == "extension") {
        result.kind = LineKind::Extension;
    } else if (name == "pragma" && wordsUntilComment(line, at) == "once") {
        result.kind = LineKind::PragmaOnce;
    }
    followComments(line, at, inComment);
}
} // namespace

// ASCII only: GLSL's identifiers are, whatever the locale says of other bytes.
bool isIdentifierStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isIdentifierChar(char c)
{
    return isIdentifierStart(c) || (c >= '0' && c <= '9');
}

// The text's lines in order, with the directives the assembly acts on.
std::vector<SourceLine> readLines(std::string_view text, bool headOnly)
{
    std::vector<SourceLine> lines;
    bool inComment = false;
    std::string joined;
    std::size_t at = 0;
    int number = 1;
    while (at < text.size()) {
        SourceLine line;
        line.begin = at;
        line.number = number;
        line.physicalLines = 0;
        joined.clear();
        // A backslash at the end of a physical line joins the next one to it.
        bool continued = true;
        while (continued) {
            const std::size_t newline = text.find('\n', at);
            const std::size_t end = newline == std::string_view::npos ? text.size() : newline;
            std::size_t contentEnd = end;
            if (contentEnd > at && text[contentEnd - 1] == '\r')
                --contentEnd;
            const std::size_t start = at;
            at = newline == std::string_view::npos ? text.size() : newline + 1;
            ++line.physicalLines;
            continued = contentEnd > start && text[contentEnd - 1] == '\\' && at < text.size();
            joined.append(text.substr(start, continued ? contentEnd - 1 - start : contentEnd - start));
        }
        line.end = at;
        number += line.physicalLines;
        classify(joined, inComment, line);
        const bool inHead = line.kind == LineKind::Version || line.kind == LineKind::Extension
            || (line.kind == LineKind::Text && line.blank);
        lines.push_back(std::move(line));
        if (headOnly && !inHead)
            break;
    }
    return lines;
}
