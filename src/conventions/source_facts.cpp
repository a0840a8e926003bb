// A comment-aware reading of GLSL source: tokens, preprocessor lines, and file-scope declarations.
#include "conventions/source_facts.h"

#include "source/lines.h"

#include <cctype>
#include <cstdlib>
#include <vector>

namespace {
// The built-in types a declaration starts with (after its qualifiers).
const char* const BUILTIN_TYPES[] = {
    "void", "float", "int", "uint", "bool", "double",
    "vec2", "vec3", "vec4", "ivec2", "ivec3", "ivec4", "uvec2", "uvec3", "uvec4",
    "bvec2", "bvec3", "bvec4", "dvec2", "dvec3", "dvec4",
    "mat2", "mat3", "mat4", "mat2x2", "mat2x3", "mat2x4", "mat3x2", "mat3x3", "mat3x4",
    "mat4x2", "mat4x3", "mat4x4",
    "sampler1D", "sampler2D", "sampler3D", "samplerCube", "sampler2DShadow", "sampler1DShadow",
    "sampler2DArray", "samplerCubeShadow", "sampler2DRect", "samplerBuffer", "sampler2DMS",
    "isampler2D", "isampler3D", "usampler2D", "usampler3D", "samplerExternalOES",
};

// The qualifiers that open an interface block when a name and '{' follow them.
const char* const BLOCK_QUALIFIERS[] = {"uniform", "in", "out", "buffer", "varying", "attribute"};

struct Token {
    std::string text;
    bool identifier = false;
};

// The source with every comment made into spaces, its newlines kept.
std::string withoutComments(std::string_view source)
{
    std::string out(source);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '/' && i + 1 < out.size() && out[i + 1] == '/') {
            while (i < out.size() && out[i] != '\n')
                out[i++] = ' ';
        } else if (out[i] == '/' && i + 1 < out.size() && out[i + 1] == '*') {
            out[i] = out[i + 1] = ' ';
            for (i += 2; i < out.size() && !(out[i] == '*' && i + 1 < out.size() && out[i + 1] == '/'); ++i) {
                if (out[i] != '\n')
                    out[i] = ' ';
            }
            if (i < out.size())
                out[i] = out[i + 1] = ' ', ++i;
        }
    }
    return out;
}

std::vector<Token> tokenize(std::string_view text)
{
    std::vector<Token> tokens;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (isIdentifierStart(c)) {
            std::size_t end = i;
            while (end < text.size() && isIdentifierChar(text[end]))
                ++end;
            tokens.push_back({std::string(text.substr(i, end - i)), true});
            i = end;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            std::size_t end = i;
            while (end < text.size() && (isIdentifierChar(text[end]) || text[end] == '.'))
                ++end;
            tokens.push_back({std::string(text.substr(i, end - i)), false});
            i = end;
        } else {
            tokens.push_back({std::string(1, c), false});
            ++i;
        }
    }
    return tokens;
}

// Reads the code (not the preprocessor lines) for entry points, declarations and uses.
class CodeReader {
public:
    explicit CodeReader(SourceFacts& into) : facts(into)
    {
        for (const char* type : BUILTIN_TYPES)
            types.insert(type);
    }

    // Whether the lines now read sit under a conditional that tests GL_ES.
    bool underGlEs = false;

    void readTokens(const std::vector<Token>& tokens)
    {
        for (std::size_t i = 0; i < tokens.size(); ++i)
            step(tokens, i);
    }

private:
    SourceFacts& facts;
    std::set<std::string> types;
    int braces = 0;
    int parens = 0;
    // The statement at file scope so far: its tokens, whether a declarator is expected next.
    std::vector<std::string> statement;
    bool expectDeclarator = false;
    bool statementTyped = false;
    std::string lastType; // the type of the declarators that follow
    // The token before the one being read, across lines.
    std::string previousToken = ";";
    // A declaration statement in a function: whether one is being read, at which parenthesis
    // depth, and whether a name is expected after its comma.
    bool localTyped = false;
    int localParens = 0;
    bool expectLocal = false;
    // The depth of the interface block being read, 0 when none.
    int blockDepth = 0;

    static bool isQualifier(const std::string& word)
    {
        for (const char* qualifier : BLOCK_QUALIFIERS) {
            if (word == qualifier)
                return true;
        }
        return false;
    }

    bool contains(const std::string& word) const
    {
        for (const std::string& part : statement) {
            if (part == word)
                return true;
        }
        return false;
    }

    // The explicit location of the statement's layout(location = N), or -1.
    int explicitLocation() const
    {
        for (std::size_t i = 0; i + 2 < statement.size(); ++i) {
            if (statement[i] == "location" && statement[i + 1] == "=")
                return std::atoi(statement[i + 2].c_str());
        }
        return -1;
    }

    void declare(const std::string& name, const std::string& type, bool function)
    {
        facts.declared.insert(name);
        if (function) {
            facts.definesMain = facts.definesMain || name == "main";
            facts.definesMainImage = facts.definesMainImage || name == "mainImage";
            return;
        }
        if (braces != 0)
            return;
        if (contains("varying") || (contains("in") && !contains("uniform"))) {
            facts.inputs[name] = type;
            const int location = explicitLocation();
            if (location >= 0)
                facts.explicitLocations[name] = location;
        }
        if (contains("out") && type == "vec4")
            facts.hasOutVec4 = true;
    }

    // Follows a declaration statement in a function, "vec3 a, b;", for the names after commas.
    void readLocal(const Token& token, const std::string& previous)
    {
        static const std::set<std::string> STATEMENT_STARTS = {";", "{", "}", "const", "highp", "mediump", "lowp"};
        if (token.text == ";" || token.text == "{" || token.text == "}") {
            localTyped = false;
        } else if (token.identifier && types.count(token.text) != 0 && STATEMENT_STARTS.count(previous) != 0) {
            localTyped = true;
            localParens = parens;
        } else if (localTyped && token.text == "," && parens == localParens) {
            expectLocal = true;
            return;
        } else if (expectLocal && token.identifier) {
            facts.localNames.insert(token.text);
        }
        expectLocal = false;
    }

    void endStatement()
    {
        statement.clear();
        expectDeclarator = false;
        statementTyped = false;
    }

    void step(const std::vector<Token>& tokens, std::size_t i)
    {
        const Token& token = tokens[i];
        const bool afterDot = i > 0 && tokens[i - 1].text == ".";
        if (token.identifier && !afterDot)
            facts.used.insert(token.text);
        if (token.text == "gl_FragColor" || token.text == "gl_FragData")
            facts.usesFragColor = true;

        const std::string previous = previousToken;
        previousToken = token.text;
        if (token.identifier && types.count(previous) != 0)
            facts.localNames.insert(token.text);

        // Tokens inside the braces of a function or a struct are not the file scope's; those
        // inside parentheses there belong to the statement (a layout, a function's parameters).
        const bool fileScope = braces == blockDepth;
        if (token.text == "{") {
            // A block's members are names of the file scope too; a struct's are not.
            if (braces == 0 && parens == 0 && !statement.empty() && isQualifier(statement.front()))
                blockDepth = 1;
            ++braces;
            endStatement();
            return;
        }
        if (token.text == "}") {
            braces = braces > 0 ? braces - 1 : 0;
            if (braces == 0)
                blockDepth = 0;
            return;
        }
        if (token.text == "(")
            ++parens;
        if (token.text == ")")
            parens = parens > 0 ? parens - 1 : 0;
        if (!fileScope) {
            readLocal(token, previous);
            return;
        }
        if (token.text == ";") {
            endStatement();
            return;
        }
        if (parens > 0 || token.text == ")") {
            statement.push_back(token.text);
            return;
        }
        if (token.text == "precision" && braces == 0 && !underGlEs)
            facts.barePrecision = true;
        if (token.text == "struct" && i + 1 < tokens.size() && tokens[i + 1].identifier)
            types.insert(tokens[i + 1].text);
        if (token.text == ",")
            expectDeclarator = statementTyped;
        else if (token.text == "=")
            expectDeclarator = false;
        else if (token.identifier && expectDeclarator) {
            const bool function = i + 1 < tokens.size() && tokens[i + 1].text == "(";
            declare(token.text, lastType, function);
            expectDeclarator = false;
        } else if (token.identifier && types.count(token.text) != 0) {
            expectDeclarator = true;
            statementTyped = true;
            lastType = token.text;
        }
        statement.push_back(token.text);
    }
};

// The words of a preprocessor line after '#'.
std::vector<std::string> directiveWords(std::string_view line)
{
    std::vector<std::string> words;
    for (const Token& token : tokenize(line))
        words.push_back(token.text);
    return words;
}

GlslVersion readVersion(const std::vector<std::string>& words, std::string_view line)
{
    GlslVersion version;
    version.directive = std::string(line);
    while (!version.directive.empty() && std::isspace(static_cast<unsigned char>(version.directive.back())))
        version.directive.pop_back();
    if (words.size() >= 3)
        version.number = std::atoi(words[2].c_str());
    version.es = version.number == 100 || (words.size() >= 4 && words[3] == "es");
    return version;
}
} // namespace

std::string versionLine(const GlslVersion& version)
{
    if (version.number == 0)
        return {};
    return "#version " + std::to_string(version.number) + (version.es && version.number != 100 ? " es" : "");
}

bool usesInOut(const GlslVersion& version)
{
    return version.es ? version.number >= 300 : version.number >= 130;
}

bool lacksDeclaration(const SourceFacts& facts, const std::string& name)
{
    return facts.used.count(name) != 0 && facts.declared.count(name) == 0
        && facts.localNames.count(name) == 0;
}

SourceFacts scanSource(std::string_view source)
{
    SourceFacts facts;
    CodeReader reader(facts);
    const std::string text = withoutComments(source);

    // The conditionals open at this point, each marked when it tests GL_ES.
    std::vector<bool> conditionals;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line = std::string_view(text).substr(start, end - start);
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first != std::string_view::npos && line[first] == '#') {
            const std::vector<std::string> words = directiveWords(line.substr(first));
            const std::string name = words.size() > 1 ? words[1] : "";
            bool testsGlEs = false;
            for (std::size_t w = 2; w < words.size(); ++w) {
                testsGlEs = testsGlEs || words[w] == "GL_ES";
                if (name == "if" || name == "ifdef" || name == "ifndef" || name == "elif")
                    facts.macrosTested.insert(words[w]);
            }
            if (name == "version" && facts.version.directive.empty())
                facts.version = readVersion(words, line.substr(first));
            else if (name == "define" && words.size() > 2) {
                facts.declared.insert(words[2]);
                // The macro's body uses the names in it.
                for (std::size_t w = 3; w < words.size(); ++w) {
                    if (isIdentifierStart(words[w][0]))
                        facts.used.insert(words[w]);
                }
            } else if (name == "if" || name == "ifdef" || name == "ifndef")
                conditionals.push_back(testsGlEs);
            else if (name == "endif" && !conditionals.empty())
                conditionals.pop_back();
            reader.underGlEs = false;
            for (bool glEs : conditionals)
                reader.underGlEs = reader.underGlEs || glEs;
        } else {
            reader.readTokens(tokenize(line));
        }
        start = end + 1;
    }
    return facts;
}
