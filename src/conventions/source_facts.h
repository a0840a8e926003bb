// What a shader source says about its dialect and its names, read without a GL: its #version,
// its entry points, how it writes its colour, its precision statements, the names it uses and the
// ones it declares. Comments are skipped; line numbers count from 1.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>

// A GLSL version: 0 when the source has no #version (GLSL 1.10), es for 100 and "300 es".
struct GlslVersion {
    int number = 0;
    bool es = false;
    std::string directive; // the #version line as written; empty when the source has none

    bool operator==(const GlslVersion& other) const
    {
        return number == other.number && es == other.es;
    }
};

// The version's #version line, as the program writes it ("#version 300 es"); empty for none.
std::string versionLine(const GlslVersion& version);

// Whether declarations in that version take in/out for attributes and varyings (1.30 and up,
// ES 3.00 and up) rather than attribute/varying.
bool usesInOut(const GlslVersion& version);

struct SourceFacts {
    GlslVersion version;
    bool definesMain = false;
    bool definesMainImage = false;
    bool usesFragColor = false;     // gl_FragColor or gl_FragData
    bool hasOutVec4 = false;        // a file-scope "out vec4" (any qualifiers)
    bool barePrecision = false;     // a file-scope precision statement outside #ifdef GL_ES
    std::set<std::string> used;     // identifiers met, other than after '.'
    std::set<std::string> declared; // declared at file scope, in an interface block, or #defined
    std::set<std::string> localNames; // declared after a type anywhere else: locals, parameters
    std::set<std::string> macrosTested; // names in #if, #ifdef, #ifndef, #elif lines
    // File-scope inputs of the stage (varying, or in outside a block): name -> GLSL type.
    std::map<std::string, std::string> inputs;
    // File-scope inputs with an explicit layout(location = N): name -> N.
    std::map<std::string, int> explicitLocations;
};

// Whether the name is used and declared nowhere in the source.
bool lacksDeclaration(const SourceFacts& facts, const std::string& name);

// Reads the source.
SourceFacts scanSource(std::string_view source);
