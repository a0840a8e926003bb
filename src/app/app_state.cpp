// The program-wide record and the viewer's starting camera and light.
#include "app/app_state.h"

#include <utility>

AppState app;

namespace {
constexpr double START_CAMERA_DISTANCE = 20.0;
constexpr double START_CAMERA_YAW = 0.0;
constexpr double START_CAMERA_PITCH = 20.0;
constexpr double START_LIGHT_DISTANCE = 10.0;
constexpr double START_LIGHT_YAW = 0.0;
constexpr double START_LIGHT_PITCH = 180.0;
} // namespace

// Puts the camera 20 units back, tilted 20 degrees, with the light on the camera's side.
void setViewerDefaults()
{
    app.cameraDistance = START_CAMERA_DISTANCE;
    app.cameraYaw = START_CAMERA_YAW;
    app.cameraPitch = START_CAMERA_PITCH;
    app.lightDistance = START_LIGHT_DISTANCE;
    app.lightYaw = START_LIGHT_YAW;
    app.lightPitch = START_LIGHT_PITCH;
}

// The program in use, its feed and its channels into the kept build.
void keepProgramAside()
{
    app.keptBuild.program = std::move(app.program);
    app.keptBuild.feed = std::move(app.lastBuild.feed);
    app.keptBuild.channels = std::move(app.channelTextures);
}

// The kept build's program, feed and channels back in use.
bool restoreKeptProgram()
{
    if (!app.keptBuild.program)
        return false;
    app.program = std::move(app.keptBuild.program);
    app.lastBuild.feed = std::move(app.keptBuild.feed);
    app.channelTextures = std::move(app.keptBuild.channels);
    return true;
}

// The program set aside deleted, its feed forgotten, its channels' textures deleted.
void dropKeptProgram()
{
    app.keptBuild.program = GlProgram();
    app.keptBuild.feed = FeedPlan();
    app.keptBuild.channels = {};
}

// Gives up the record's GL objects without deleting them.
void forgetGlObjects()
{
    app.program.release();
    app.keptBuild.program.release();
    for (std::array<ChannelTexture, 4>* channels : {&app.channelTextures, &app.keptBuild.channels}) {
        for (ChannelTexture& channel : *channels)
            channel.texture.release();
    }
    app.texture2D.release();
    app.cubeMapTexture.release();
    app.frameCost.forget();
    for (PanelPixels& pixels : app.panelPixels) {
        pixels.texture.release();
        pixels.framebuffer.release();
    }
    for (AuthorTexture& texture : app.authorTextures) {
        texture.texture2D.release();
        texture.cubeMap.release();
    }
}
