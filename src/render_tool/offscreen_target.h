// A framebuffer object of the picture's size that the viewer's frame is drawn into.
#pragma once

#include <GL/glew.h>

#include <string>
#include <vector>

// A colour texture and a depth renderbuffer in a framebuffer object, bound while the object lives.
class OffscreenTarget {
public:
    // Makes and binds the target and sets the viewport to its size; ready() tells whether the GL
    // accepted it.
    OffscreenTarget(int width, int height);
    ~OffscreenTarget();
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    // True when the framebuffer is complete; otherwise problem() says why.
    bool ready() const { return problem_.empty(); }
    const std::string& problem() const { return problem_; }

    // The picture as rows of RGB bytes, bottom row first, as the GL stores it.
    std::vector<unsigned char> readPixels() const;

    int width() const { return width_; }
    int height() const { return height_; }
    GLuint framebuffer() const { return framebuffer_; }
    // The colour buffer, as a texture that a later pass can read.
    GLuint colourTexture() const { return colour_; }

private:
    int width_;
    int height_;
    GLuint framebuffer_ = 0;
    GLuint colour_ = 0;
    GLuint depth_ = 0;
    std::string problem_;
};
