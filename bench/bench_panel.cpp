// The panel's cost per frame: displayFrameWithPanel with the panel open and closed, next to
// displayFrame, the viewer without it, each waited for with glFinish.
#include "bench_panel.h"

#include "app/app_state.h"
#include "panel/panel.h"
#include "render/render.h"

#include <benchmark/benchmark.h>

namespace {
// The three ways a frame is drawn: without --panel, with it closed (F2), with it open.
enum class PanelWay { None, Closed, Open };

void panelFrames(benchmark::State& state, PanelWay way)
{
    app.objectIndex = 0;
    app.panelShown = way == PanelWay::Open;
    void (*frame)() = way == PanelWay::None ? displayFrame : displayFrameWithPanel;
    // Untimed frames first: the GL compiles its code at a first draw, ImGui lays its window out.
    for (int i = 0; i < 3; ++i)
        frame();
    glFinish();
    for (auto _ : state) {
        frame();
        glFinish();
    }
    state.counters["values"] = static_cast<double>(app.liveValues.size());
    app.panelShown = true;
}
} // namespace

// Registers the three frames of the teapot.
void registerPanelBenchmarks()
{
    benchmark::RegisterBenchmark("PanelFrame/none", [](benchmark::State& s) { panelFrames(s, PanelWay::None); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("PanelFrame/closed", [](benchmark::State& s) { panelFrames(s, PanelWay::Closed); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("PanelFrame/open", [](benchmark::State& s) { panelFrames(s, PanelWay::Open); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}
