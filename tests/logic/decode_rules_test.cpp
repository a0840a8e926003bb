// What the decoder helper and its client decide without decoding: the sizes image headers declare,
// the refusal of sizes beyond the limits, and the scaling of cube-map faces to one square.
#include "decode/decode.h"
#include "decode/image_header.h"
#include "decode/protocol.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {
// Bytes of an integer, in either order.
std::string little(std::uint64_t value, int length)
{
    std::string bytes;
    for (int i = 0; i < length; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xff);
    return bytes;
}

std::string big(std::uint64_t value, int length)
{
    std::string bytes;
    for (int i = length - 1; i >= 0; --i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xff);
    return bytes;
}

// A PNG signature and IHDR chunk (the CRC is not checked: only the size is read).
std::string pngHeader(std::uint32_t width, std::uint32_t height)
{
    return std::string("\x89PNG\r\n\x1a\n", 8) + big(13, 4) + "IHDR" + big(width, 4) + big(height, 4)
        + std::string("\x08\x02\x00\x00\x00", 5) + big(0, 4);
}

// A BMP file header and an info header of the given size with the sides.
std::string bmpHeader(std::uint32_t infoSize, std::int32_t width, std::int32_t height)
{
    std::string bytes = "BM" + little(0, 12) + little(infoSize, 4);
    if (infoSize == 12)
        return bytes + little(static_cast<std::uint32_t>(width), 2) + little(static_cast<std::uint32_t>(height), 2)
            + little(1, 2) + little(24, 2);
    return bytes + little(static_cast<std::uint32_t>(width), 4) + little(static_cast<std::uint32_t>(height), 4)
        + little(1, 2) + little(24, 2) + std::string(24, '\0');
}

// An 18-byte true-colour TGA header.
std::string tgaHeader(std::uint16_t width, std::uint16_t height)
{
    return std::string("\0\0\x02", 3) + std::string(9, '\0') + little(width, 2) + little(height, 2) + "\x18\x20";
}

// A JPEG start, an APP0 segment, then a start-of-frame segment of the marker with the sides.
std::string jpegHeader(unsigned char frameMarker, std::uint16_t width, std::uint16_t height)
{
    return std::string("\xff\xd8\xff\xe0", 4) + big(16, 2) + "JFIF" + std::string(10, '\0')
        + "\xff" + static_cast<char>(frameMarker) + big(17, 2) + "\x08" + big(height, 2) + big(width, 2)
        + std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
}

struct HeaderCase {
    const char* label;
    std::string path;
    std::string bytes;
    bool known;
    std::uint64_t width;
    std::uint64_t height;
};

std::ostream& operator<<(std::ostream& out, const HeaderCase& c)
{
    return out << c.label;
}

const std::string PNG_20000 = pngHeader(20000, 10);
const std::string JPEG_SOF0 = jpegHeader(0xc0, 3000, 2000);

const HeaderCase HEADER_CASES[] = {
    {"png", "a.png", PNG_20000, true, 20000, 10},
    {"png_whatever_its_name", "a.tex", PNG_20000, true, 20000, 10},
    {"png_cut_in_its_header", "a.png", PNG_20000.substr(0, 22), false, 0, 0},
    {"bmp_info_header", "a.bmp", bmpHeader(40, 32768, 32768), true, 32768, 32768},
    {"bmp_top_down_rows", "a.bmp", bmpHeader(40, 640, -480), true, 640, 480},
    {"bmp_old_core_header", "a.bmp", bmpHeader(12, 300, 200), true, 300, 200},
    {"tga_by_its_extension", "huge.TGA", tgaHeader(65535, 65535), true, 65535, 65535},
    {"tga_bytes_without_the_extension", "huge.dat", tgaHeader(65535, 65535), false, 0, 0},
    {"gif", "a.gif", std::string("GIF89a") + little(1000, 2) + little(700, 2), true, 1000, 700},
    {"jpeg_baseline_after_app0", "a.jpg", JPEG_SOF0, true, 3000, 2000},
    {"jpeg_progressive", "a.jpg", jpegHeader(0xc2, 40, 50), true, 40, 50},
    {"jpeg_huffman_table_is_not_a_frame", "a.jpg",
     std::string("\xff\xd8\xff\xc4", 4) + big(4, 2) + std::string(2, '\0') + JPEG_SOF0.substr(20), true, 3000, 2000},
    {"jpeg_cut_before_the_frame", "a.jpg", JPEG_SOF0.substr(0, 24), false, 0, 0},
    {"jpeg_scan_before_any_frame", "a.jpg", std::string("\xff\xd8\xff\xda", 4) + big(8, 2) + "abcdef", false, 0, 0},
    {"ppm_with_comments", "a.ppm", "P6\n# made by hand\n 640\t# width\n480\n255\n", true, 640, 480},
    {"pgm_plain", "a.pgm", "P2 3 5 255 0 0 0", true, 3, 5},
    {"ppm_number_cut_off", "a.ppm", "P6 640 48", false, 0, 0},
    {"ppm_number_beyond_any_size", "a.ppm", "P6 99999999999999999999 1 255\n", false, 0, 0},
    {"unknown_format", "a.png", "plain text, no pixels\n", false, 0, 0},
    {"empty_file", "a.png", "", false, 0, 0},
};

class DeclaredSizeTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(DeclaredSizeTest, ReadsTheHeader)
{
    const HeaderCase& c = GetParam();
    const DeclaredSize size = declaredSize(c.path, c.bytes);
    EXPECT_EQ(size.known, c.known);
    if (c.known) {
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, DeclaredSizeTest, ::testing::ValuesIn(HEADER_CASES),
                         [](const auto& named) { return std::string(named.param.label); });

// A side beyond the largest texture is refused first; then pixel bytes beyond the memory limit;
// a size exactly at a limit is taken.
TEST(SizeRefusalTest, RefusesBeyondEitherLimitWithTheSize)
{
    const DecodeLimits limits = {16384, 300'000'000, 5.0, ""};
    const struct {
        std::uint64_t width, height;
        const char* refusal;
    } cases[] = {
        {16384, 1, ""},
        {16385, 1, "16385x1: larger than the largest texture, 16384x16384"},
        {1, 16385, "1x16385: larger than the largest texture, 16384x16384"},
        {65535, 65535, "65535x65535: larger than the largest texture, 16384x16384"},
        {10000, 10000, ""}, // exactly 300,000,000 bytes
        {10000, 10001, "10000x10001: 0.3 GB would not fit"},
        {16384, 16384, "16384x16384: 0.8 GB would not fit"},
        {0, 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sizeRefusal(c.width, c.height, limits), c.refusal) << c.width << "x" << c.height;
    EXPECT_EQ(gigabytes(4'294'967'296), "4.3 GB");
}

// The pixels of an image, one value per pixel in all three channels.
DecodedImage greyImage(int width, int height, const std::vector<int>& values)
{
    DecodedImage image{width, height, {}};
    for (int value : values)
        image.rgb.insert(image.rgb.end(), 3, static_cast<unsigned char>(value));
    return image;
}

// Scaling keeps rows as rows and columns as columns: a wide image stretched down keeps its
// columns, a tall one stretched across keeps its rows; shrinking averages neighbours.
TEST(ScaledToSquareTest, KeepsRowsAndColumnsInPlace)
{
    EXPECT_EQ(scaledToSquare(greyImage(2, 1, {10, 200}), 2).rgb, greyImage(2, 2, {10, 200, 10, 200}).rgb);
    EXPECT_EQ(scaledToSquare(greyImage(1, 2, {10, 200}), 2).rgb, greyImage(2, 2, {10, 10, 200, 200}).rgb);
    EXPECT_EQ(scaledToSquare(greyImage(4, 1, {0, 100, 200, 250}), 2).rgb, greyImage(2, 2, {50, 225, 50, 225}).rgb);

    DecodedImage colour{1, 1, {200, 40, 30}};
    const DecodedImage grown = scaledToSquare(colour, 3);
    EXPECT_EQ(grown.width, 3);
    EXPECT_EQ(grown.height, 3);
    for (std::size_t i = 0; i < grown.rgb.size(); i += 3)
        EXPECT_EQ(std::vector<unsigned char>(grown.rgb.begin() + i, grown.rgb.begin() + i + 3), colour.rgb);
}
} // namespace
