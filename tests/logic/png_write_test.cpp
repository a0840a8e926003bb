// writePng on many small pictures: every size the encoder's output may come to is written.
#include "render_tool/png_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
// A picture of noise whose side grows with the seed, so that the encoded sizes run through every
// value mod 256.
struct NoisePicture {
    int width;
    int height;
    std::vector<unsigned char> rgb;
};

NoisePicture noisePicture(unsigned seed)
{
    NoisePicture picture{1 + static_cast<int>(seed % 40), 1 + static_cast<int>(seed / 40), {}};
    picture.rgb.resize(static_cast<std::size_t>(picture.width * picture.height * 3));
    unsigned state = seed * 2654435761u + 1u;
    for (unsigned char& byte : picture.rgb) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<unsigned char>(state >> 24);
    }
    return picture;
}
} // namespace

// The image library reports the bytes it saved cut to one byte, so a PNG of exactly 256 x k bytes
// once counted as a failed write: pictures are written until one of those sizes has come out.
TEST(PngWrite, ASizeThatIsAMultipleOf256IsWritten)
{
    const fs::path folder = fs::temp_directory_path() / ("tesmorel-png-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path file = folder / "picture.png";
    bool multipleSeen = false;
    for (unsigned seed = 0; seed < 1600 && !multipleSeen; ++seed) {
        std::string problem;
        const NoisePicture picture = noisePicture(seed);
        ASSERT_TRUE(writePng(file.string(), picture.width, picture.height, picture.rgb, problem))
            << picture.width << "x" << picture.height << ": " << problem;
        multipleSeen = fs::file_size(file) % 256 == 0;
    }
    fs::remove_all(folder);
    EXPECT_TRUE(multipleSeen) << "no picture came out at a multiple of 256 bytes";
}
