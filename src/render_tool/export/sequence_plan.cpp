// The pure part of a frame sequence: output names, frame-file names, the encoder's command line,
// the frames a run draws and the scene of each frame.
#include "render_tool/export/sequence_plan.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace {
// The extension every frame of a sequence ends in.
constexpr const char* SEQUENCE_EXTENSION = ".png";
// The widest counter a name may ask for; wider would only pad with zeros.
constexpr int MAX_COUNTER_WIDTH = 32;
constexpr double FULL_TURN = 360.0;
// The most digits a frame number of --frame-range has; more could not be a frame of a run.
constexpr std::size_t MAX_FRAME_DIGITS = 9;

// The text in lower case, for extensions typed in either case.
std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// True when the name ends in the extension, in any case.
bool endsWith(const std::string& name, const std::string& extension)
{
    return name.size() >= extension.size()
        && lowerCase(name.substr(name.size() - extension.size())) == extension;
}

// Where the file name begins: after the last slash.
std::size_t fileNameStart(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

// An angle in degrees brought into [0, 360), so that a whole turn gives the very angle it started
// from and the GL draws the same pixels, not ones a rounding of the sine apart.
double wholeTurnsOff(double degrees)
{
    const double wrapped = std::fmod(degrees, FULL_TURN);
    return wrapped < 0.0 ? wrapped + FULL_TURN : wrapped;
}

// Reads a frame number: decimal digits only, no sign, no space.
bool readFrameNumber(const std::string& text, int& number)
{
    if (text.empty() || text.size() > MAX_FRAME_DIGITS || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    number = std::stoi(text);
    return true;
}

// Reads the counter out of a name; counters is how many %d-style counters it has, and problem is
// set for a percent sign that starts anything else.
FrameCounter readCounter(const std::string& name, int& counters, std::string& problem)
{
    FrameCounter counter;
    std::string* side = &counter.prefix;
    counters = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] != '%') {
            *side += name[i];
            continue;
        }
        if (i + 1 < name.size() && name[i + 1] == '%') {
            *side += '%';
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        const bool zero = j < name.size() && name[j] == '0';
        if (zero)
            ++j;
        int width = 0;
        while (j < name.size() && std::isdigit(static_cast<unsigned char>(name[j])) && width <= MAX_COUNTER_WIDTH)
            width = width * 10 + (name[j++] - '0');
        if (j >= name.size() || name[j] != 'd' || width > MAX_COUNTER_WIDTH) {
            problem = "the counter in '" + name + "' must be %d, with an optional 0 and a width up to "
                + std::to_string(MAX_COUNTER_WIDTH) + " (such as %04d); write %% for a percent sign";
            return counter;
        }
        counter.zeroPadded = zero;
        counter.width = width;
        ++counters;
        side = &counter.suffix;
        i = j;
    }
    return counter;
}
} // namespace

// Every video the renderer writes, by extension: H.264 in yuv420p, which every player opens; VP9;
// and a GIF whose palette is made from the whole clip and which loops for ever.
const std::vector<VideoFormat>& videoFormats()
{
    static const std::vector<VideoFormat> formats = {
        {".mp4", "mp4",
         {"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-movflags", "+faststart"}, true, true},
        {".webm", "webm",
         {"-c:v", "libvpx-vp9", "-pix_fmt", "yuv420p", "-crf", "32", "-b:v", "0", "-deadline", "good",
          "-cpu-used", "5", "-row-mt", "1"},
         false, true},
        {".gif", "gif",
         {"-vf", "split[clip][again];[clip]palettegen=stats_mode=full[palette];[again][palette]paletteuse",
          "-loop", "0"},
         false, false},
    };
    return formats;
}

// Reads an -o name into what it asks for.
std::optional<OutputPlan> planOutput(const std::string& path, std::string& problem)
{
    OutputPlan plan;
    const std::string name = path.substr(fileNameStart(path));
    if (path.find('%', 0) != std::string::npos && path.find('%') < fileNameStart(path)) {
        problem = "a counter may stand only in the file name, not in the folders of '" + path + "'";
        return std::nullopt;
    }
    int counters = 0;
    plan.counter = readCounter(name, counters, problem);
    if (!problem.empty())
        return std::nullopt;
    if (counters > 1) {
        problem = "'" + name + "' has more than one counter";
        return std::nullopt;
    }
    if (counters == 1) {
        if (!endsWith(plan.counter.suffix, SEQUENCE_EXTENSION)) {
            problem = "a numbered sequence is written as PNG files: end '" + name + "' in .png";
            return std::nullopt;
        }
        plan.counter.prefix = path.substr(0, fileNameStart(path)) + plan.counter.prefix;
        plan.kind = OutputPlan::PngSequence;
        return plan;
    }
    for (const VideoFormat& format : videoFormats()) {
        if (endsWith(name, format.extension)) {
            plan.kind = OutputPlan::Video;
            plan.video = &format;
            return plan;
        }
    }
    return plan;
}

// The file name of frame number index, as printf would write it with the counter.
std::string frameFileName(const FrameCounter& counter, int index)
{
    char number[MAX_COUNTER_WIDTH + 16];
    std::snprintf(number, sizeof number, counter.zeroPadded ? "%0*d" : "%*d", counter.width, index);
    return counter.prefix + number + counter.suffix;
}

// The folder a path's file is made in.
std::string outputFolder(const std::string& path)
{
    const std::size_t start = fileNameStart(path);
    if (start == 0)
        return ".";
    return start == 1 ? "/" : path.substr(0, start - 1);
}

// The stem, ".partial", then the extension: clip.mp4 is made as clip.partial.mp4.
std::string partialVideoName(const std::string& path)
{
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < fileNameStart(path))
        return path + ".partial";
    return path.substr(0, dot) + ".partial" + path.substr(dot);
}

// A rate as the encoder's command line takes it.
std::string rateText(double framesPerSecond)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, framesPerSecond);
    return std::string(text, result.ptr);
}

// The ffmpeg command: raw frames of the given size and rate on its standard input, quiet but
// for errors, the container named outright (the partial name's extension may say otherwise), and
// any file at outputPath replaced.
std::vector<std::string> encoderCommand(const VideoFormat& format, int width, int height,
                                        double framesPerSecond, const std::string& outputPath)
{
    std::vector<std::string> command = {
        "ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error",
        "-f", "rawvideo", "-pix_fmt", format.takesYuv420 ? "yuv420p" : "rgb24",
        "-video_size", std::to_string(width) + "x" + std::to_string(height),
        "-framerate", rateText(framesPerSecond),
    };
    // The planes' matrix and range, and the sRGB picture's primaries and transfer they came from,
    // carried into the video for the players.
    if (format.takesYuv420)
        command.insert(command.end(), {"-color_range", "tv", "-colorspace", "bt470bg", "-color_primaries", "bt709",
                                       "-color_trc", "iec61966-2-1"});
    command.insert(command.end(), {"-i", "pipe:0"});
    command.insert(command.end(), format.encoding.begin(), format.encoding.end());
    // "file:" keeps a name with a colon or a leading dash from being read as a protocol or an option.
    command.insert(command.end(), {"-f", format.container, "-y", "file:" + outputPath});
    return command;
}

// The scene of frame index.
FrameScene frameScene(const SequenceMotion& motion, int index)
{
    // Turned as turn x index / count, which is exact whenever the product is a whole multiple of
    // the count, as for frame count of a whole turn.
    const double at = static_cast<double>(index);
    const double count = static_cast<double>(motion.frameCount);
    FrameScene scene;
    scene.time = static_cast<float>(motion.time + at * motion.timeStep);
    scene.cameraYaw = wholeTurnsOff(motion.cameraYaw + motion.cameraTurn * at / count);
    scene.lightYaw = wholeTurnsOff(motion.lightYaw + motion.lightTurn * at / count);
    return scene;
}

// The frames a run draws: every frame, or the range the text gives.
std::optional<FrameSpan> planFrames(const std::string& rangeText, int frameCount, std::string& problem)
{
    if (rangeText.empty())
        return FrameSpan{0, frameCount - 1};
    const std::size_t dash = rangeText.find('-');
    FrameSpan span;
    if (dash == std::string::npos || !readFrameNumber(rangeText.substr(0, dash), span.first)
        || !readFrameNumber(rangeText.substr(dash + 1), span.last)) {
        problem = "--frame-range takes FIRST-LAST, two frame numbers counted from 0 such as 0-99, not '"
            + rangeText + "'";
        return std::nullopt;
    }
    if (span.first > span.last) {
        problem = "--frame-range " + rangeText + " is reversed: give the first frame first, as in "
            + std::to_string(span.last) + "-" + std::to_string(span.first);
        return std::nullopt;
    }
    if (span.last >= frameCount) {
        problem = "--frame-range " + rangeText + " reaches past the sequence: --frames "
            + std::to_string(frameCount) + " has frames 0 to " + std::to_string(frameCount - 1);
        return std::nullopt;
    }
    return span;
}
