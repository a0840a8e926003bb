// The panel's cost per frame: displayFrameWithPanel with the panel open and closed, next to
// displayFrame, the viewer without it, each waited for with glFinish; one way after another, and
// the three taken in turns frame by frame, so that a loaded machine's swings fall on all three.
#include "bench_panel.h"

#include "app/app_state.h"
#include "panel/panel.h"
#include "render/render.h"

#include <GL/freeglut.h>
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>
#include <vector>

namespace {
// The three ways a frame is drawn: without --panel, with it closed (F2), with it open.
enum class PanelWay { None, Closed, Open };

// Open frames with GLUT's events handled between them, as the viewer's loop does, until X has
// placed and sized the panel's subwindow and shown it: its first frames only ask for that. The
// timed frames handle no events, as before; the subwindow stays shown at the closed frames, which
// set the panel's toggle and not the window (F2 would hide it and have X expose it again at every
// open frame): what the viewer's window draws for them is the same.
void settlePanelWindow()
{
    app.panelShown = true;
    for (int round = 0; round < 30; ++round) {
        displayFrameWithPanel();
        glFinish();
        glutMainLoopEvent();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void panelFrames(benchmark::State& state, PanelWay way)
{
    app.objectIndex = 0;
    app.panelShown = way == PanelWay::Open;
    void (*frame)() = way == PanelWay::None ? displayFrame : displayFrameWithPanel;
    if (way == PanelWay::Open)
        settlePanelWindow();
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

// Seconds on the clock.
double secondsOn(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    const auto middle = values.begin() + static_cast<long>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

double mean(const std::vector<double>& values)
{
    if (values.empty())
        return 0.0;
    double sum = 0.0;
    for (const double value : values)
        sum += value;
    return sum / static_cast<double>(values.size());
}

// What one frame cost: real milliseconds, and CPU milliseconds of the viewer's thread and of the
// whole process (llvmpipe's rasteriser threads too, which a loaded machine delays but does not
// make busier); and whether ImGui drew the panel in it (else its pixels were put back).
struct FrameSpent {
    double real = 0.0;
    double thread = 0.0;
    double process = 0.0;
    bool panelDrawn = false;
};

// One frame drawn in the way and waited for.
FrameSpent timedFrame(PanelWay way)
{
    app.panelShown = way == PanelWay::Open;
    const double real = secondsOn(CLOCK_MONOTONIC);
    const double thread = secondsOn(CLOCK_THREAD_CPUTIME_ID);
    const double process = secondsOn(CLOCK_PROCESS_CPUTIME_ID);
    const double drawnAt = app.panelRedraw.drawnAt;
    (way == PanelWay::None ? displayFrame : displayFrameWithPanel)();
    glFinish();
    return {1000.0 * (secondsOn(CLOCK_MONOTONIC) - real), 1000.0 * (secondsOn(CLOCK_THREAD_CPUTIME_ID) - thread),
            1000.0 * (secondsOn(CLOCK_PROCESS_CPUTIME_ID) - process), app.panelRedraw.drawnAt != drawnAt};
}

// Each iteration draws a frame without the panel, one with it closed and one with it open, in
// turns; the counters are the medians of each way and of each frame's difference from the frame
// without the panel beside it (real time, CPU of the viewer's thread, CPU of the process), and the
// means of those differences (*_added_mean_*): ImGui draws the panel only in some frames, the
// others put its pixels back, and what it costs is its cost per frame on average. The open frames
// ImGui drew are also counted apart (open_drawn_added_*, and their share, open_drawn_share). The
// panel's refresh runs on the clock, and every third frame here is open: ImGui draws a larger share
// of these frames than of a viewer's that stays open.
void panelFramesInTurns(benchmark::State& state)
{
    app.objectIndex = 0;
    const PanelWay ways[] = {PanelWay::None, PanelWay::Closed, PanelWay::Open};
    const char* names[] = {"none", "closed", "open"};
    settlePanelWindow();
    for (int i = 0; i < 3; ++i) {
        for (PanelWay way : ways)
            timedFrame(way);
    }
    // By way, then by measure (real, thread, process): each frame's figure, and its difference
    // from the frame without the panel.
    std::array<std::array<std::vector<double>, 3>, 3> spent;
    std::array<std::array<std::vector<double>, 3>, 3> added;
    std::array<std::vector<double>, 3> addedDrawn;
    for (auto _ : state) {
        std::array<FrameSpent, 3> frame{};
        for (std::size_t way = 0; way < 3; ++way)
            frame[way] = timedFrame(ways[way]);
        for (std::size_t way = 0; way < 3; ++way) {
            const double figures[] = {frame[way].real, frame[way].thread, frame[way].process};
            const double bare[] = {frame[0].real, frame[0].thread, frame[0].process};
            for (std::size_t measure = 0; measure < 3; ++measure) {
                spent[way][measure].push_back(figures[measure]);
                added[way][measure].push_back(figures[measure] - bare[measure]);
                if (ways[way] == PanelWay::Open && frame[way].panelDrawn)
                    addedDrawn[measure].push_back(figures[measure] - bare[measure]);
            }
        }
    }
    const char* measures[] = {"_ms", "_cpu_ms", "_process_cpu_ms"};
    for (std::size_t way = 0; way < 3; ++way) {
        for (std::size_t measure = 0; measure < 3; ++measure) {
            state.counters[std::string(names[way]) + measures[measure]] = median(spent[way][measure]);
            if (way == 0)
                continue;
            state.counters[std::string(names[way]) + "_added" + measures[measure]] = median(added[way][measure]);
            state.counters[std::string(names[way]) + "_added_mean" + measures[measure]] = mean(added[way][measure]);
        }
    }
    for (std::size_t measure = 0; measure < 3; ++measure)
        state.counters[std::string("open_drawn_added") + measures[measure]] = median(addedDrawn[measure]);
    state.counters["open_drawn_share"] = static_cast<double>(addedDrawn[0].size())
        / static_cast<double>(std::max<std::size_t>(added[2][0].size(), 1));
    app.panelShown = true;
}
} // namespace

// Registers the three frames of the teapot, and the three in turns.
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
    benchmark::RegisterBenchmark("PanelFrame/inTurns", panelFramesInTurns)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}
