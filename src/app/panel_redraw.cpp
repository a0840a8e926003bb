// When the panel is drawn again: the rule.
#include "app/panel_redraw.h"

// An input event at the very time of the latest panel frame may have come after ImGui read its
// input, so "since" counts it.
bool panelFrameDue(const PanelRedraw& redraw, const PanelLook& now, double seconds)
{
    return !redraw.pixelsKept || redraw.drawn != now || redraw.busy || redraw.inputAt >= redraw.drawnAt
        || seconds - redraw.inputAt < PANEL_INPUT_SECONDS || seconds - redraw.drawnAt >= PANEL_REFRESH_SECONDS;
}
