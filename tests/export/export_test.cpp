// tesmorel-render --frames as a real process: numbered PNGs that follow Time and the orbits,
// frame ranges that give the frames of a whole run, videos decoded back with ffprobe and ffmpeg,
// and the refusals and stops of a sequence.
#include "child_process.h"
#include "rgb_picture.h"
#include "scratch_files.h"
#include "x_server.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {
constexpr const char* RENDER_PROGRAM = TESMOREL_RENDER_PROGRAM;
// Fixture pairs, named from shaders/.
constexpr const char* TIME_COLOUR = "../tests/export/fixtures/time_colour";
constexpr const char* COMPILE_ERROR = "../tests/gallery/fixtures/compile_error";
// The build report's first line, printed once per build.
constexpr const char* REPORT_HEADER = "-Compiling-";
// Levels per channel that the rasteriser's rounding may move a pixel.
constexpr int PIXEL_TOLERANCE = 3;
constexpr double LONG_WAIT_SECONDS = 60.0;

// Runs tesmorel-render on this process's private display, from the repository root.
ChildResult render(std::vector<std::string> arguments, std::vector<EnvironmentChange> environment = {})
{
    arguments.insert(arguments.begin(), RENDER_PROGRAM);
    environment.insert(environment.begin(), {"DISPLAY", privateDisplay()});
    return runChild(arguments, environment, 150);
}

// How many times the text holds the part.
int occurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The level a channel of the given value in 0..1 is stored as.
int level(double value)
{
    return static_cast<int>(std::lround(value * 255.0));
}

// True when the two levels lie within the tolerance.
bool near(int a, int b)
{
    return std::abs(a - b) <= PIXEL_TOLERANCE;
}

// One field of ffprobe's description of a video's first stream (or of its container, for
// "format=..."), frames counted by decoding them all.
std::string probe(const std::string& path, const std::string& entry)
{
    const ChildResult result = runChild({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                         "-show_entries", entry, "-of", "default=noprint_wrappers=1:nokey=1", path});
    std::string value = result.out;
    while (!value.empty() && value.back() == '\n')
        value.pop_back();
    return value;
}

// Frame index of a video decoded by ffmpeg to a PNG file.
Image decodedFrame(const std::string& video, int index, const std::string& png)
{
    const ChildResult result = runChild({"ffmpeg", "-v", "error", "-nostdin", "-i", video, "-vf",
                                         "select=eq(n\\," + std::to_string(index) + ")", "-frames:v", "1", "-y", png});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    return readPicture(png);
}

// The whole content of a file.
std::string fileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// Waits until the file exists, at most the given time.
bool waitForFile(const std::string& path, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (fs::exists(path))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Waits until the file holds the text, at most the given time.
bool waitForText(const std::string& path, const std::string& text, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (fileBytes(path).find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// The ffmpeg child of a process, read from /proc; -1 when it has none (the image decoder helper
// may be a child as well).
pid_t encoderChild(pid_t parent)
{
    std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
    for (pid_t child = -1; children >> child;) {
        std::ifstream command("/proc/" + std::to_string(child) + "/comm");
        std::string name;
        if (std::getline(command, name) && name == "ffmpeg")
            return child;
    }
    return -1;
}

// A long sequence started in the background, its standard error kept in a file of the folder.
pid_t startLongRun(const ScratchFolder& folder, const std::vector<std::string>& arguments)
{
    SpawnRequest request;
    request.program = RENDER_PROGRAM;
    request.argv = {RENDER_PROGRAM};
    request.argv.insert(request.argv.end(), arguments.begin(), arguments.end());
    request.display = privateDisplay();
    request.standardOutput = "/dev/null";
    request.standardError = folder.path() + ".err";
    return spawnProcess(request);
}

// The frames of a sequence rendered with the time-colour fixture: Time is red, 1 - Time green,
// and blue a steady half, which the black clear colour never has.
TEST(ExportSequence, FramesFollowTimeAndMatchSingleFrames)
{
    ScratchFolder folder{"tesmorel-export"};
    const ChildResult result = render({TIME_COLOUR, "--size", "160x120", "--frames", "4", "--time", "0.1",
                                       "--time-step", "0.25", "-o", folder / "t_%02d.png"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(occurrences(result.out, REPORT_HEADER), 1) << result.out;
    EXPECT_EQ(folder.files(), (std::vector<std::string>{"t_00.png", "t_01.png", "t_02.png", "t_03.png"}));

    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const Image frame = readPicture(folder / ("t_0" + std::to_string(i) + ".png"));
        ASSERT_EQ(frame.width, 160);
        ASSERT_EQ(frame.height, 120);
        const double time = 0.1 + 0.25 * i;
        const Rgb centre = frame.at(80, 60);
        EXPECT_TRUE(near(centre.r, level(time)) && near(centre.g, level(1.0 - time)) && near(centre.b, level(0.5)))
            << int(centre.r) << "," << int(centre.g) << "," << int(centre.b);
        const Rgb corner = frame.at(0, 0);
        EXPECT_EQ(corner.r + corner.g + corner.b, 0);
    }

    // Frame 2 is the picture a single render at its time gives; one frame to a plain name is
    // that single render.
    const ChildResult single = render({TIME_COLOUR, "--size", "160x120", "--time", "0.6", "--frames", "1",
                                       "-o", folder / "single.png"});
    ASSERT_EQ(single.exitStatus, 0) << single.err;
    EXPECT_TRUE(samePicture(readPicture(folder / "t_02.png"), readPicture(folder / "single.png")));
}

// A sequence split into frame ranges, each drawn by a process of its own as render-farm machines
// would, gives the files of a whole run: the same names, byte for byte, with Time and the turn of
// each frame's own number.
TEST(ExportSequence, RangesGiveTheFramesOfAWholeRun)
{
    const ScratchFolder whole{"tesmorel-export"};
    const ScratchFolder split{"tesmorel-export"};
    const std::vector<std::string> sequence = {TIME_COLOUR, "--size", "96x72", "--frames", "6", "--time", "0.05",
                                               "--time-step", "0.15", "--orbit", "300"};
    auto run = [&sequence](const ScratchFolder& folder, const std::vector<std::string>& more) {
        std::vector<std::string> arguments = sequence;
        arguments.insert(arguments.end(), more.begin(), more.end());
        arguments.insert(arguments.end(), {"-o", folder / "f_%02d.png"});
        return render(arguments);
    };
    const ChildResult all = run(whole, {});
    ASSERT_EQ(all.exitStatus, 0) << all.err;

    struct RangeRun {
        const char* range;
        const char* count;
        const char* first;
        const char* last;
    };
    const RangeRun ranges[] = {{"3-5", "3", "f_03.png", "f_05.png"}, {"0-1", "2", "f_00.png", "f_01.png"},
                               {"2-2", "1", "f_02.png", "f_02.png"}};
    for (const RangeRun& entry : ranges) {
        SCOPED_TRACE(entry.range);
        const ChildResult part = run(split, {"--frame-range", entry.range});
        ASSERT_EQ(part.exitStatus, 0) << part.err;
        EXPECT_NE(part.out.find(std::string("Wrote ") + entry.count + " frames to " + (split / "f_%02d.png") + " ("
                                + (split / entry.first) + " to " + (split / entry.last) + ", 96x72)\n"),
                  std::string::npos)
            << part.out;
    }

    ASSERT_EQ(split.files(), whole.files());
    ASSERT_EQ(whole.files().size(), 6u);
    for (const std::string& name : whole.files()) {
        SCOPED_TRACE(name);
        EXPECT_EQ(fileBytes(split / name), fileBytes(whole / name));
    }
    // Every frame differs from the one before, so that a range drawn from the wrong frame's scene
    // cannot pass.
    for (std::size_t i = 1; i < whole.files().size(); ++i)
        EXPECT_NE(fileBytes(whole / whole.files()[i]), fileBytes(whole / whole.files()[i - 1])) << i;
}

// A turn of 360 degrees over N frames brings frame N, one past the last, back to frame 0: the
// sequence loops. Frame N is drawn by a longer run that turns at the same rate; the time stands
// still, so that only the turn moves the picture.
struct OrbitCase {
    const char* option;
    const char* pair;
};

class ExportOrbit : public ::testing::TestWithParam<OrbitCase> {};

TEST_P(ExportOrbit, FullTurnLoops)
{
    const OrbitCase& entry = GetParam();
    ScratchFolder folder{"tesmorel-export"};
    const ChildResult turn = render({entry.pair, "--size", "200x150", "--time-step", "0", "--frames", "4",
                                     entry.option, "360", "-o", folder / "turn_%d.png"});
    ASSERT_EQ(turn.exitStatus, 0) << turn.err;
    const ChildResult further = render({entry.pair, "--size", "200x150", "--time-step", "0", "--frames", "5",
                                        entry.option, "450", "-o", folder / "further_%d.png"});
    ASSERT_EQ(further.exitStatus, 0) << further.err;

    const Image first = readPicture(folder / "turn_0.png");
    ASSERT_TRUE(showsSomething(first));
    EXPECT_TRUE(samePicture(first, readPicture(folder / "further_4.png")));
    // The turn did happen: a quarter of it changes the picture.
    EXPECT_LT(comparePictures(first, readPicture(folder / "turn_1.png"), PIXEL_TOLERANCE).shareWithinTolerance, 0.98);
}

INSTANTIATE_TEST_SUITE_P(Export, ExportOrbit,
                         ::testing::Values(OrbitCase{"--orbit", "toon"}, OrbitCase{"--light-orbit", "phong"}),
                         [](const ::testing::TestParamInfo<OrbitCase>& named) {
                             return std::string(named.param.option).substr(2) == "orbit" ? "Camera" : "Light";
                         });

// A video format and what ffprobe must find in it.
struct VideoCase {
    const char* extension;
    const char* codec;
    const char* pixelFormat; // empty: not checked (a GIF has a palette)
    double shareWithin;      // of pixels within VIDEO_TOLERANCE of the PNG frame
};

// Levels per channel a lossy video may move a pixel: chroma at half resolution, or a palette.
constexpr int VIDEO_TOLERANCE = 40;

class ExportVideo : public ::testing::TestWithParam<VideoCase> {};

TEST_P(ExportVideo, DecodesToTheFramesOfTheSequence)
{
    const VideoCase& entry = GetParam();
    ScratchFolder folder{"tesmorel-export"};
    const std::string video = folder / (std::string("clip") + entry.extension);
    const std::vector<std::string> scene = {"wobble", "--size", "160x120", "--frames", "6", "--time-step", "0.5",
                                            "--orbit", "90"};
    std::vector<std::string> videoRun = scene;
    videoRun.insert(videoRun.end(), {"--fps", "25", "-o", video});
    const ChildResult made = render(videoRun);
    ASSERT_EQ(made.exitStatus, 0) << made.err;
    EXPECT_EQ(occurrences(made.out, REPORT_HEADER), 1);
    EXPECT_NE(made.out.find("Wrote 6 frames to " + video + " (160x120, 25 frames/s)"), std::string::npos) << made.out;
    EXPECT_EQ(folder.files(), std::vector<std::string>{fs::path(video).filename().string()});

    EXPECT_EQ(probe(video, "stream=codec_name"), entry.codec);
    EXPECT_EQ(probe(video, "stream=width,height"), "160\n120");
    EXPECT_EQ(probe(video, "stream=nb_read_frames"), "6");
    if (*entry.pixelFormat != '\0') {
        EXPECT_EQ(probe(video, "stream=pix_fmt"), entry.pixelFormat);
    }
    if (std::string(entry.codec) == "gif") {
        // A GIF counts time in hundredths: 25 frames/s is 4 each; the loop block makes it repeat.
        EXPECT_EQ(probe(video, "format=duration"), "0.240000");
        EXPECT_NE(fileBytes(video).find("NETSCAPE2.0"), std::string::npos);
    } else {
        EXPECT_EQ(probe(video, "stream=r_frame_rate"), "25/1");
    }

    std::vector<std::string> sequenceRun = scene;
    sequenceRun.insert(sequenceRun.end(), {"-o", folder / "frame_%d.png"});
    ASSERT_EQ(render(sequenceRun).exitStatus, 0);
    for (int index : {0, 3}) {
        SCOPED_TRACE("frame " + std::to_string(index));
        const Image decoded = decodedFrame(video, index, folder / "decoded.png");
        const PictureDifference difference =
            comparePictures(decoded, readPicture(folder / ("frame_" + std::to_string(index) + ".png")), VIDEO_TOLERANCE);
        EXPECT_TRUE(difference.sameSize);
        EXPECT_GE(difference.shareWithinTolerance, entry.shareWithin);
    }
    // The same frame in the other's place does not pass: the comparison tells frames apart.
    const PictureDifference swapped = comparePictures(decodedFrame(video, 0, folder / "decoded.png"),
                                                      readPicture(folder / "frame_3.png"), VIDEO_TOLERANCE);
    EXPECT_LT(swapped.shareWithinTolerance, entry.shareWithin);
}

INSTANTIATE_TEST_SUITE_P(Export, ExportVideo,
                         ::testing::Values(VideoCase{".mp4", "h264", "yuv420p", 0.97},
                                           VideoCase{".webm", "vp9", "yuv420p", 0.97},
                                           VideoCase{".gif", "gif", "", 0.97}),
                         [](const ::testing::TestParamInfo<VideoCase>& named) {
                             return std::string(named.param.extension).substr(1);
                         });

// Without ffmpeg in PATH a video is refused at once, in one line that says how to get it, before
// anything is built or drawn; a PNG sequence does not need it.
TEST(ExportSequence, VideoWithoutFfmpegSaysHowToInstallIt)
{
    ScratchFolder folder{"tesmorel-export"};
    const EnvironmentChange noEncoder{"PATH", folder.path()};
    const ChildResult refused = render({"--frames", "3", "-o", folder / "clip.mp4"}, {noEncoder});
    EXPECT_EQ(refused.exitStatus, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "tesmorel-render: a .mp4 video is made by the ffmpeg program, which is not installed; "
                           "install it with: sudo apt-get install ffmpeg\n");
    EXPECT_TRUE(folder.files().empty());

    const ChildResult sequence = render({"--size", "64x48", "--frames", "2", "-o", folder / "f%d.png"}, {noEncoder});
    EXPECT_EQ(sequence.exitStatus, 0) << sequence.err;
    EXPECT_EQ(folder.files(), (std::vector<std::string>{"f0.png", "f1.png"}));
}

// A command line a sequence cannot follow: its status and message, and not a file written.
struct RefusalCase {
    const char* name;
    std::vector<std::string> arguments; // "@" stands for the scratch folder
    int exitStatus;
    const char* message;                // the start of standard error after the program's name
    bool built;                         // whether the pair was built (its report printed) first
};

std::ostream& operator<<(std::ostream& out, const RefusalCase& entry)
{
    return out << entry.name;
}

const RefusalCase REFUSALS[] = {
    {"ZeroFrames", {"--frames", "0", "-o", "@/f%d.png"}, 2, "bad value '0' for option '--frames'", false},
    {"NegativeFrames", {"--frames", "-3", "-o", "@/f%d.png"}, 2, "bad value '-3' for option '--frames'", false},
    {"FramesNotANumber", {"--frames", "many", "-o", "@/f%d.png"}, 2, "bad value 'many' for option '--frames'", false},
    {"FractionOfFrames", {"--frames", "2.5", "-o", "@/f%d.png"}, 2, "bad value '2.5' for option '--frames'", false},
    {"PlainNameForManyFrames", {"--frames", "3", "-o", "@/out.png"}, 2, "--frames 3 needs an -o name with a counter", false},
    {"CounterOfAnotherForm", {"--frames", "3", "-o", "@/f%s.png"}, 2, "the counter in 'f%s.png' must be %d", false},
    {"CounterOnAnotherFormat", {"--frames", "3", "-o", "@/f%d.jpg"}, 2, "a numbered sequence is written as PNG files", false},
    {"MissingSequenceFolder", {"--frames", "3", "-o", "@/none/f%d.png"}, 1, "the output folder @/none does not exist", false},
    {"MissingVideoFolder", {"--frames", "3", "-o", "@/none/clip.webm"}, 1, "the output folder @/none does not exist", false},
    {"OddSizedMp4", {"--frames", "3", "--size", "161x120", "-o", "@/clip.mp4"}, 2,
     "a .mp4 video needs an even width and height; 161x120 is not", false},
    {"RangeOfAVideo", {"--frames", "10", "--frame-range", "2-4", "-o", "@/clip.mp4"}, 2,
     "a video is not made from a frame range: render the range as PNGs", false},
    {"RangeOfAPicture", {"--frame-range", "0-0", "-o", "@/out.png"}, 2, "--frame-range needs an -o name with a counter",
     false},
    {"RangePastTheEnd", {"--frames", "10", "--frame-range", "5-10", "-o", "@/f%d.png"}, 2,
     "--frame-range 5-10 reaches past the sequence: --frames 10 has frames 0 to 9", false},
    {"RangeWithoutFrames", {"--frame-range", "1-2", "-o", "@/f%d.png"}, 2,
     "--frame-range 1-2 reaches past the sequence: --frames 1 has frames 0 to 0", false},
    {"ReversedRange", {"--frames", "10", "--frame-range", "4-2", "-o", "@/f%d.png"}, 2, "--frame-range 4-2 is reversed",
     false},
    {"MalformedRange", {"--frames", "10", "--frame-range", "2..4", "-o", "@/f%d.png"}, 2,
     "--frame-range takes FIRST-LAST", false},
    {"PairThatDoesNotBuild", {COMPILE_ERROR, "--frames", "3", "-o", "@/clip.mp4"}, 1,
     "a shader did not compile; no frame drawn", true},
};

class ExportRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ExportRefusal, SaysWhyAndWritesNothing)
{
    const RefusalCase& entry = GetParam();
    ScratchFolder folder{"tesmorel-export"};
    auto placed = [&folder](std::string text) {
        for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@'))
            text.replace(at, 1, folder.path());
        return text;
    };
    std::vector<std::string> arguments;
    for (const std::string& argument : entry.arguments)
        arguments.push_back(placed(argument));
    const ChildResult result = render(arguments);

    EXPECT_EQ(result.exitStatus, entry.exitStatus) << result.err;
    EXPECT_EQ(result.err.rfind("tesmorel-render: " + placed(entry.message), 0), 0u) << result.err;
    EXPECT_EQ(occurrences(result.out, REPORT_HEADER), entry.built ? 1 : 0) << result.out;
    EXPECT_TRUE(folder.files().empty());
}

INSTANTIATE_TEST_SUITE_P(Export, ExportRefusal, ::testing::ValuesIn(REFUSALS),
                         [](const ::testing::TestParamInfo<RefusalCase>& named) { return named.param.name; });

// An encoder killed in the middle: the renderer says the video is incomplete and keeps nothing
// that could pass for it.
TEST(ExportStop, EncoderKilledMidway)
{
    ScratchFolder folder{"tesmorel-export"};
    const pid_t renderer = startLongRun(folder, {"--size", "160x120", "--frames", "100000", "-o", folder / "clip.mp4"});
    ASSERT_GT(renderer, 0);
    ASSERT_TRUE(waitForFile(folder / "clip.partial.mp4", LONG_WAIT_SECONDS));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const pid_t encoder = encoderChild(renderer);
    ASSERT_GT(encoder, 0);
    kill(encoder, SIGKILL);

    const std::optional<int> status = waitForChild(renderer, LONG_WAIT_SECONDS);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << *status;
    const std::string err = fileBytes(folder.path() + ".err");
    fs::remove(folder.path() + ".err");
    EXPECT_NE(err.find("tesmorel-render: ffmpeg failed (killed by signal 9"), std::string::npos) << err;
    EXPECT_NE(err.find("the video " + folder / "clip.mp4" + " is incomplete and was not kept"), std::string::npos) << err;
    EXPECT_TRUE(folder.files().empty());
}

// The disk filling up under the encoder, as a file-size limit makes it (the writes fail, as on a
// full disk, and the signal the limit would send is ignored).
TEST(ExportStop, VideoOnAFullDisk)
{
    ScratchFolder folder{"tesmorel-export"};
    const ChildResult result = runChild({"bash", "-c", "trap '' XFSZ; ulimit -f 16; exec \"$@\"", "limited",
                                         RENDER_PROGRAM, "wobble", "--size", "320x240", "--frames", "3000",
                                         "--orbit", "2160", "-o", folder / "clip.mp4"},
                                        {{"DISPLAY", privateDisplay()}}, 150);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.err.find("tesmorel-render: ffmpeg failed (exit status"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("File too large"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("is incomplete and was not kept"), std::string::npos) << result.err;
    EXPECT_TRUE(folder.files().empty());
}

// The same for a PNG sequence: a frame the disk has no room for is not left behind as if whole.
TEST(ExportStop, SequenceOnAFullDisk)
{
    ScratchFolder folder{"tesmorel-export"};
    const ChildResult result = runChild({"bash", "-c", "trap '' XFSZ; ulimit -f 2; exec \"$@\"", "limited",
                                         RENDER_PROGRAM, "--size", "320x240", "--frames", "3", "-o",
                                         folder / "f%d.png"},
                                        {{"DISPLAY", privateDisplay()}}, 150);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "tesmorel-render: cannot write " + folder / "f0.png"
                              + ": File too large; the sequence is incomplete: 0 of 3 frames, no frame was written\n");
    EXPECT_TRUE(folder.files().empty());
}

// Ctrl-C (SIGINT) or SIGTERM in the middle of a run: the status a shell expects of the signal,
// the encoder closed so that what was encoded stays playable under a partial name, and a PNG
// sequence left with whole frames only.
TEST(ExportStop, InterruptedVideoIsKeptAsPartial)
{
    ScratchFolder folder{"tesmorel-export"};
    const pid_t renderer = startLongRun(folder, {"--size", "160x120", "--frames", "100000", "-o", folder / "clip.mp4"});
    ASSERT_GT(renderer, 0);
    ASSERT_TRUE(waitForFile(folder / "clip.partial.mp4", LONG_WAIT_SECONDS));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const pid_t encoder = encoderChild(renderer);
    kill(renderer, SIGINT);

    const std::optional<int> status = waitForChild(renderer, LONG_WAIT_SECONDS);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 128 + SIGINT) << *status;
    const std::string err = fileBytes(folder.path() + ".err");
    fs::remove(folder.path() + ".err");
    EXPECT_NE(err.find("tesmorel-render: interrupted after "), std::string::npos) << err;
    EXPECT_NE(err.find("the video is incomplete and was kept as " + folder / "clip.partial.mp4"), std::string::npos)
        << err;
    EXPECT_EQ(folder.files(), std::vector<std::string>{"clip.partial.mp4"});
    EXPECT_GT(std::stoi("0" + probe(folder / "clip.partial.mp4", "stream=nb_read_frames")), 0);
    // The encoder was waited for, not left behind.
    ASSERT_GT(encoder, 0);
    EXPECT_NE(kill(encoder, 0), 0);
}

// The folder of a video removed while it is made: the closing line names no file, since none is
// left to name.
TEST(ExportStop, VideoWhoseFolderWasRemovedNamesNoFile)
{
    ScratchFolder folder{"tesmorel-export"};
    const pid_t renderer = startLongRun(folder, {"--size", "160x120", "--frames", "100000", "-o", folder / "clip.mp4"});
    ASSERT_GT(renderer, 0);
    ASSERT_TRUE(waitForFile(folder / "clip.partial.mp4", LONG_WAIT_SECONDS));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    fs::remove_all(folder.path());
    kill(renderer, SIGINT);

    const std::optional<int> status = waitForChild(renderer, LONG_WAIT_SECONDS);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) != 0) << *status;
    const std::string err = fileBytes(folder.path() + ".err");
    fs::remove(folder.path() + ".err");
    EXPECT_EQ(err.find("partial"), std::string::npos) << err;
    EXPECT_NE(err.find("no video was written"), std::string::npos) << err;
}

// A frame of a sequence past the frame limit ends the run with status 1 and the reason; the
// first frame is the slow one, so nothing is written.
TEST(ExportStop, FramePastTheLimitEndsTheRun)
{
    ScratchFolder folder{"tesmorel-export"};
    const ChildResult result = render({"../tests/gallery/fixtures/endless", "--frame-limit", "0.5", "--frames", "3",
                                       "-o", folder / "f%d.png"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.err.find("tesmorel-render: Frame took longer than 0.5 s: shaders/../tests/gallery/fixtures/endless "
                              "is too slow to draw at this size; the sequence is incomplete\n"),
              std::string::npos)
        << result.err;
    EXPECT_TRUE(folder.files().empty());
}

// A run past its first second shows its progress, as plain lines when standard error is a file.
TEST(ExportStop, TerminatedSequenceKeepsWholeFrames)
{
    ScratchFolder folder{"tesmorel-export"};
    const pid_t renderer = startLongRun(folder, {"--size", "160x120", "--frames", "100000", "-o", folder / "f%05d.png"});
    ASSERT_GT(renderer, 0);
    ASSERT_TRUE(waitForText(folder.path() + ".err", "/100000, ", LONG_WAIT_SECONDS));
    kill(renderer, SIGTERM);

    const std::optional<int> status = waitForChild(renderer, LONG_WAIT_SECONDS);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 128 + SIGTERM) << *status;
    const std::string err = fileBytes(folder.path() + ".err");
    fs::remove(folder.path() + ".err");
    EXPECT_EQ(err.rfind("frame ", 0), 0u) << err;
    EXPECT_NE(err.find(" frames/s, "), std::string::npos) << err;
    EXPECT_EQ(err.find('\r'), std::string::npos) << err;
    const std::vector<std::string> frames = folder.files();
    ASSERT_GE(frames.size(), 1u);
    EXPECT_NE(err.find("tesmorel-render: interrupted after " + std::to_string(frames.size()) + " of 100000 frames; "
                       "the sequence is incomplete: " + folder / "f00000.png" + " to " + folder / frames.back()),
              std::string::npos)
        << err;
    for (const std::string& frame : frames)
        EXPECT_EQ(readPicture(folder / frame).width, 160) << frame;
}

} // namespace
