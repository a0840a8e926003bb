// The author's --texture images, made when a sampler first wants them (all such at once) and bound
// on their units.
#include "render/render.h"

#include "app/app_state.h"
#include "resources/textures.h"

#include <string>
#include <vector>

// Binds each --texture image on its unit to the target its sampler wants.
void bindAuthorTextures()
{
    if (glActiveTexture == nullptr)
        return;
    // The images not made yet for the targets their samplers want are decoded side by side, as
    // the start-up images are.
    std::vector<TextureImage> wanted;
    std::vector<std::size_t> wantedBy;
    for (std::size_t i = 0; i < app.authorTextures.size() && i < app.textureSettings.size(); ++i) {
        const AuthorTexture& texture = app.authorTextures[i];
        const bool cubeMap = texture.target == GL_TEXTURE_CUBE_MAP;
        if (texture.target != 0 && (cubeMap ? texture.cubeMap : texture.texture2D) == 0) {
            wanted.push_back({app.textureSettings[i].value, cubeMap});
            wantedBy.push_back(i);
        }
    }
    if (!wanted.empty()) {
        // Made on the first one's own unit, which is left with nothing bound but what the loop
        // below binds there: no other unit's binding changes.
        const GLint unit = app.authorTextures[wantedBy.front()].unit;
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        const std::vector<GLuint> made = makeTextures(wanted);
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
        for (std::size_t w = 0; w < made.size(); ++w)
            (wanted[w].cubeMap ? app.authorTextures[wantedBy[w]].cubeMap : app.authorTextures[wantedBy[w]].texture2D) = made[w];
    }
    for (std::size_t i = 0; i < app.authorTextures.size() && i < app.textureSettings.size(); ++i) {
        AuthorTexture& texture = app.authorTextures[i];
        if (texture.target == 0)
            continue;
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(texture.unit));
        glBindTexture(texture.target, texture.target == GL_TEXTURE_CUBE_MAP ? texture.cubeMap : texture.texture2D);
    }
}
