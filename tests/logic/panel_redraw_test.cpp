// When the panel is drawn again: at its first frame, when what it shows changed, while ImGui is
// busy or input is recent, at its refresh; otherwise its kept pixels are put back.
#include "app/panel_redraw.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// The look every case starts from: a 640x480 window with the panel shown and both serials at 1, so
// the one field a case changes is the only difference between what was drawn and what is shown
// now.
PanelLook shownLook()
{
    PanelLook look;
    look.windowWidth = 640;
    look.windowHeight = 480;
    look.panelShown = true;
    look.buildSerial = 1;
    look.programSerial = 1;
    return look;
}

// A panel drawn at 10 s with its pixels kept, nothing since.
PanelRedraw quietSince10()
{
    // The kept look equals shownLook(), so an untouched current look matches it; input at 9.0 is
    // old enough that the baseline case at 10.2 is not due.
    PanelRedraw redraw;
    redraw.drawn = shownLook();
    redraw.drawnAt = 10.0;
    redraw.pixelsKept = true;
    redraw.inputAt = 9.0;
    return redraw;
}
} // namespace

TEST(PanelRedraw, DrawnWhenItCanLookDifferentElsePutBack)
{
    // Each case alters the kept state or the current look through change, asks panelFrameDue at
    // the given clock reading, and expects due.
    struct Case {
        std::string what;
        void (*change)(PanelRedraw&, PanelLook&);
        double seconds;
        bool due;
    };
    // Each case differs from the quiet baseline by one thing, at 10.1 or 10.2 seconds, short of
    // the refresh period as the first case shows; "no frame yet" replaces the whole state with a
    // default PanelRedraw.
    const Case CASES[] = {
        {"nothing since, before the refresh", [](PanelRedraw&, PanelLook&) {}, 10.2, false},
        {"the refresh period gone by", [](PanelRedraw&, PanelLook&) {}, 10.0 + PANEL_REFRESH_SECONDS, true},
        {"no frame yet", [](PanelRedraw& r, PanelLook&) { r = PanelRedraw(); }, 10.1, true},
        {"pixels not kept", [](PanelRedraw& r, PanelLook&) { r.pixelsKept = false; }, 10.1, true},
        {"window resized", [](PanelRedraw&, PanelLook& l) { l.windowHeight = 1; }, 10.1, true},
        {"panel just shown", [](PanelRedraw& r, PanelLook&) { r.drawn.panelShown = false; }, 10.1, true},
        {"mark appeared", [](PanelRedraw&, PanelLook& l) { l.markShown = true; }, 10.1, true},
        {"a build", [](PanelRedraw&, PanelLook& l) { ++l.buildSerial; }, 10.1, true},
        {"a new program", [](PanelRedraw&, PanelLook& l) { ++l.programSerial; }, 10.1, true},
        {"ImGui busy", [](PanelRedraw& r, PanelLook&) { r.busy = true; }, 10.1, true},
        {"input since the frame", [](PanelRedraw& r, PanelLook&) { r.inputAt = 10.05; }, 10.06, true},
        {"input at the frame's time", [](PanelRedraw& r, PanelLook&) { r.inputAt = 10.0; }, 10.1, true},
        {"input just before the frame", [](PanelRedraw& r, PanelLook&) { r.inputAt = 9.9; }, 10.2, true},
        {"input long enough ago", [](PanelRedraw& r, PanelLook&) { r.inputAt = 10.0 - PANEL_INPUT_SECONDS; }, 10.2,
         false},
    };
    for (const Case& c : CASES) {
        // A fresh state and look per case, so no change carries over into the next case.
        PanelRedraw redraw = quietSince10();
        PanelLook now = shownLook();
        c.change(redraw, now);
        // The case's text names the failing entry in the test output.
        EXPECT_EQ(panelFrameDue(redraw, now, c.seconds), c.due) << c.what;
    }
}
