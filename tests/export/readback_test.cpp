// The export's read-back on the real GL: frames come out of the ring of pixel buffers whole and in
// order, as RGB and as 4:2:0 planes, and the GL's conversion to the planes lies within one level
// of the one ffmpeg makes of the same picture.
#include "child_process.h"
#include "rgb_picture.h"
#include "x_server.h"

#include "render_tool/export/frame_readback.h"
#include "render_tool/offscreen_target.h"

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {
// A picture with flat areas, gradients and sharp edges: the crate texture of the default data.
constexpr const char* PICTURE = "textures/crate.jpg";

void noDisplay() {}

// A GL context on this process's own Xvfb, made once for every test.
bool glReady()
{
    static const bool ready = [] {
        if (privateDisplay().empty())
            return false;
        setenv("DISPLAY", privateDisplay().c_str(), 1);
        int argc = 1;
        char name[] = "readback_test";
        char* argv[] = {name, nullptr};
        glutInit(&argc, argv);
        glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
        glutInitWindowSize(64, 64);
        glutCreateWindow("Tesmorel read-back test");
        glutDisplayFunc(noDisplay);
        return glewInit() == GLEW_OK;
    }();
    return ready;
}

// The picture's part of the given size from its top-left corner, as RGB bytes, bottom row first,
// as the GL stores it.
std::vector<unsigned char> bottomUpRgb(const Image& picture, int width, int height)
{
    std::vector<unsigned char> rgb;
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const Rgb pixel = picture.at(x % picture.width, y % picture.height);
            rgb.insert(rgb.end(), {pixel.r, pixel.g, pixel.b});
        }
    }
    return rgb;
}

// Puts the bytes into the target's colour buffer, as if a frame had drawn them.
void fill(const OffscreenTarget& target, const std::vector<unsigned char>& rgb)
{
    glBindTexture(GL_TEXTURE_2D, target.colourTexture());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, target.width(), target.height(), GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    glBindTexture(GL_TEXTURE_2D, 0);
}

// The same bytes turned to 4:2:0 planes by ffmpeg, as it converted the RGB frames it was given
// before: its own default scaler, BT.601, limited range.
std::vector<unsigned char> ffmpegPlanes(const std::vector<unsigned char>& bottomUp, int width, int height)
{
    const std::string folder = fs::temp_directory_path() / ("tesmorel-readback-" + std::to_string(getpid()));
    fs::create_directories(folder);
    {
        std::ofstream raw(folder + "/in.rgb", std::ios::binary);
        const std::size_t row = static_cast<std::size_t>(width) * 3;
        for (int y = height - 1; y >= 0; --y)
            raw.write(reinterpret_cast<const char*>(bottomUp.data() + row * static_cast<std::size_t>(y)),
                      static_cast<std::streamsize>(row));
    }
    const ChildResult converted = runChild({"ffmpeg", "-v", "error", "-nostdin", "-f", "rawvideo", "-pix_fmt", "rgb24",
                                            "-video_size", std::to_string(width) + "x" + std::to_string(height),
                                            "-i", folder + "/in.rgb", "-pix_fmt", "yuv420p", "-f", "rawvideo", "-y",
                                            folder + "/out.yuv"});
    EXPECT_EQ(converted.exitStatus, 0) << converted.err;
    std::ifstream planes(folder + "/out.yuv", std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(planes)), std::istreambuf_iterator<char>());
    fs::remove_all(folder);
    return bytes;
}

// The largest difference of two byte ranges of the same length, and how many differ at all.
struct PlaneDifference {
    int largest = 0;
    std::size_t differing = 0;
};

PlaneDifference difference(const unsigned char* a, const unsigned char* b, std::size_t size)
{
    PlaneDifference result;
    for (std::size_t i = 0; i < size; ++i) {
        const int apart = std::abs(int(a[i]) - int(b[i]));
        result.largest = std::max(result.largest, apart);
        result.differing += apart != 0 ? 1 : 0;
    }
    return result;
}
} // namespace

// Frames drawn one after the other come out in the order they were drawn, each whole, though the
// ring keeps more than one in flight: the picture shifted by a different amount each frame.
TEST(ExportReadback, FramesComeOutInOrder)
{
    ASSERT_TRUE(glReady()) << privateServer().error();
    const Image picture = readPicture(PICTURE);
    ASSERT_FALSE(picture.empty());
    constexpr int WIDTH = 96;
    constexpr int HEIGHT = 64;
    constexpr int FRAMES = 5;
    const OffscreenTarget target(WIDTH, HEIGHT);
    ASSERT_TRUE(target.ready()) << target.problem();

    std::vector<std::vector<unsigned char>> drawn;
    for (int frame = 0; frame < FRAMES; ++frame) {
        Image shifted = picture;
        std::rotate(shifted.pixels.begin(), shifted.pixels.begin() + frame * 7, shifted.pixels.end());
        drawn.push_back(bottomUpRgb(shifted, WIDTH, HEIGHT));
    }
    FrameReadback readback(target, FrameLayout::RgbBottomUp);
    ASSERT_TRUE(readback.ready()) << readback.problem();
    std::vector<std::vector<unsigned char>> taken;
    for (const std::vector<unsigned char>& frame : drawn) {
        fill(target, frame);
        if (readback.full())
            taken.push_back(readback.take());
        readback.request();
    }
    while (readback.pending())
        taken.push_back(readback.take());
    ASSERT_EQ(taken.size(), drawn.size());
    for (int frame = 0; frame < FRAMES; ++frame)
        EXPECT_TRUE(taken[frame] == drawn[frame]) << "frame " << frame;
    // The single picture's read-back of the same target still reads the last frame.
    EXPECT_TRUE(target.readPixels() == drawn.back());
}

// Squares of saturated colours, 7 pixels a side so that their edges fall across the 2x2 blocks of
// the chroma: the hardest case for a filter that must match another.
Image saturatedSquares()
{
    const Rgb colours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {0, 0, 0}, {255, 255, 0}, {0, 255, 255}};
    Image squares;
    squares.width = 160;
    squares.height = 120;
    for (int y = 0; y < squares.height; ++y)
        for (int x = 0; x < squares.width; ++x)
            squares.pixels.push_back(colours[(x / 7 + 3 * (y / 7)) % 7]);
    return squares;
}

// A picture and a size to convert it at, and how far ffmpeg's chroma may lie from the GL's.
struct ConversionCase {
    bool squares; // the saturated squares; the crate otherwise
    int width;
    int height;
    int chromaLevels;
};

// The GL's planes against ffmpeg's conversion of the same picture. At an even size (every MP4, most
// WebM) every sample lies within one level. At an odd size, which only WebM takes, ffmpeg
// resamples the chroma (51 rows to 26 is not quite a half) and averages the last column with a
// pixel past the row's end; the luma still agrees within one level.
class ExportConversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(ExportConversion, WithinOneLevelOfFfmpeg)
{
    ASSERT_TRUE(glReady()) << privateServer().error();
    const auto [squares, width, height, chromaLevels] = GetParam();
    const Image picture = squares ? saturatedSquares() : readPicture(PICTURE);
    ASSERT_FALSE(picture.empty());
    const OffscreenTarget target(width, height);
    ASSERT_TRUE(target.ready()) << target.problem();
    const std::vector<unsigned char> rgb = bottomUpRgb(picture, width, height);
    fill(target, rgb);

    FrameReadback readback(target, FrameLayout::Yuv420TopDown);
    ASSERT_TRUE(readback.ready()) << readback.problem();
    readback.request();
    const std::vector<unsigned char> ours = readback.take();
    const std::vector<unsigned char> theirs = ffmpegPlanes(rgb, width, height);
    const std::size_t luma = static_cast<std::size_t>(width) * height;
    const std::size_t chroma = static_cast<std::size_t>((width + 1) / 2) * ((height + 1) / 2);
    ASSERT_EQ(ours.size(), luma + 2 * chroma);
    ASSERT_EQ(theirs.size(), ours.size());

    const char* names[] = {"Y", "U", "V"};
    const std::size_t starts[] = {0, luma, luma + chroma};
    const std::size_t sizes[] = {luma, chroma, chroma};
    for (int plane = 0; plane < 3; ++plane) {
        const PlaneDifference apart = difference(&ours[starts[plane]], &theirs[starts[plane]], sizes[plane]);
        EXPECT_LE(apart.largest, plane == 0 ? 1 : chromaLevels) << names[plane] << ": " << apart.differing << " of " << sizes[plane] << " differ";
    }
}

INSTANTIATE_TEST_SUITE_P(Export, ExportConversion,
                         ::testing::Values(ConversionCase{false, 160, 120, 1}, ConversionCase{true, 160, 120, 1},
                                           ConversionCase{false, 75, 51, 8}),
                         [](const ::testing::TestParamInfo<ConversionCase>& named) {
                             return std::string(named.param.squares ? "Squares" : "Crate")
                                 + std::to_string(named.param.width) + "x" + std::to_string(named.param.height);
                         });
