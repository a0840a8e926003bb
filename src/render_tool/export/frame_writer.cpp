// A thread that writes the frames already drawn while the next ones are drawn.
#include "render_tool/export/frame_writer.h"

namespace {
// Frames drawn but not yet written: enough for the drawing and the writing to overlap, few
// enough that a slow output holds back the drawing instead of filling the memory.
constexpr std::size_t QUEUE_DEPTH = 2;
} // namespace

FrameWriter::FrameWriter(FrameOutput& output) : output_(output), thread_(&FrameWriter::run, this) {}

FrameWriter::~FrameWriter()
{
    finish();
}

// Queues the next frame, waiting while the queue is full.
bool FrameWriter::push(std::vector<unsigned char> rgb)
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return failed_ || queue_.size() < QUEUE_DEPTH; });
    if (failed_)
        return false;
    queue_.push_back(std::move(rgb));
    changed_.notify_all();
    return true;
}

// Waits for the queue to empty, then ends the thread.
void FrameWriter::finish()
{
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        changed_.notify_all();
    }
    if (thread_.joinable())
        thread_.join();
}

int FrameWriter::written()
{
    std::lock_guard lock(mutex_);
    return written_;
}

std::string FrameWriter::problem()
{
    std::lock_guard lock(mutex_);
    return problem_;
}

// Writes the frames in the order they came, numbered from 0, until closed with an empty queue
// or a write fails.
void FrameWriter::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return closing_ || !queue_.empty(); });
        if (queue_.empty())
            return;
        std::vector<unsigned char> rgb = std::move(queue_.front());
        const int index = written_;
        lock.unlock();
        std::string problem;
        const bool ok = output_.write(index, rgb, problem);
        lock.lock();
        queue_.pop_front();
        if (!ok) {
            failed_ = true;
            problem_ = problem;
            queue_.clear();
            changed_.notify_all();
            return;
        }
        ++written_;
        changed_.notify_all();
    }
}
