// Broken and hostile images on the real GL: each gets its line in loading order within the decoder's
// time limit, and the rest of the scene loads; cube-map faces of different sizes still make a
// complete cube map.
#include "render_harness.h"

#include "app/app_state.h"
#include "png_writer.h"
#include "resources/textures.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {
const Rgb RED = {220, 30, 30};

// A valid 16 by 16 RGB PNG, the first chunk after its header at byte 33.
std::vector<std::uint8_t> validPng()
{
    PngImage image;
    image.width = image.height = 16;
    for (int i = 0; i < 16 * 16; ++i)
        image.samples.insert(image.samples.end(), {200, 40, 30});
    return encodePng(image);
}

constexpr std::size_t FIRST_CHUNK_AT = 33;

// The valid PNG with a text chunk after its header (its checksum left zero: no reader gets that far).
std::vector<std::uint8_t> pngWithText()
{
    std::vector<std::uint8_t> bytes = validPng();
    static const char TEXT[] = "Comment\0a fixture image, saved only in part";
    const std::string text(TEXT, sizeof TEXT - 1);
    std::vector<std::uint8_t> chunk = {0, 0, 0, static_cast<std::uint8_t>(text.size()), 't', 'E', 'X', 't'};
    chunk.insert(chunk.end(), text.begin(), text.end());
    chunk.insert(chunk.end(), 4, 0);
    bytes.insert(bytes.begin() + FIRST_CHUNK_AT, chunk.begin(), chunk.end());
    return bytes;
}

// The PNG with text cut after the given number of bytes, inside the text chunk.
std::vector<std::uint8_t> cutPngWithText(std::size_t length)
{
    std::vector<std::uint8_t> bytes = pngWithText();
    bytes.resize(length);
    return bytes;
}

// The PNG with text whose text chunk claims the largest length a PNG chunk may have: the image
// library asks for 2 GB and reads on for ever, unless the memory limit refuses it at once.
std::vector<std::uint8_t> pngWithTwoGigabyteChunk()
{
    std::vector<std::uint8_t> bytes = pngWithText();
    const std::uint8_t length[4] = {0x7f, 0xff, 0xff, 0xff};
    std::copy(length, length + 4, bytes.begin() + FIRST_CHUNK_AT);
    return bytes;
}

// A 118-byte file: a header claiming the size, the rest zeros.
std::vector<std::uint8_t> hugeTga()
{
    std::vector<std::uint8_t> bytes(118, 0);
    bytes[2] = 2;                      // true colour
    bytes[12] = bytes[13] = 0xff;      // width 65535
    bytes[14] = bytes[15] = 0xff;      // height 65535
    bytes[16] = 24;
    return bytes;
}

std::vector<std::uint8_t> hugeBmp()
{
    std::vector<std::uint8_t> bytes(118, 0);
    const std::uint8_t header[] = {'B', 'M', 118, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0,
                                   0, 0x80, 0, 0, 0, 0x80, 0, 0, 1, 0, 24, 0}; // 32768 by 32768
    std::copy(std::begin(header), std::end(header), bytes.begin());
    return bytes;
}

// The largest texture side of this GL, as a refusal names it.
std::string largestTexture()
{
    GLint side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    return std::to_string(side) + "x" + std::to_string(side);
}

// Level 0 of one cube-map face: its size and whether every texel is near the colour.
::testing::AssertionResult faceIs(std::size_t face, int side, const Rgb& colour)
{
    const GLenum target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(
        std::array<int, 6>{4, 5, 2, 3, 1, 0}[face]); // +Z, -Z, +Y, -Y, -X, +X from +X's offset
    glBindTexture(GL_TEXTURE_CUBE_MAP, app.cubeMapTexture.get());
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(target, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(target, 0, GL_TEXTURE_HEIGHT, &height);
    if (width != side || height != side)
        return ::testing::AssertionFailure() << FACE_SUFFIXES[face] << " is " << width << "x" << height;
    std::vector<GLubyte> texels(static_cast<std::size_t>(side) * side * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(target, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    for (std::size_t i = 0; i < texels.size(); i += 3) {
        const ::testing::AssertionResult near = colourNear({texels[i], texels[i + 1], texels[i + 2]}, colour);
        if (!near)
            return ::testing::AssertionFailure() << FACE_SUFFIXES[face] << " texel " << i / 3 << ": " << near.message();
    }
    return ::testing::AssertionSuccess();
}

class BrokenImageTest : public GlTest {
protected:
    std::vector<std::string> load(const std::string& texture2DPath, const std::string& cubeMapBase)
    {
        app.texture2DPath = texture2DPath;
        app.cubeMapBase = cubeMapBase;
        return splitLines(captureStdout(loadTextures));
    }
};

// PNGs cut short in a chunk hang the image library: their decoders are ended at the time limit.
// A chunk claiming 2 GB would grow the decoder by as much: the memory limit makes it a plain
// failure. The lines keep loading order, and the good faces load.
TEST_F(BrokenImageTest, HangingImagesAreEndedAndTheRestLoads)
{
    ASSERT_TRUE(writeBytes("tex/cut41.png", cutPngWithText(41)));
    writeCubeFaces("tex/sky", {RED, RED, RED, RED, RED, RED});
    ASSERT_TRUE(writeBytes("tex/sky_up.png", cutPngWithText(61)));
    ASSERT_TRUE(writeBytes("tex/sky_left.png", pngWithTwoGigabyteChunk()));

    EXPECT_EQ(load("tex/cut41.png", "tex/sky"),
              (std::vector<std::string>{"Could not load image tex/cut41.png (took longer than 5 s)",
                                        "Could not load image tex/sky_up.png (took longer than 5 s)",
                                        "Could not load image tex/sky_left.png"}));
    for (std::size_t face : {0, 1, 3, 5})
        EXPECT_TRUE(faceIs(face, 2, RED));
}

// A truncated PPM leaves the image library in a state that kills the next decode in the same
// process; here every decode has a process of its own, so the faces after it load.
TEST_F(BrokenImageTest, TruncatedPpmHarmsNoLaterImage)
{
    writeTextFile("tex/cut.ppm", std::string("P6\n512 512\n255\n\x80", 16));
    writeCubeFaces("tex/faces", FACE_COLOURS);

    EXPECT_EQ(load("tex/cut.ppm", "tex/faces"), std::vector<std::string>{"Could not load image tex/cut.ppm"});
    for (std::size_t face = 0; face < 6; ++face)
        EXPECT_TRUE(faceIs(face, 2, FACE_COLOURS[face]));
}

// Headers claiming sides beyond the largest texture are refused with their size, before any
// pixel is decoded, as the 2D texture and as a face.
TEST_F(BrokenImageTest, HugeHeadersAreRefusedWithTheirSize)
{
    ASSERT_TRUE(writeBytes("tex/huge.tga", hugeTga()));
    ASSERT_TRUE(writeBytes("tex/huge.bmp", hugeBmp()));
    writeCubeFaces("tex/sky", {RED, RED, RED, RED, RED, RED});
    // A face whose PNG header claims 20000 by 20000 pixels.
    std::vector<std::uint8_t> wide = validPng();
    for (std::size_t at : {16, 20}) {
        wide[at + 2] = 0x4e;
        wide[at + 3] = 0x20;
    }
    ASSERT_TRUE(writeBytes("tex/sky_down.png", wide));
    const std::string faceLine =
        "Could not load image tex/sky_down.png (20000x20000: larger than the largest texture, " + largestTexture() + ")";

    EXPECT_EQ(load("tex/huge.tga", "tex/sky"),
              (std::vector<std::string>{"Could not load image tex/huge.tga (65535x65535: larger than the largest "
                                        "texture, " + largestTexture() + ")",
                                        faceLine}));
    EXPECT_EQ(load("tex/huge.bmp", "tex/sky"),
              (std::vector<std::string>{"Could not load image tex/huge.bmp (32768x32768: larger than the largest "
                                        "texture, " + largestTexture() + ")",
                                        faceLine}));
    for (std::size_t face : {0, 1, 2, 4, 5})
        EXPECT_TRUE(faceIs(face, 2, RED));
}

// A PNG of n by m pixels of one colour.
void writeSizedPng(const std::string& path, std::uint32_t width, std::uint32_t height, const Rgb& colour)
{
    PngImage image;
    image.width = width;
    image.height = height;
    for (std::uint32_t i = 0; i < width * height; ++i)
        image.samples.insert(image.samples.end(), {static_cast<std::uint8_t>(colour.r),
                                                   static_cast<std::uint8_t>(colour.g),
                                                   static_cast<std::uint8_t>(colour.b)});
    ASSERT_TRUE(writeBytes(path, encodePng(image))) << path;
}

// Faces that are not all square and of one size are scaled to the largest side among them, with
// one line; the cube map is complete, so a shader samples the face's colour, not black.
TEST_F(BrokenImageTest, FacesOfDifferentSizesAreScaledToOneSquare)
{
    const std::array<std::pair<std::uint32_t, std::uint32_t>, 6> sizes = {
        {{4, 4}, {2, 2}, {8, 2}, {1, 4}, {4, 4}, {3, 3}}};
    for (std::size_t face = 0; face < 6; ++face)
        writeSizedPng(std::string("tex/mixed") + FACE_SUFFIXES[face] + ".png", sizes[face].first,
                      sizes[face].second, FACE_COLOURS[face]);
    writeSolidPng("tex/red.png", RED);
    writeFragmentColourShader("sky", "textureCube(TexCube, vec3(0.1, -0.2, 1.0))");
    app.shaderName = "sky";
    app.texture2DPath = "tex/red.png";
    app.cubeMapBase = "tex/mixed";
    app.objectIndex = 2;

    Frame frame;
    const std::vector<std::string> lines = drawFrameLines("mixed_faces", frame);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Cube map faces differ in size: scaled to 8x8");
    EXPECT_EQ(lines.size(), 5u) << "one line, then the four lines of the build report";
    EXPECT_TRUE(colourNear(frame.at(WINDOW_WIDTH / 2, WINDOW_HEIGHT / 2), FACE_COLOURS[0]));
    for (std::size_t face = 0; face < 6; ++face)
        EXPECT_TRUE(faceIs(face, 8, FACE_COLOURS[face]));
}

// Faces of one size that are not square are scaled too.
TEST_F(BrokenImageTest, OblongFacesOfOneSizeAreMadeSquare)
{
    for (std::size_t face = 0; face < 6; ++face)
        writeSizedPng(std::string("tex/wide") + FACE_SUFFIXES[face] + ".png", 4, 2, FACE_COLOURS[face]);
    writeSolidPng("tex/red.png", RED);

    EXPECT_EQ(load("tex/red.png", "tex/wide"),
              std::vector<std::string>{"Cube map faces differ in size: scaled to 4x4"});
    for (std::size_t face = 0; face < 6; ++face)
        EXPECT_TRUE(faceIs(face, 4, FACE_COLOURS[face]));
}
} // namespace
