// The starting point of every logic test: the record as the viewer has it when its loop starts,
// and a clean stand-in record.
#pragma once

#include "app/app_state.h"
#include "glut_stand_in.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// The drawing area of the logic tests, pixels: square, so that a pointer position reads the same
// on both axes.
constexpr int TEST_AREA = 512;

// The record with its static defaults, the viewer's camera and light, a 512 by 512 drawing area,
// and no call recorded.
inline void resetViewer()
{
    app = AppState{};
    setViewerDefaults();
    app.windowWidth = TEST_AREA;
    app.windowHeight = TEST_AREA;
    resetStandIn();
}

// Everything the handlers can change in the record: the drawing area, the files named, the
// camera and light, the pointer and buttons, the object, its outlines and the time.
struct ViewerSnapshot {
    std::int32_t windowWidth, windowHeight;
    std::string programName, shaderName, texture2DPath, cubeMapBase;
    bool modelLoaded;
    double cameraDistance, cameraPitch, cameraYaw, lightDistance, lightYaw, lightPitch;
    double mouseX, mouseY, prevMouseX, prevMouseY, mouseDX, mouseDY;
    std::int32_t leftDown, middleDown, rightDown, shiftDown, ctrlDown, altDown, dragState;
    unsigned char wireframe;
    std::int32_t objectIndex;
    float shaderTime;
    std::int32_t graphicsStarted;

    bool operator==(const ViewerSnapshot&) const = default;
};

// The record's viewer state now.
inline ViewerSnapshot snapshot()
{
    return {app.windowWidth, app.windowHeight, app.programName, app.shaderName, app.texture2DPath,
            app.cubeMapBase, app.modelLoaded, app.cameraDistance, app.cameraPitch, app.cameraYaw,
            app.lightDistance, app.lightYaw, app.lightPitch, app.mouseX, app.mouseY, app.prevMouseX,
            app.prevMouseY, app.mouseDX, app.mouseDY, app.leftDown, app.middleDown, app.rightDown,
            app.shiftDown, app.ctrlDown, app.altDown, app.dragState, app.wireframe, app.objectIndex,
            app.shaderTime, app.graphicsStarted};
}

class LogicTest : public ::testing::Test {
protected:
    void SetUp() override { resetViewer(); }
};
