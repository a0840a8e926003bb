// The author's --texture images, made when a sampler first wants them, and the iChannel images,
// bound on their units.
#include "render/render.h"

#include "app/app_state.h"
#include "resources/textures.h"

#include <string>
#include <vector>

namespace {
// The holder of the texture the setting's sampler wants, for its target.
GlTexture& textureFor(AuthorTexture& texture)
{
    return texture.target == GL_TEXTURE_CUBE_MAP ? texture.cubeMap : texture.texture2D;
}

// Makes the textures that samplers want and that are not made yet, their images decoded side by
// side, as the start-up images are.
void makeWantedTextures(const std::vector<NamedValue>& settings)
{
    std::vector<TextureImage> wanted;
    std::vector<std::size_t> wantedBy;
    for (std::size_t i = 0; i < app.authorTextures.size() && i < settings.size(); ++i) {
        AuthorTexture& texture = app.authorTextures[i];
        if (texture.target != 0 && !textureFor(texture)) {
            wanted.push_back({settings[i].value, texture.target == GL_TEXTURE_CUBE_MAP});
            wantedBy.push_back(i);
        }
    }
    if (wanted.empty())
        return;

    // Made on the first one's own unit, which is left with nothing bound but what the caller
    // binds there next: no other unit's binding changes.
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(app.authorTextures[wantedBy.front()].unit));
    std::vector<GlTexture> made = makeTextures(wanted);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    for (std::size_t w = 0; w < made.size(); ++w)
        textureFor(app.authorTextures[wantedBy[w]]) = std::move(made[w]);
}
} // namespace

// Binds each --texture image on its unit to the target its sampler wants.
void bindAuthorTextures()
{
    if (glActiveTexture == nullptr)
        return;
    const std::vector<NamedValue>& settings = app.options->textures;
    makeWantedTextures(settings);
    for (std::size_t i = 0; i < app.authorTextures.size() && i < settings.size(); ++i) {
        AuthorTexture& texture = app.authorTextures[i];
        if (texture.target == 0)
            continue;
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(texture.unit));
        glBindTexture(texture.target, textureFor(texture).get());
    }
}

// Binds each iChannel's image, or none, on its unit.
void bindChannelTextures()
{
    if (glActiveTexture == nullptr)
        return;
    for (const ChannelTexture& channel : app.channelTextures) {
        if (channel.unit < 0)
            continue;
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(channel.unit));
        glBindTexture(channel.target, channel.texture.get());
    }
}
