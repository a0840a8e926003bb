// A GL context without an X server: Mesa's EGL on its surfaceless platform, with no surface; the
// picture is drawn into a framebuffer object, as under X.
#pragma once

#include <EGL/egl.h>

#include <string>

// An initialised EGL display, terminated when the holder goes.
class EglDisplay {
public:
    // Gets and initialises Mesa's surfaceless display; ready() tells whether it could.
    EglDisplay();
    ~EglDisplay();
    EglDisplay(const EglDisplay&) = delete;
    EglDisplay& operator=(const EglDisplay&) = delete;

    // True when the display is initialised; otherwise problem() says what is missing.
    bool ready() const { return problem_.empty(); }
    const std::string& problem() const { return problem_; }
    EGLDisplay handle() const { return display_; }

private:
    EGLDisplay display_ = EGL_NO_DISPLAY;
    std::string problem_;
};

// A desktop GL context of the display, current on this thread without a surface while the holder
// lives; released and destroyed when it goes.
class EglContext {
public:
    // Makes a compatibility-profile context, the kind a GLX window gets, and makes it current.
    explicit EglContext(const EglDisplay& display);
    ~EglContext();
    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;

    // True when the context is current; otherwise problem() says why not.
    bool ready() const { return problem_.empty(); }
    const std::string& problem() const { return problem_; }

private:
    EGLDisplay display_;
    EGLContext context_ = EGL_NO_CONTEXT;
    std::string problem_;
};

// The display and its context together: what tesmorel-render draws with where no X server is.
class HeadlessContext {
public:
    HeadlessContext();

    // True when the context is current; otherwise problem() says, in one phrase, what is missing
    // and which Debian package brings it.
    bool ready() const { return display_.ready() && context_.ready(); }
    std::string problem() const { return display_.ready() ? context_.problem() : display_.problem(); }

private:
    EglDisplay display_; // made first and terminated last
    EglContext context_;
};
