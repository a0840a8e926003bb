// The frame cost from fences of its own, read late and never waited on.
#include "cost/frame_cost.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Deletes the fences still waited for.
FrameCost::~FrameCost()
{
    for (Pending& frame : pending_) {
        if (frame.fence != nullptr)
            glDeleteSync(frame.fence);
    }
}

void FrameCost::swap(FrameCost& other) noexcept
{
    std::swap(available_, other.available_);
    std::swap(pending_, other.pending_);
    std::swap(next_, other.next_);
    std::swap(starting_, other.starting_);
    std::swap(startingGeneration_, other.startingGeneration_);
    std::swap(lastSignalled_, other.lastSignalled_);
    std::swap(history_, other.history_);
    std::swap(measuredGeneration_, other.measuredGeneration_);
    std::swap(currentCosts_, other.currentCosts_);
    std::swap(previousMedian_, other.previousMedian_);
    std::swap(changeSaid_, other.changeSaid_);
}

// Fences came with GL 3.2 and ARB_sync.
void FrameCost::start()
{
    available_ = (GLEW_VERSION_3_2 || GLEW_ARB_sync) && glFenceSync != nullptr && glClientWaitSync != nullptr;
}

void FrameCost::frameStarting(std::uint64_t generation)
{
    starting_ = Clock::now();
    startingGeneration_ = generation;
}

// The frame's fence takes the next slot; a slot whose fence is still out (a GL more than the
// slots behind) gives up that old frame rather than wait for it.
void FrameCost::frameSubmitted()
{
    if (!available_)
        return;
    Pending& slot = pending_[next_];
    if (slot.fence != nullptr)
        glDeleteSync(slot.fence);
    slot.fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    slot.started = starting_;
    slot.generation = startingGeneration_;
    next_ = (next_ + 1) % pending_.size();
}

// The slots in the order their frames were given, each asked with a zero timeout: the first not
// yet signalled ends the look, as those after it cannot have signalled before it.
void FrameCost::poll()
{
    if (!available_)
        return;
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        Pending& frame = pending_[(next_ + i) % pending_.size()];
        if (frame.fence == nullptr)
            continue;
        const GLenum status = glClientWaitSync(frame.fence, 0, 0);
        if (status == GL_TIMEOUT_EXPIRED)
            return;
        glDeleteSync(frame.fence);
        frame.fence = nullptr;
        if (status != GL_WAIT_FAILED)
            record(frame, Clock::now());
    }
}

// A frame's cost runs from its start, or from the previous frame's signal when the GL was still
// busy with that one, to its own signal.
void FrameCost::record(const Pending& frame, Clock::time_point signalled)
{
    const Clock::time_point from = std::max(frame.started, lastSignalled_);
    lastSignalled_ = signalled;
    const float cost = std::chrono::duration<float, std::milli>(signalled - from).count();
    if (history_.size() == HISTORY)
        history_.erase(history_.begin());
    history_.push_back(cost);

    // A new program: the old one's median is what its change is measured against.
    if (frame.generation != measuredGeneration_) {
        if (!currentCosts_.empty())
            previousMedian_ = medianOf(currentCosts_);
        else
            previousMedian_.reset();
        changeSaid_ = !previousMedian_.has_value();
        currentCosts_.clear();
        measuredGeneration_ = frame.generation;
    }
    if (currentCosts_.size() == HISTORY)
        currentCosts_.erase(currentCosts_.begin());
    currentCosts_.push_back(cost);
}

double FrameCost::median() const
{
    return medianOf(history_);
}

std::optional<std::string> FrameCost::rebuildChange()
{
    if (changeSaid_ || currentCosts_.size() < static_cast<std::size_t>(FRAMES_AFTER_REBUILD))
        return std::nullopt;
    changeSaid_ = true;
    return costChangeLine(*previousMedian_, medianOf(currentCosts_));
}

void FrameCost::forget()
{
    for (Pending& frame : pending_)
        frame.fence = nullptr;
}

double medianOf(std::vector<float> costs)
{
    if (costs.empty())
        return 0.0;
    const auto middle = costs.begin() + static_cast<long>(costs.size() / 2);
    std::nth_element(costs.begin(), middle, costs.end());
    return static_cast<double>(*middle);
}

std::string costChangeLine(double before, double after)
{
    char line[96] = {};
    const double percent = before > 0.0 ? std::round((after - before) / before * 100.0) + 0.0 : 0.0;
    std::snprintf(line, sizeof line, "Frame cost: %.2f ms -> %.2f ms (%+.0f%%)", before, after, percent);
    return line;
}
