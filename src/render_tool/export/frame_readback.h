// Frames read back from the offscreen target while the next ones are drawn, through a ring of
// pixel buffers; for a video, turned first by the GL into the 4:2:0 planes the encoder takes.
#pragma once

#include "render_tool/export/frame_output.h"

#include <GL/glew.h>

#include <string>
#include <vector>

class OffscreenTarget;

// The read-back of one sequence's frames in the output's layout. Each request starts the copy of
// the frame just drawn into a pixel buffer of its own; the bytes are taken once the next frames
// are under way, so that the GL's copy overlaps the drawing. Needs the GL context of the target;
// the GL state the viewer's frame relies on is left as it was.
class FrameReadback {
public:
    FrameReadback(const OffscreenTarget& target, FrameLayout layout);
    ~FrameReadback();
    FrameReadback(const FrameReadback&) = delete;
    FrameReadback& operator=(const FrameReadback&) = delete;

    // True when the GL accepted the buffers and the conversion; otherwise problem() says why.
    bool ready() const { return problem_.empty(); }
    const std::string& problem() const { return problem_; }

    // The bytes of one frame in the layout.
    std::size_t frameBytes() const { return frameBytes_; }

    // Starts reading the frame just drawn; take() the oldest first when full().
    void request();
    // True when every buffer holds a frame not yet taken.
    bool full() const { return inFlight_ == static_cast<int>(buffers_.size()); }
    // True while a requested frame has not been taken.
    bool pending() const { return inFlight_ > 0; }
    // The bytes of the oldest frame requested, once the GL has copied them; none when the GL
    // could not give them.
    std::vector<unsigned char> take();

    // The GL's pass from the target's picture into the planes alone, for a layout of planes;
    // request() makes it itself.
    void convert();

private:
    void readInto(GLuint buffer);

    const OffscreenTarget& target_;
    FrameLayout layout_;
    int chromaWidth_ = 0;
    int chromaHeight_ = 0;
    std::size_t frameBytes_ = 0;
    std::vector<GLuint> buffers_;
    int next_ = 0;     // the buffer the next request fills
    int inFlight_ = 0; // frames requested and not yet taken
    // The planes' targets, all at the chroma's size: Y of the blocks' top rows and of their bottom
    // rows (two channels each), U and V.
    static constexpr int PLANE_TARGETS = 4;
    GLuint planeTargets_[PLANE_TARGETS] = {0, 0, 0, 0};
    GLuint planesFramebuffer_ = 0;
    GLuint planesProgram_ = 0;
    GLuint vertexArray_ = 0;
    GLuint sampler_ = 0;
    std::string problem_;
};
