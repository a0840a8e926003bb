// The two kinds of output of a sequence: numbered PNG files, and a video through ffmpeg.
#include "render_tool/export/encoder_process.h"
#include "render_tool/export/frame_output.h"
#include "render_tool/export/sequence_plan.h"
#include "render_tool/png_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>

namespace {
constexpr int PIXEL_BYTES = 3;
// "WxH", as the closing messages give the size.
std::string sizeText(const FrameFormat& format)
{
    return std::to_string(format.width) + "x" + std::to_string(format.height);
}

// True when something exists at the path.
bool fileExists(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0;
}

// A PNG file per frame, encoded on as many threads as the machine has cores and each written
// whole under its name in order; the files reach the disk together once the sequence ends.
class PngSequence : public FrameOutput {
public:
    PngSequence(const FrameCounter& counter, const std::string& pattern, const FrameFormat& format)
        : counter_(counter), pattern_(pattern), format_(format)
    {
    }

    FrameLayout layout() const override { return FrameLayout::RgbBottomUp; }

    bool open(std::string&) override { return true; }

    int encoderThreads() const override { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

    bool encode(int index, std::vector<unsigned char>& frame, std::string& problem) override
    {
        std::vector<unsigned char> png;
        if (!encodePng(format_.width, format_.height, frame.data(), PngEffort::Fast, png, problem)) {
            problem = "cannot write " + frameFileName(counter_, index) + ": " + problem;
            return false;
        }
        frame.swap(png);
        return true;
    }

    bool write(int index, const std::vector<unsigned char>& png, std::string& problem) override
    {
        const std::string path = frameFileName(counter_, format_.firstFrame + index);
        std::string stored;
        if (storePng(path, png, stored, problem)) {
            stored_.push_back(stored);
            return true;
        }
        // storePng leaves nothing of a failed write; a file of that name from an earlier run is
        // not this sequence's frame either, and is not left to pass for one.
        std::remove(path.c_str());
        return false;
    }

    // The frames written are flushed to the disk first, however the run ended.
    bool close(int written, int total, Stop stop, const std::string& problem, std::string& message) override
    {
        std::string unflushed;
        const bool flushed = flushPngFiles(stored_, unflushed);
        const bool whole = closingMessage(written, total, stop, problem, message);
        if (flushed)
            return whole;
        message = whole ? unflushed + "; the sequence may be incomplete on the disk" : message + " (" + unflushed + ")";
        return false;
    }

private:
    // The closing message; true when every frame was written.
    bool closingMessage(int written, int total, Stop stop, const std::string& problem, std::string& message) const
    {
        const int first = format_.firstFrame;
        const std::string range = written == 0 ? std::string("no frame was written")
            : frameFileName(counter_, first) + " to " + frameFileName(counter_, first + written - 1) + " were written";
        switch (stop) {
        case Stop::None:
            message = "Wrote " + std::to_string(total) + " frames to " + pattern_ + " ("
                + frameFileName(counter_, first) + " to " + frameFileName(counter_, first + total - 1) + ", "
                + sizeText(format_) + ")";
            return true;
        case Stop::Failed:
            message = problem + "; the sequence is incomplete: " + std::to_string(written) + " of "
                + std::to_string(total) + " frames, " + range;
            return false;
        case Stop::Interrupted:
            message = "interrupted after " + std::to_string(written) + " of " + std::to_string(total)
                + " frames; the sequence is incomplete: " + range;
            return false;
        }
        return false;
    }

    FrameCounter counter_;
    std::string pattern_;
    FrameFormat format_;
    std::vector<std::string> stored_; // the files written, as flushPngFiles takes them
};

// A video made by ffmpeg from raw frames on its input, under a partial name until it is whole.
class Video : public FrameOutput {
public:
    Video(const VideoFormat& video, const std::string& path, const FrameFormat& format)
        : video_(video), path_(path), partial_(partialVideoName(path)), format_(format)
    {
    }

    FrameLayout layout() const override
    {
        return video_.takesYuv420 ? FrameLayout::Yuv420TopDown : FrameLayout::RgbBottomUp;
    }

    bool open(std::string& problem) override
    {
        encoder_.emplace(encoderCommand(video_, format_.width, format_.height, format_.framesPerSecond, partial_));
        if (!encoder_->started()) {
            problem = encoder_->problem();
            return false;
        }
        if (!video_.takesYuv420)
            rows_.resize(static_cast<std::size_t>(format_.width) * format_.height * PIXEL_BYTES);
        return true;
    }

    // The encoder takes the top row first; the GL gives the bottom row first, and its planes come
    // the right way up already.
    bool write(int, const std::vector<unsigned char>& frame, std::string& problem) override
    {
        if (video_.takesYuv420) {
            if (encoder_->send(frame.data(), frame.size()))
                return true;
            problem = "ffmpeg stopped reading frames";
            return false;
        }
        const std::vector<unsigned char>& rgb = frame;
        const std::size_t rowBytes = static_cast<std::size_t>(format_.width) * PIXEL_BYTES;
        for (int y = 0; y < format_.height; ++y)
            std::memcpy(&rows_[rowBytes * y], &rgb[rowBytes * (format_.height - 1 - y)], rowBytes);
        if (encoder_->send(rows_.data(), rows_.size()))
            return true;
        problem = "ffmpeg stopped reading frames";
        return false;
    }

    bool close(int written, int total, Stop stop, const std::string& problem, std::string& message) override
    {
        const bool encoded = encoder_->finish();
        const std::string count = std::to_string(written) + " of " + std::to_string(total) + " frames";
        if (!encoded) {
            std::remove(partial_.c_str());
            message = "ffmpeg failed (" + encoder_->problem() + ") after " + count + "; the video " + path_
                + " is incomplete and was not kept";
            return false;
        }
        if (stop == Stop::Failed) {
            std::remove(partial_.c_str());
            message = problem + " after " + count + "; the video " + path_ + " is incomplete and was not kept";
            return false;
        }
        // A partial file that is gone (its folder removed while the video was made) is not named.
        if (!fileExists(partial_)) {
            message = "the video's file was removed (or its folder " + outputFolder(path_) + ") after " + count
                + "; no video was written";
            return false;
        }
        if (stop == Stop::Interrupted) {
            if (written == 0) {
                std::remove(partial_.c_str());
                message = "interrupted before the first frame; no video was written";
            } else {
                message = "interrupted after " + count + "; the video is incomplete and was kept as " + partial_;
            }
            return false;
        }
        if (std::rename(partial_.c_str(), path_.c_str()) != 0) {
            message = "cannot rename " + partial_ + " to " + path_ + ": " + std::strerror(errno)
                + "; the whole video was left as " + partial_;
            return false;
        }
        message = "Wrote " + std::to_string(total) + " frames to " + path_ + " (" + sizeText(format_) + ", "
            + rateText(format_.framesPerSecond) + " frames/s)";
        return true;
    }

private:
    const VideoFormat& video_;
    std::string path_;
    std::string partial_;
    FrameFormat format_;
    std::optional<EncoderProcess> encoder_;
    std::vector<unsigned char> rows_;
};
} // namespace

// A PNG file per frame, named by the counter.
std::unique_ptr<FrameOutput> makePngSequence(const FrameCounter& counter, const std::string& pattern,
                                             const FrameFormat& format)
{
    return std::make_unique<PngSequence>(counter, pattern, format);
}

// A video at path, made by ffmpeg under a partial name and renamed once it is whole.
std::unique_ptr<FrameOutput> makeVideo(const VideoFormat& video, const std::string& path, const FrameFormat& format)
{
    return std::make_unique<Video>(video, path, format);
}
