// When the panel is drawn again: ImGui runs only on frames where the panel can look different from
// the pixels it left at its latest frame, which the frames between put back. Free of GL and ImGui.
#pragma once

#include <cstdint>
#include <limits>

// Seconds after an input event during which the panel is drawn every frame: ImGui settles a
// click's or a key's effect over a few frames (a header opened resizes the window at the next).
constexpr double PANEL_INPUT_SECONDS = 0.5;
// Seconds between two drawings of a panel nothing happens to: the frame-cost graph takes a point
// every frame and is shown at this rate.
constexpr double PANEL_REFRESH_SECONDS = 0.25;

// What the panel's pixels show besides ImGui's own state: the window's size, which of the panel
// and the last good build's mark are up, and the build and program they tell of.
struct PanelLook {
    std::int32_t windowWidth = 0;
    std::int32_t windowHeight = 0;
    bool panelShown = false;
    bool markShown = false;
    std::uint64_t buildSerial = 0;
    std::uint64_t programSerial = 0;

    bool operator==(const PanelLook& other) const
    {
        return windowWidth == other.windowWidth && windowHeight == other.windowHeight && panelShown == other.panelShown
            && markShown == other.markShown && buildSerial == other.buildSerial && programSerial == other.programSerial;
    }
    bool operator!=(const PanelLook& other) const { return !(*this == other); }
};

// The panel's latest frame and what came since, on the viewer's clock (seconds).
struct PanelRedraw {
    static constexpr double NEVER = -std::numeric_limits<double>::infinity();
    // The look the latest panel frame drew, when it drew, and whether its pixels are kept.
    PanelLook drawn;
    double drawnAt = NEVER;
    bool pixelsKept = false;
    // At the latest panel frame ImGui was busy: an item hovered or held, a pop-up open, a field
    // typed in, a key release still to be seen, a value moved.
    bool busy = false;
    // The latest input event that reached the panel.
    double inputAt = NEVER;
};

// Whether the panel is drawn at this frame, with this look, at this time; else its kept pixels are
// put back: none kept, a look changed, ImGui busy, an input event since the latest panel frame or
// within PANEL_INPUT_SECONDS, PANEL_REFRESH_SECONDS gone by.
bool panelFrameDue(const PanelRedraw& redraw, const PanelLook& now, double seconds);
