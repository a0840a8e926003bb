// Owners of GL objects: each holds one object's name and deletes the object when it is replaced or
// goes, so that no program or texture outlives its holder.
#pragma once

#include <GL/glew.h>

#include <utility>

// How a shader object, a program or a texture is deleted. The deletes do nothing for the name 0,
// and nothing when the GL's entry points are not loaded yet.
struct ShaderObjectKind {
    using Name = GLhandleARB;
    static void destroy(Name name);
};
struct TextureKind {
    using Name = GLuint;
    static void destroy(Name name);
};
struct BufferKind {
    using Name = GLuint;
    static void destroy(Name name);
};
struct FramebufferKind {
    using Name = GLuint;
    static void destroy(Name name);
};

// One GL object of a kind: owned alone, moved but never copied; 0 holds nothing.
template <typename Kind>
class GlObject {
public:
    using Name = typename Kind::Name;

    GlObject() = default;
    explicit GlObject(Name name) : name_(name) {}
    ~GlObject() { Kind::destroy(name_); }
    GlObject(GlObject&& other) noexcept : name_(std::exchange(other.name_, 0)) {}
    GlObject& operator=(GlObject&& other) noexcept
    {
        if (this != &other) {
            Kind::destroy(name_);
            name_ = std::exchange(other.name_, 0);
        }
        return *this;
    }
    GlObject(const GlObject&) = delete;
    GlObject& operator=(const GlObject&) = delete;

    // The object's name, 0 when the holder is empty.
    Name get() const { return name_; }
    explicit operator bool() const { return name_ != 0; }
    // Gives the name up without deleting the object: for a GL context that is already gone.
    Name release() { return std::exchange(name_, 0); }

private:
    Name name_ = 0;
};

// A program or shader object of the ARB shader-object entry points.
using GlShaderObject = GlObject<ShaderObjectKind>;
// A linked (or failed) program.
using GlProgram = GlObject<ShaderObjectKind>;
// A texture of any target.
using GlTexture = GlObject<TextureKind>;
// A buffer object, such as the one a uniform block reads.
using GlBuffer = GlObject<BufferKind>;
// A framebuffer object, such as one that reads a texture.
using GlFramebuffer = GlObject<FramebufferKind>;
