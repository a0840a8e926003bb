// What a program is fed beyond the classic state: generic vertex attributes from the object's
// buffers and the scene's quantities in uniforms and uniform blocks, under the names today's
// engines, tutorials and peers give them. Planned once per build (locations looked up then), fed
// every frame.
#pragma once

#include "conventions/names.h"
#include "conventions/scene.h"
#include "gl/gl_objects.h"
#include "options/options.h"

#include <GL/glew.h>

#include <string>
#include <vector>

// One active generic vertex attribute fed from the object's buffers (colour: a constant).
struct AttributeFeed {
    GLuint location = 0;
    AttributeQuantity quantity = AttributeQuantity::Position;
};

// One active uniform fed with a scene quantity: at its location, or at its offset in a block.
struct UniformFeed {
    SceneQuantity quantity = SceneQuantity::Time;
    GLenum type = 0;
    GLint location = -1;      // a plain uniform's location; -1 for a block member
    int block = -1;           // the index into FeedPlan::blocks of a block member
    GLint offset = 0;         // a block member's byte offset
    GLint matrixStride = 0;   // a block member's bytes between columns (matrices)
    bool rowMajor = false;
};

// One uniform block that the viewer or the author sets: its bytes, kept between frames (the
// author's values written once), and the buffer they go to, bound at the block's binding point.
struct FeedBlock {
    GLuint index = 0;
    GLuint binding = 0;
    std::vector<unsigned char> bytes;
    GlBuffer buffer;
};

// What one program is fed, with the lines the build says about it.
struct FeedPlan {
    std::vector<AttributeFeed> attributes;
    std::vector<UniformFeed> uniforms;
    std::vector<FeedBlock> blocks;
    // The names fed beyond the classic state, in the order found; empty when nothing is.
    std::vector<std::string> fedNames;
    // One line each for what could not be fed, then the "Fed: " line.
    std::vector<std::string> lines;
    // Settings refused for good (a block member's value that does not read).
    int refused = 0;
};

// Binds the attributes of the vertex source that will be fed, and have no explicit location, to
// fixed locations of their own before the link: never location 0, which gl_Vertex holds, and
// none the source names explicitly.
void bindFeedLocations(GLhandleARB program, const std::string& vertexSource, const Options& options);

// The --uniform settings that applyAuthorSettings sets as before: all but the @QUANTITY ones and
// those for members of uniform blocks, which the feed takes. Needs the program linked.
std::vector<NamedValue> plainAuthorUniforms(GLhandleARB program, const std::string& vertexSource,
                                            const std::string& fragmentSource, const Options& options);

// Plans the feed of the linked program: its active attributes and uniforms under known names,
// the --attribute and @QUANTITY settings, the author's values for block members (written into
// their blocks' bytes); the lines of what cannot be fed, naming the pair by pairPath. Looks every
// location up once.
FeedPlan planFeed(GLhandleARB program, const std::string& vertexSource, const std::string& fragmentSource,
                  const std::string& pairPath, const Options& options);

// Hands the frame's quantities to the fed uniforms of the program in use, and each fed block's
// bytes to its buffer, bound at the block's binding point.
void feedUniforms(FeedPlan& plan, const SceneQuantities& scene);
