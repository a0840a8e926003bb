// Threads that encode and write the frames already drawn while the next ones are drawn.
#include "render_tool/export/frame_writer.h"

#include <algorithm>

namespace {
// Frames drawn but not yet taken by an encoder or the writer: enough for the drawing and the
// writing to overlap, few enough that a slow output holds back the drawing instead of filling the
// memory.
constexpr std::size_t WAITING_FRAMES = 2;
} // namespace

FrameWriter::FrameWriter(FrameOutput& output)
    : output_(output), depth_(WAITING_FRAMES + static_cast<std::size_t>(std::max(0, output.encoderThreads())))
{
    for (int i = 0; i < output.encoderThreads(); ++i)
        encoders_.emplace_back(&FrameWriter::encodeFrames, this);
    writer_ = std::thread(&FrameWriter::writeFrames, this);
}

FrameWriter::~FrameWriter()
{
    finish();
}

// Queues the next frame, waiting while the queue is full. Without encoder threads it is ready to
// be written as it is.
bool FrameWriter::push(std::vector<unsigned char> frame)
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return failed_ || queue_.size() < depth_; });
    if (failed_)
        return false;
    Slot& slot = queue_.emplace_back();
    slot.index = pushed_++;
    slot.frame = std::move(frame);
    slot.state = encoders_.empty() ? Slot::Ready : Slot::Waiting;
    changed_.notify_all();
    return true;
}

// Waits for the queue to empty, then ends the threads.
void FrameWriter::finish()
{
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        changed_.notify_all();
    }
    for (std::thread& encoder : encoders_) {
        if (encoder.joinable())
            encoder.join();
    }
    if (writer_.joinable())
        writer_.join();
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

// Takes the oldest frame no encoder has taken yet and encodes it, until closed with none left
// or a frame failed.
void FrameWriter::encodeFrames()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        auto waiting = queue_.end();
        changed_.wait(lock, [this, &waiting] {
            waiting = std::find_if(queue_.begin(), queue_.end(), [](const Slot& slot) { return slot.state == Slot::Waiting; });
            return failed_ || closing_ || waiting != queue_.end();
        });
        if (failed_ || waiting == queue_.end())
            return;
        Slot& slot = *waiting;
        slot.state = Slot::Encoding;
        lock.unlock();
        std::string problem;
        const bool encoded = output_.encode(slot.index, slot.frame, problem);
        lock.lock();
        slot.encoded = encoded;
        slot.problem = problem;
        slot.state = Slot::Ready;
        changed_.notify_all();
    }
}

// Writes the frames in the order they came, numbered from 0, each once it is encoded, until
// closed with an empty queue or a frame fails; the frames after a failed one are not written.
void FrameWriter::writeFrames()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return (closing_ && queue_.empty()) || (!queue_.empty() && queue_.front().state == Slot::Ready); });
        if (queue_.empty())
            return;
        Slot& slot = queue_.front();
        std::string problem = slot.problem;
        bool ok = slot.encoded;
        if (ok) {
            lock.unlock();
            ok = output_.write(slot.index, slot.frame, problem);
            lock.lock();
        }
        if (!ok) {
            // The slots an encoder still works on stay until it is done; finish() joins it first.
            failed_ = true;
            problem_ = problem;
            changed_.notify_all();
            return;
        }
        queue_.pop_front();
        ++written_;
        changed_.notify_all();
    }
}
