// The iChannel images of a build, made into textures on the thread that holds the GL context.
#include "resources/channels.h"

#include "app/app_state.h"
#include "resources/textures.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {
// The GL's wrap mode for each of the directives' wrap words.
const struct {
    ChannelWrap wrap;
    GLint mode;
} WRAP_MODES[] = {
    {ChannelWrap::Repeat, GL_REPEAT},
    {ChannelWrap::Clamp, GL_CLAMP_TO_EDGE},
    {ChannelWrap::Mirror, GL_MIRRORED_REPEAT},
};

// The GL's minifying and magnifying filters for each of the directives' filter words.
const struct {
    ChannelFilter filter;
    GLint minifying;
    GLint magnifying;
} FILTER_MODES[] = {
    {ChannelFilter::Linear, GL_LINEAR, GL_LINEAR},
    {ChannelFilter::Nearest, GL_NEAREST, GL_NEAREST},
    {ChannelFilter::Mipmap, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR},
};

// Sets the setting's wrap mode and filters on the texture bound to the target.
void setSampling(GLenum target, const ChannelSetting& setting)
{
    for (const auto& row : WRAP_MODES) {
        if (row.wrap != setting.wrap)
            continue;
        glTexParameteri(target, GL_TEXTURE_WRAP_S, row.mode);
        glTexParameteri(target, GL_TEXTURE_WRAP_T, row.mode);
        glTexParameteri(target, GL_TEXTURE_WRAP_R, row.mode);
    }
    for (const auto& row : FILTER_MODES) {
        if (row.filter != setting.filter)
            continue;
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, row.minifying);
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, row.magnifying);
    }
}

// The size of the image bound to the target, as Shadertoy gives it: width, height, 1; zeros when
// it has none.
std::array<GLfloat, 3> boundImageSize(GLenum target)
{
    const GLenum level = target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X : target;
    GLint width = 0;
    GLint height = 0;
    glGetTexLevelParameteriv(level, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(level, 0, GL_TEXTURE_HEIGHT, &height);
    if (width == 0 || height == 0)
        return {};
    return {static_cast<GLfloat>(width), static_cast<GLfloat>(height), 1.0f};
}
} // namespace

// Makes the channels' textures, samples them as set and hands their sizes to the program.
std::vector<std::size_t> takeChannelTextures(const BuildResult& result, GLhandleARB program)
{
    // The images of the channels the program samples or measures, decoded side by side; a
    // channel the program only measures is read as its setting says, a cube map or an image.
    const GLint sizesLocation = glGetUniformLocationARB(program, "iChannelResolution");
    std::vector<TextureImage> images;
    std::vector<std::size_t> imageOf;
    std::vector<GLenum> targets;
    for (std::size_t i = 0; i < result.channels.size(); ++i) {
        const ChannelUse& channel = result.channels[i];
        app.channelTextures[i] = ChannelTexture{channel.unit, channel.target, GlTexture()};
        if ((channel.unit >= 0 || sizesLocation >= 0) && !channel.setting.path.empty()) {
            const bool cubeMap = channel.unit >= 0 ? channel.target == GL_TEXTURE_CUBE_MAP : channel.setting.cubeMap;
            // A directive's image that does not load leaves its channel black, as the extension
            // does: said in its line, it is not among the images a picture needs.
            images.push_back({channel.setting.path, cubeMap, channel.fromTextureOption});
            imageOf.push_back(i);
            targets.push_back(cubeMap ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D);
        }
    }
    if (images.empty() || glActiveTexture == nullptr)
        return {};

    // Made on a channel's own unit where one has one, left with nothing bound after, as the
    // --texture images are; every frame binds its units again.
    const auto placed = std::find_if(result.channels.begin(), result.channels.end(),
                                     [](const ChannelUse& channel) { return channel.unit >= 0; });
    if (placed != result.channels.end())
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(placed->unit));
    std::vector<GlTexture> made = makeTextures(images);
    std::vector<std::size_t> notLoaded;
    std::array<GLfloat, 12> sizes{};
    for (std::size_t m = 0; m < made.size(); ++m) {
        const std::size_t i = imageOf[m];
        const GLenum target = targets[m];
        glBindTexture(target, made[m].get());
        setSampling(target, result.channels[i].setting);
        const std::array<GLfloat, 3> size = boundImageSize(target);
        if (size[0] == 0.0f)
            notLoaded.push_back(i);
        std::copy(size.begin(), size.end(), sizes.begin() + static_cast<long>(3 * i));
        app.channelTextures[i].texture = std::move(made[m]);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);

    // The sizes, for shaders that read them; a channel without an image stays at zero.
    if (sizesLocation < 0)
        return notLoaded;
    const GLhandleARB previous = glGetHandleARB(GL_PROGRAM_OBJECT_ARB);
    glUseProgramObjectARB(program);
    glUniform3fvARB(sizesLocation, 4, sizes.data());
    glUseProgramObjectARB(previous);
    return notLoaded;
}
