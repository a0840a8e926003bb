// What the program adds to an author's shader so that it builds as its home program builds it:
// the #version, the declarations of the names the home program declares for it, glslViewer's
// macros, Shadertoy's main, and the built-in vertex shader of --screen. The result is pieces for
// the source assembly: lines put after #version and #extension, and text put after the source.
#pragma once

#include "conventions/source_facts.h"

#include <array>
#include <string>
#include <vector>

enum class ShaderStage {
    Vertex,
    Fragment,
};

// The vertex attributes the drawn object feeds beside the position.
struct ObjectFeeds {
    bool normal = true;
    bool texcoord = true;
    bool color = true;
    bool tangent = true;
};

// What the plan of a stage depends on beyond its source.
struct PlanContext {
    ObjectFeeds feeds;
    // The iChannels that hold a cube map (samplerCube); the others are sampler2D.
    std::array<bool, 4> cubeChannels{};
};

// The pieces added to a stage's source.
struct SourcePieces {
    // The #version line to compile with when the source has none; empty: the source's own, or
    // none (GLSL 1.10).
    std::string versionLine;
    // Lines put after the #version and #extension lines, before the author's first line.
    std::vector<std::string> preludeLines;
    // Text put after the author's last line.
    std::string appendedText;

    bool empty() const { return versionLine.empty() && preludeLines.empty() && appendedText.empty(); }
};

// The version a fragment source is compiled as: its own #version; else ES 3.00 for Shadertoy's
// mainImage form and for a file-scope out vec4; else ES 1.00 for a bare precision statement;
// else GLSL 1.20 for a source that uses three.js's names without declaring them (written for
// WebGL, they may make a mat3 of a mat4); else none (GLSL 1.10).
GlslVersion impliedVersion(const SourceFacts& facts, ShaderStage stage);

// The versions of a pair's two stages: each keeps its own #version; a stage without one takes the
// other stage's ES version when that one has an ES #version, else the highest version either
// stage implies (ES 3.00 over ES 1.00 over GLSL 1.20 over none), so that the two link.
std::array<GlslVersion, 2> pairVersions(const SourceFacts& vertex, const SourceFacts& fragment);

// The pieces for a stage's source compiled as the version.
SourcePieces planStage(ShaderStage stage, const SourceFacts& facts, const GlslVersion& version,
                       const PlanContext& context);

// The vertex shader --screen uses when the author has none: of the fragment's version (its own
// #version line, as written, when it has one), drawing the rectangle fed as a_position and
// a_texcoord, and writing every input of the fragment it can feed (texture coordinates 0..1,
// clip-space positions, pixel coordinates).
std::string screenVertexShader(const SourceFacts& fragment, const GlslVersion& version);

// The names of the fragment's inputs that screenVertexShader writes.
std::vector<std::string> screenVaryingsFed(const SourceFacts& fragment);
