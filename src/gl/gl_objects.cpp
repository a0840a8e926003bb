// Owners of GL objects: the deletes they make.
#include "gl/gl_objects.h"

// A program or shader object: flagged for deletion; the GL frees it once nothing uses it.
void ShaderObjectKind::destroy(Name name)
{
    if (name != 0 && glDeleteObjectARB != nullptr)
        glDeleteObjectARB(name);
}

// A texture: its name freed, and unbound wherever it was bound.
void TextureKind::destroy(Name name)
{
    if (name != 0)
        glDeleteTextures(1, &name);
}

// A buffer object: its name freed, and unbound wherever it was bound.
void BufferKind::destroy(Name name)
{
    if (name != 0 && glDeleteBuffers != nullptr)
        glDeleteBuffers(1, &name);
}

// A framebuffer object: its name freed, and unbound wherever it was bound.
void FramebufferKind::destroy(Name name)
{
    if (name != 0 && glDeleteFramebuffers != nullptr)
        glDeleteFramebuffers(1, &name);
}
