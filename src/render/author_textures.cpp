// The author's --texture images, made when a sampler first wants them and bound on their units.
#include "render/render.h"

#include "app/app_state.h"
#include "resources/textures.h"

#include <string>

namespace {
// The texture of the setting for the target its sampler wants, made from the image the first time.
GLuint textureFor(AuthorTexture& texture, const std::string& path)
{
    if (texture.target == GL_TEXTURE_CUBE_MAP) {
        if (!texture.cubeMap)
            texture.cubeMap = makeCubeMap(path);
        return texture.cubeMap.get();
    }
    if (!texture.texture2D)
        texture.texture2D = makeTexture2D(path);
    return texture.texture2D.get();
}
} // namespace

// Binds each --texture image on its unit to the target its sampler wants.
void bindAuthorTextures()
{
    if (glActiveTexture == nullptr)
        return;
    const std::vector<NamedValue>& settings = app.options->textures;
    for (std::size_t i = 0; i < app.authorTextures.size() && i < settings.size(); ++i) {
        AuthorTexture& texture = app.authorTextures[i];
        if (texture.target == 0)
            continue;
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(texture.unit));
        glBindTexture(texture.target, textureFor(texture, settings[i].value));
    }
}
