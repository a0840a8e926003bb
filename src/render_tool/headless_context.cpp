// A GL context without an X server: Mesa's EGL on its surfaceless platform, with no surface.
#include "render_tool/headless_context.h"

#include <EGL/eglext.h>

#include <cstdio>
#include <cstring>

namespace {
// The Debian packages that bring what may be missing: Mesa's EGL driver, and its GL drivers.
constexpr const char* MESA_EGL_PACKAGE = "libegl-mesa0";
constexpr const char* MESA_DRIVER_PACKAGE = "libgl1-mesa-dri";

// The latest EGL error as the hexadecimal code EGL's headers give it, for a line that names it.
std::string eglErrorCode()
{
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglGetError()));
    return code;
}

// True when the space-separated extension list names the extension.
bool listNames(const char* list, const char* extension)
{
    if (list == nullptr)
        return false;
    const std::size_t length = std::strlen(extension);
    for (const char* at = std::strstr(list, extension); at != nullptr; at = std::strstr(at + length, extension)) {
        const bool starts = at == list || at[-1] == ' ';
        const bool ends = at[length] == ' ' || at[length] == '\0';
        if (starts && ends)
            return true;
    }
    return false;
}

// A configuration for a context that draws into framebuffer objects only: none at all where the
// EGL allows that, else the first that renders desktop OpenGL; false when there is none.
bool contextConfig(EGLDisplay display, EGLConfig& config)
{
    if (listNames(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_no_config_context")) {
        config = EGL_NO_CONFIG_KHR;
        return true;
    }
    const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, EGL_DONT_CARE, EGL_NONE};
    EGLint found = 0;
    return eglChooseConfig(display, wanted, &config, 1, &found) == EGL_TRUE && found > 0;
}
} // namespace

// The surfaceless platform needs its client extension and the platform entry point; a glvnd EGL
// without Mesa's vendor library offers neither.
EglDisplay::EglDisplay()
{
    const auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr
        || !listNames(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_MESA_platform_surfaceless")) {
        problem_ = std::string("no EGL driver with Mesa's surfaceless platform (install ") + MESA_EGL_PACKAGE + ")";
        return;
    }
    display_ = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display_ == EGL_NO_DISPLAY) {
        problem_ = "Mesa's EGL gave no surfaceless display, error " + eglErrorCode() + " (install "
            + MESA_EGL_PACKAGE + ")";
        return;
    }
    EGLint major = 0;
    EGLint minor = 0;
    if (eglInitialize(display_, &major, &minor) != EGL_TRUE) {
        display_ = EGL_NO_DISPLAY;
        problem_ = "Mesa's EGL found no GL driver, error " + eglErrorCode() + " (install "
            + MESA_DRIVER_PACKAGE + ")";
    }
}

EglDisplay::~EglDisplay()
{
    if (display_ != EGL_NO_DISPLAY)
        eglTerminate(display_);
}

// Desktop OpenGL rather than OpenGL ES; the compatibility profile, whose fixed-function calls the
// frame makes, at the highest version the driver has, as a GLX window's context is.
EglContext::EglContext(const EglDisplay& display) : display_(display.handle())
{
    if (!display.ready()) {
        problem_ = display.problem();
        return;
    }
    EGLConfig config = nullptr;
    if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE || !contextConfig(display_, config)) {
        problem_ = std::string("Mesa's EGL offers no desktop OpenGL (install ") + MESA_DRIVER_PACKAGE + ")";
        return;
    }
    const EGLint attributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                 EGL_NONE};
    context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, attributes);
    if (context_ == EGL_NO_CONTEXT) {
        problem_ = "Mesa's EGL made no OpenGL context, error " + eglErrorCode();
        return;
    }
    // No surface: every frame goes into a framebuffer object.
    if (eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) != EGL_TRUE)
        problem_ = "Mesa's EGL could not make its OpenGL context current, error " + eglErrorCode();
}

EglContext::~EglContext()
{
    if (context_ == EGL_NO_CONTEXT)
        return;
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, context_);
}

HeadlessContext::HeadlessContext() : context_(display_) {}
