// The time the GL takes per frame, measured with fences of its own: each frame's submission is
// timed from when its commands start to when its fence is seen signalled, the fences read a few
// frames late without ever waiting on them. Also what a rebuild did to that time.
#pragma once

#include <GL/glew.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// How many frames of the new program are measured before a rebuild's change is said.
constexpr int FRAMES_AFTER_REBUILD = 30;

class FrameCost {
public:
    FrameCost() = default;
    FrameCost(const FrameCost&) = delete;
    FrameCost& operator=(const FrameCost&) = delete;
    // Moved, the fences go with the measurements; the moved-from one holds none.
    FrameCost(FrameCost&& other) noexcept { swap(other); }
    FrameCost& operator=(FrameCost&& other) noexcept
    {
        FrameCost gone(std::move(other));
        swap(gone);
        return *this;
    }
    // Deletes the fences still waited for.
    ~FrameCost();

    // Whether the GL has fences; false until start() found them.
    bool available() const { return available_; }
    // Looks for fences in the current GL; call once the context is current.
    void start();

    // A frame's commands start now, for the program of this generation (raised at every rebuild).
    void frameStarting(std::uint64_t generation);
    // The frame's commands are all given: its fence goes in after them.
    void frameSubmitted();
    // Looks at the fences given so far, without waiting, and takes the time of those signalled.
    void poll();

    // The frames' costs measured, oldest first, milliseconds; at most HISTORY of them.
    const std::vector<float>& history() const { return history_; }
    // The median of the history, milliseconds; 0 when there is none.
    double median() const;
    // After a rebuild, once its program has drawn FRAMES_AFTER_REBUILD measured frames, the line
    // "Frame cost: 2.10 ms -> 3.42 ms (+63%)", once; nothing otherwise.
    std::optional<std::string> rebuildChange();

    // Gives up the fences without deleting them, for a GL context that is already gone.
    void forget();

    static constexpr std::size_t HISTORY = 240;

private:
    using Clock = std::chrono::steady_clock;
    struct Pending {
        GLsync fence = nullptr;
        Clock::time_point started;
        std::uint64_t generation = 0;
    };
    void record(const Pending& frame, Clock::time_point signalled);
    void swap(FrameCost& other) noexcept;

    bool available_ = false;
    std::array<Pending, 8> pending_{};
    std::size_t next_ = 0; // the slot the next frame's fence takes
    Clock::time_point starting_;
    std::uint64_t startingGeneration_ = 0;
    Clock::time_point lastSignalled_;
    std::vector<float> history_;
    // The costs of the program in use, by generation, and the median of the one before it.
    std::uint64_t measuredGeneration_ = 0;
    std::vector<float> currentCosts_;
    std::optional<double> previousMedian_;
    bool changeSaid_ = true;
};

// The median of some costs; 0 for none.
double medianOf(std::vector<float> costs);
// The line that says what a rebuild did: "Frame cost: 2.10 ms -> 3.42 ms (+63%)".
std::string costChangeLine(double before, double after);
