// Newell's teapot as the data it was published as: control points and bicubic Bezier patches.
#pragma once

#include <cstdint>
#include <span>

// One control point: Z up, the spout towards +X, the handle towards -X.
struct ControlPoint {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// One bicubic patch: its 16 control points, four rows of four, as indices into the control points.
// The first row is the patch's edge at s = 0, each row's first point its edge at t = 0; the
// outside of the teapot is the side from which the direction of growing t turns
// counter-clockwise onto that of growing s.
struct Patch {
    std::uint16_t points[16] = {};
    // The patch mirrors the one before it across the XZ plane, and its texture is turned half a
    // turn: its texture coordinates are 1 - s and 1 - t.
    bool textureTurned = false;
};

// The control points of every patch.
std::span<const ControlPoint> teapotControlPoints();

// The 32 patches: rim, body, handle, spout, lid and bottom.
std::span<const Patch> teapotPatches();
