// Mouse navigation: which drag moves the camera or the light as the buttons and modifiers of the
// latest button event select, the pointer normalised to the drawing area, and pointer events
// while that area has no size.
#include "logic_fixture.h"

#include "input/input.h"

#include <GL/freeglut.h>

#include <array>
#include <cmath>
#include <initializer_list>

namespace {
constexpr int SHIFT = GLUT_ACTIVE_SHIFT;
constexpr int CTRL = GLUT_ACTIVE_CTRL;
constexpr int ALT = GLUT_ACTIVE_ALT;

// Presses a button with the given modifiers held.
void press(int button, int x, int y, int modifiers = 0)
{
    standIn.modifierMask = modifiers;
    onMouseButton(button, GLUT_DOWN, x, y);
}

// Releases a button with the given modifiers held.
void release(int button, int x, int y, int modifiers = 0)
{
    standIn.modifierMask = modifiers;
    onMouseButton(button, GLUT_UP, x, y);
}

// The camera and light fields a drag can change.
struct Viewer {
    double cameraDistance, cameraPitch, cameraYaw, lightDistance, lightYaw, lightPitch;
};

// The viewer that main sets before the loop.
constexpr Viewer START_VIEWER = {20.0, 20.0, 0.0, 10.0, 0.0, 180.0};

// Where the four drag actions leave the viewer after a drag from the centre to (384, 128) of the
// 512 by 512 area, a quarter of it right and up; a drag with no action leaves START_VIEWER.
constexpr Viewer ORBITED = {20.0, 7.5, 12.5, 10.0, 0.0, 180.0};
constexpr Viewer ZOOMED = {15.0, 20.0, 0.0, 10.0, 0.0, 180.0};
constexpr Viewer LIGHT_MOVED = {20.0, 20.0, 0.0, 7.5, 0.0, 180.0};
constexpr Viewer LIGHT_TURNED = {20.0, 20.0, 0.0, 10.0, 12.5, 192.5};

// Checks the six camera and light fields against exact values.
void expectViewer(const Viewer& expected)
{
    EXPECT_EQ(app.cameraDistance, expected.cameraDistance);
    EXPECT_EQ(app.cameraPitch, expected.cameraPitch);
    EXPECT_EQ(app.cameraYaw, expected.cameraYaw);
    EXPECT_EQ(app.lightDistance, expected.lightDistance);
    EXPECT_EQ(app.lightYaw, expected.lightYaw);
    EXPECT_EQ(app.lightPitch, expected.lightPitch);
}

// Every double field of the record.
double AppState::*const DOUBLE_FIELDS[] = {
    &AppState::cameraDistance, &AppState::cameraPitch, &AppState::cameraYaw,
    &AppState::lightDistance,  &AppState::lightYaw,    &AppState::lightPitch,
    &AppState::mouseX,         &AppState::mouseY,      &AppState::prevMouseX,
    &AppState::prevMouseY,     &AppState::mouseDX,     &AppState::mouseDY,
};
} // namespace

using MouseTest = LogicTest;

// One press at the window's centre and one motion, on the 512 by 512 area, for every combination
// that has an action and for the ones that must have none.
TEST_F(MouseTest, DragFromCentreActsOnlyForItsExactButtonAndModifiers)
{
    struct Case {
        const char* name;
        int button;
        int modifiers;
        int toX, toY;
        Viewer expected;
    };
    const Case cases[] = {
        {"left orbits the camera", GLUT_LEFT_BUTTON, 0, 384, 128, ORBITED},
        {"middle zooms the camera", GLUT_MIDDLE_BUTTON, 0, 256, 128, {15.0, 20.0, 0.0, 10.0, 0.0, 180.0}},
        {"ctrl+middle moves the light", GLUT_MIDDLE_BUTTON, CTRL, 256, 128, {20.0, 20.0, 0.0, 7.5, 0.0, 180.0}},
        {"right turns the light", GLUT_RIGHT_BUTTON, 0, 384, 128, {20.0, 20.0, 0.0, 10.0, 12.5, 192.5}},
        {"shift+left", GLUT_LEFT_BUTTON, SHIFT, 384, 128, START_VIEWER},
        {"alt+left", GLUT_LEFT_BUTTON, ALT, 384, 128, START_VIEWER},
        {"ctrl+left", GLUT_LEFT_BUTTON, CTRL, 384, 128, START_VIEWER},
        {"shift+middle", GLUT_MIDDLE_BUTTON, SHIFT, 256, 128, START_VIEWER},
        {"alt+middle", GLUT_MIDDLE_BUTTON, ALT, 256, 128, START_VIEWER},
        {"ctrl+shift+middle", GLUT_MIDDLE_BUTTON, CTRL | SHIFT, 256, 128, START_VIEWER},
        {"ctrl+alt+middle", GLUT_MIDDLE_BUTTON, CTRL | ALT, 256, 128, START_VIEWER},
        {"ctrl+right", GLUT_RIGHT_BUTTON, CTRL, 384, 128, START_VIEWER},
        {"shift+right", GLUT_RIGHT_BUTTON, SHIFT, 384, 128, START_VIEWER},
        {"alt+right", GLUT_RIGHT_BUTTON, ALT, 384, 128, START_VIEWER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetViewer();
        press(c.button, 256, 256, c.modifiers);
        onMouseDrag(c.toX, c.toY);

        expectViewer(c.expected);
        EXPECT_EQ(app.prevMouseX, 0.5);
        EXPECT_EQ(app.prevMouseY, 0.5);
        EXPECT_EQ(app.mouseX, c.toX / 512.0);
        EXPECT_EQ(app.mouseY, (512 - c.toY) / 512.0);
        EXPECT_EQ(app.mouseDX, app.mouseX - 0.5);
        EXPECT_EQ(app.mouseDY, app.mouseY - 0.5);
        // The press and the motion each ask for a frame, whether or not the drag acted.
        EXPECT_EQ(standIn.redisplayRequests, 2);
    }
}

// The drag follows what the latest button event saw: Ctrl pressed during a middle drag does not
// turn the zoom into a light move, and Ctrl let go during a Ctrl+middle drag keeps moving the light.
TEST_F(MouseTest, ModifiersChangedDuringADragDoNotChangeIt)
{
    press(GLUT_MIDDLE_BUTTON, 256, 256);
    standIn.modifierMask = CTRL;
    onMouseDrag(256, 128);
    expectViewer(ZOOMED);

    resetViewer();
    press(GLUT_MIDDLE_BUTTON, 256, 256, CTRL);
    standIn.modifierMask = 0;
    onMouseDrag(256, 128);
    expectViewer(LIGHT_MOVED);
}

// Two buttons make a code without an action; releasing one brings the other's action back, with
// the motion measured from the release position.
TEST_F(MouseTest, TwoButtonsHeldStopTheDragUntilOneIsReleased)
{
    press(GLUT_LEFT_BUTTON, 256, 256);
    press(GLUT_RIGHT_BUTTON, 256, 256);
    onMouseDrag(384, 128);
    onMouseDrag(400, 100);
    expectViewer(START_VIEWER);
    EXPECT_EQ(standIn.redisplayRequests, 4);

    release(GLUT_RIGHT_BUTTON, 384, 128);
    onMouseDrag(512, 0);
    expectViewer(ORBITED);
}

// Every button event records its button and samples the modifiers afresh, keeping the other
// buttons as they are; the drag after it does what the buttons then held and those modifiers
// select, and nothing when no single action matches.
TEST_F(MouseTest, EveryButtonEventSelectsTheDragThatFollowsIt)
{
    struct Step {
        const char* name;
        int button, state, modifiers;
        Viewer afterDrag;
        int left, middle, right;
    };
    const Step steps[] = {
        {"left down", GLUT_LEFT_BUTTON, GLUT_DOWN, 0, ORBITED, 1, 0, 0},
        {"shift sampled at a left repeat", GLUT_LEFT_BUTTON, GLUT_DOWN, SHIFT, START_VIEWER, 1, 0, 0},
        {"middle down beside left", GLUT_MIDDLE_BUTTON, GLUT_DOWN, 0, START_VIEWER, 1, 1, 0},
        {"left up: middle alone", GLUT_LEFT_BUTTON, GLUT_UP, 0, ZOOMED, 0, 1, 0},
        {"ctrl sampled with middle held", GLUT_MIDDLE_BUTTON, GLUT_DOWN, CTRL, LIGHT_MOVED, 0, 1, 0},
        {"alt beside ctrl", GLUT_MIDDLE_BUTTON, GLUT_DOWN, CTRL | ALT, START_VIEWER, 0, 1, 0},
        {"right down beside middle", GLUT_RIGHT_BUTTON, GLUT_DOWN, 0, START_VIEWER, 0, 1, 1},
        {"middle up: right alone", GLUT_MIDDLE_BUTTON, GLUT_UP, 0, LIGHT_TURNED, 0, 0, 1},
        {"ctrl with right", GLUT_RIGHT_BUTTON, GLUT_DOWN, CTRL, START_VIEWER, 0, 0, 1},
        {"right up", GLUT_RIGHT_BUTTON, GLUT_UP, 0, START_VIEWER, 0, 0, 0},
    };
    int events = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        setViewerDefaults();
        standIn.modifierMask = s.modifiers;
        onMouseButton(s.button, s.state, 256, 256);
        ++events;
        EXPECT_EQ(app.leftDown, s.left);
        EXPECT_EQ(app.middleDown, s.middle);
        EXPECT_EQ(app.rightDown, s.right);
        EXPECT_EQ(standIn.redisplayRequests, 2 * events - 1);
        onMouseDrag(384, 128);
        expectViewer(s.afterDrag);
        EXPECT_EQ(standIn.redisplayRequests, 2 * events);
    }
}

// Wheel and extra buttons arrive with other numbers: they keep the button flags but still
// sample the modifiers, store the pointer and ask for a frame.
TEST_F(MouseTest, OtherButtonNumbersKeepTheButtonsButSampleTheModifiers)
{
    for (int button : {3, 4, 7, -1}) {
        for (int state : {GLUT_DOWN, GLUT_UP}) {
            for (int modifiers : {0, SHIFT | ALT}) {
                SCOPED_TRACE(testing::Message() << "button " << button << " state " << state << " modifiers "
                                                << modifiers);
                resetViewer();
                press(GLUT_LEFT_BUTTON, 256, 256);

                standIn.modifierMask = modifiers;
                onMouseButton(button, state, 128, 384);
                EXPECT_EQ(app.leftDown, 1);
                EXPECT_EQ(app.prevMouseX, 0.5);
                EXPECT_EQ(app.prevMouseY, 0.5);
                EXPECT_EQ(app.mouseX, 0.25);
                EXPECT_EQ(app.mouseY, 0.25);
                EXPECT_EQ(standIn.redisplayRequests, 2);
                expectViewer(START_VIEWER);

                // Left is still held: a quarter right and up orbits, unless Shift+Alt now stops it.
                onMouseDrag(256, 256);
                expectViewer(modifiers == 0 ? ORBITED : START_VIEWER);
            }
        }
    }
}

// Passive motion follows the pointer and nothing else, even with a drag code left standing.
TEST_F(MouseTest, PassiveMotionChangesOnlyThePointerAndAsksForNoFrame)
{
    press(GLUT_LEFT_BUTTON, 256, 256);
    ViewerSnapshot expected = snapshot();
    const int redisplays = standIn.redisplayRequests;

    onMousePassive(384, 128);

    expected.prevMouseX = 0.5;
    expected.prevMouseY = 0.5;
    expected.mouseX = 0.75;
    expected.mouseY = 0.75;
    expected.mouseDX = 0.25;
    expected.mouseDY = 0.25;
    EXPECT_TRUE(snapshot() == expected);
    EXPECT_EQ(app.mouseDX, 0.25);
    EXPECT_EQ(app.mouseDY, 0.25);
    EXPECT_EQ(standIn.redisplayRequests, redisplays);
    expectViewer(START_VIEWER);
}

// x over the width, y flipped against the height, the difference taken in integers; nothing is
// clamped. A 640 by 480 area tells width and height apart.
TEST_F(MouseTest, PointerIsNormalisedToTheDrawingAreaWithoutClamping)
{
    onReshape(640, 480);
    struct Case {
        int x, y;
        double mouseX, mouseY;
    };
    const Case cases[] = {
        {0, 0, 0.0, 1.0},                       // left edge, top row
        {639, 479, 639.0 / 640, 1.0 / 480},     // right column, bottom row
        {320, 240, 0.5, 0.5},
        {0, 480, 0.0, 0.0},                     // just below the bottom row
        {960, 600, 1.5, -0.25},                 // beyond the right and bottom edges
        {-64, -240, -0.1, 1.5},                 // beyond the left and top edges
    };
    double previousX = app.mouseX;
    double previousY = app.mouseY;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        onMousePassive(c.x, c.y);
        EXPECT_EQ(app.mouseX, c.mouseX);
        EXPECT_EQ(app.mouseY, c.mouseY);
        EXPECT_EQ(app.prevMouseX, previousX);
        EXPECT_EQ(app.prevMouseY, previousY);
        EXPECT_EQ(app.mouseDX, c.mouseX - previousX);
        EXPECT_EQ(app.mouseDY, c.mouseY - previousY);
        previousX = c.mouseX;
        previousY = c.mouseY;
    }
}

// The distances scale by (1 - mouseDY) for every rise short of 0.9 of the height; a rise of more
// in one event (the pointer leaving the area upwards) leaves a tenth of the distance, from which
// ordinary drags downwards bring it back. The other distance is never touched.
TEST_F(MouseTest, ARiseOfTheWholeHeightOrMoreLeavesATenthOfTheDistance)
{
    struct Distance {
        const char* name;
        int modifiers;
        double AppState::*distance;
        double AppState::*other;
    };
    const Distance distances[] = {
        {"camera", 0, &AppState::cameraDistance, &AppState::lightDistance},
        {"light", CTRL, &AppState::lightDistance, &AppState::cameraDistance},
    };
    struct Rise {
        int toY;         // from the bottom row's edge, mouseY 0
        double mouseDY;
        double share;    // of the starting distance afterwards
    };
    const Rise rises[] = {
        {64, 0.875, 0.125},   // just short of the bound: the formula as it stands
        {0, 1.0, 0.1},        // the whole height, which used to give exactly 0
        {-512, 2.0, 0.1},     // out of the area: used to give the distance's negative
        {-50688, 100.0, 0.1}, // far out of the area
    };
    for (const Distance& d : distances) {
        for (const Rise& r : rises) {
            SCOPED_TRACE(testing::Message() << d.name << ", to y " << r.toY);
            resetViewer();
            const double start = app.*d.distance;
            const double other = app.*d.other;

            press(GLUT_MIDDLE_BUTTON, 256, 512, d.modifiers);
            onMouseDrag(256, r.toY);
            EXPECT_EQ(app.mouseDY, r.mouseDY);
            EXPECT_DOUBLE_EQ(app.*d.distance, r.share * start);

            // Back down to the bottom edge in one event: scaled by 1 + the whole rise.
            onMouseDrag(256, 512);
            EXPECT_DOUBLE_EQ(app.*d.distance, r.share * start * (1.0 + r.mouseDY));
            EXPECT_EQ(app.*d.other, other);
        }
    }
}

// Eight drags across the whole area turn by 8 x 50 degrees, with nothing wrapped.
TEST_F(MouseTest, RepeatedDragsTakeTheAnglesPastAFullTurnBothWays)
{
    struct Case {
        const char* name;
        int button;
        int fromX, fromY, toX, toY;
        double AppState::*yaw;
        double AppState::*pitch;
        double yawAfter, pitchAfter;
    };
    const Case cases[] = {
        {"camera, right and up", GLUT_LEFT_BUTTON, 0, 512, 512, 0, &AppState::cameraYaw, &AppState::cameraPitch, 400.0, -380.0},
        {"camera, left and down", GLUT_LEFT_BUTTON, 512, 0, 0, 512, &AppState::cameraYaw, &AppState::cameraPitch, -400.0, 420.0},
        {"light, right and up", GLUT_RIGHT_BUTTON, 0, 512, 512, 0, &AppState::lightYaw, &AppState::lightPitch, 400.0, 580.0},
        {"light, left and down", GLUT_RIGHT_BUTTON, 512, 0, 0, 512, &AppState::lightYaw, &AppState::lightPitch, -400.0, -220.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetViewer();
        for (int drag = 0; drag < 8; ++drag) {
            press(c.button, c.fromX, c.fromY);
            onMouseDrag(c.toX, c.toY);
            release(c.button, c.toX, c.toY);
        }
        EXPECT_EQ(app.*c.yaw, c.yawAfter);
        EXPECT_EQ(app.*c.pitch, c.pitchAfter);
    }
}

// With no width or no height the pointer counts as not moved: no division by zero reaches a
// field, drags change nothing, the buttons and modifiers are still recorded, and everything works
// again once the area has a size.
TEST_F(MouseTest, EmptyDrawingAreaKeepsEveryFieldFiniteAndThePointerWhereItWas)
{
    struct Size {
        int width, height;
    };
    for (const Size size : {Size{0, 512}, Size{512, 0}, Size{0, 0}}) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        resetViewer();
        press(GLUT_LEFT_BUTTON, 256, 256);
        onMouseDrag(384, 128);
        release(GLUT_LEFT_BUTTON, 384, 128);
        onReshape(size.width, size.height);
        const ViewerSnapshot before = snapshot();

        const auto expectPointerKept = [&](bool motion) {
            for (double AppState::*field : DOUBLE_FIELDS)
                EXPECT_TRUE(std::isfinite(app.*field));
            EXPECT_EQ(app.mouseX, before.mouseX);
            EXPECT_EQ(app.mouseY, before.mouseY);
            EXPECT_EQ(app.prevMouseX, before.mouseX);
            EXPECT_EQ(app.prevMouseY, before.mouseY);
            if (motion) {
                EXPECT_EQ(app.mouseDX, 0.0);
                EXPECT_EQ(app.mouseDY, 0.0);
            }
            EXPECT_EQ(app.cameraDistance, before.cameraDistance);
            EXPECT_EQ(app.cameraPitch, before.cameraPitch);
            EXPECT_EQ(app.cameraYaw, before.cameraYaw);
            EXPECT_EQ(app.lightDistance, before.lightDistance);
            EXPECT_EQ(app.lightYaw, before.lightYaw);
            EXPECT_EQ(app.lightPitch, before.lightPitch);
        };

        press(GLUT_LEFT_BUTTON, 100, 400, CTRL);
        expectPointerKept(false);
        EXPECT_EQ(app.leftDown, 1);
        EXPECT_EQ(app.ctrlDown, 1);
        release(GLUT_LEFT_BUTTON, 100, 400);
        EXPECT_EQ(app.leftDown, 0);

        for (int button : {GLUT_LEFT_BUTTON, GLUT_MIDDLE_BUTTON, GLUT_RIGHT_BUTTON}) {
            SCOPED_TRACE(testing::Message() << "button " << button);
            press(button, 10, 500, button == GLUT_MIDDLE_BUTTON ? CTRL : 0);
            expectPointerKept(false);
            onMouseDrag(700, -30);
            expectPointerKept(true);
            onMouseDrag(-5, 20);
            expectPointerKept(true);
            release(button, -5, 20);
        }
        onMousePassive(300, 900);
        expectPointerKept(true);

        onReshape(512, 512);
        press(GLUT_LEFT_BUTTON, 256, 256);
        onMouseDrag(384, 128);
        EXPECT_EQ(app.mouseX, 0.75);
        EXPECT_EQ(app.mouseY, 0.75);
        EXPECT_EQ(app.cameraYaw, 25.0);
        EXPECT_EQ(app.cameraPitch, -5.0);
    }
}

// The pointer as shaders read it, in pixels from the bottom left: u_mouse follows every motion;
// iMouse takes the left button's place while it is down and keeps it, z and w negative, after.
TEST_F(MouseTest, ShadersSeeThePointerInPixelsFromTheBottomLeft)
{
    using Mouse = std::array<float, 2>;
    using ShadertoyMouse = std::array<float, 4>;
    onMousePassive(100, TEST_AREA - 40);
    EXPECT_EQ(app.pointer.mouse(), (Mouse{100.0f, 40.0f}));
    EXPECT_EQ(app.pointer.shadertoyMouse(), (ShadertoyMouse{}));

    press(GLUT_LEFT_BUTTON, 200, TEST_AREA - 50);
    onMouseDrag(220, TEST_AREA - 60);
    EXPECT_EQ(app.pointer.mouse(), (Mouse{220.0f, 60.0f}));
    EXPECT_EQ(app.pointer.shadertoyMouse(), (ShadertoyMouse{220.0f, 60.0f, 200.0f, 50.0f}));

    release(GLUT_LEFT_BUTTON, 230, TEST_AREA - 70);
    onMousePassive(10, TEST_AREA - 10);
    EXPECT_EQ(app.pointer.mouse(), (Mouse{10.0f, 10.0f}));
    EXPECT_EQ(app.pointer.shadertoyMouse(), (ShadertoyMouse{230.0f, 70.0f, -200.0f, -50.0f}));

    // The right button leaves iMouse alone.
    press(GLUT_RIGHT_BUTTON, 50, TEST_AREA - 50);
    EXPECT_EQ(app.pointer.shadertoyMouse(), (ShadertoyMouse{230.0f, 70.0f, -200.0f, -50.0f}));
}
