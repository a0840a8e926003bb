// Declared sizes: one reader per format, chosen by the file's signature (or, for TGA, which has
// none, by its extension as the image library chooses it).
#include "decode/image_header.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {
// Unsigned integers of two and four bytes at an offset, in either byte order.
std::uint64_t littleEndian(const std::string& bytes, std::size_t offset, std::size_t length)
{
    std::uint64_t value = 0;
    for (std::size_t i = length; i-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

std::uint64_t bigEndian(const std::string& bytes, std::size_t offset, std::size_t length)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < length; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

bool startsWith(const std::string& bytes, const char* prefix, std::size_t length)
{
    return bytes.size() >= length && std::memcmp(bytes.data(), prefix, length) == 0;
}

bool hasExtension(const std::string& path, const char* extension)
{
    const std::size_t length = std::strlen(extension);
    if (path.size() < length)
        return false;
    return std::equal(path.end() - static_cast<std::ptrdiff_t>(length), path.end(), extension,
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

DeclaredSize sized(std::uint64_t width, std::uint64_t height)
{
    return {true, width, height};
}

// PNG: the IHDR chunk comes first, width and height big-endian.
bool isPng(const std::string&, const std::string& bytes)
{
    return startsWith(bytes, "\x89PNG\r\n\x1a\n", 8);
}

DeclaredSize pngSize(const std::string& bytes)
{
    if (bytes.size() < 24 || bytes.compare(12, 4, "IHDR") != 0)
        return {};
    return sized(bigEndian(bytes, 16, 4), bigEndian(bytes, 20, 4));
}

// BMP: after the 14-byte file header, the info header; the old 12-byte form has 16-bit sides, the
// others signed 32-bit ones, the height negative for rows stored top first.
bool isBmp(const std::string&, const std::string& bytes)
{
    return startsWith(bytes, "BM", 2);
}

DeclaredSize bmpSize(const std::string& bytes)
{
    if (bytes.size() < 26)
        return {};
    if (littleEndian(bytes, 14, 4) == 12)
        return sized(littleEndian(bytes, 18, 2), littleEndian(bytes, 20, 2));
    const auto width = static_cast<std::int32_t>(littleEndian(bytes, 18, 4));
    const auto height = static_cast<std::int32_t>(littleEndian(bytes, 22, 4));
    return sized(static_cast<std::uint64_t>(std::abs(static_cast<std::int64_t>(width))),
                 static_cast<std::uint64_t>(std::abs(static_cast<std::int64_t>(height))));
}

// TGA: no signature; sides are 16-bit little-endian at 12 and 14 of the 18-byte header.
bool isTga(const std::string& path, const std::string&)
{
    return hasExtension(path, ".tga");
}

DeclaredSize tgaSize(const std::string& bytes)
{
    if (bytes.size() < 18)
        return {};
    return sized(littleEndian(bytes, 12, 2), littleEndian(bytes, 14, 2));
}

// GIF: the logical screen's sides, 16-bit little-endian, after the six-byte signature.
bool isGif(const std::string&, const std::string& bytes)
{
    return startsWith(bytes, "GIF87a", 6) || startsWith(bytes, "GIF89a", 6);
}

DeclaredSize gifSize(const std::string& bytes)
{
    if (bytes.size() < 10)
        return {};
    return sized(littleEndian(bytes, 6, 2), littleEndian(bytes, 8, 2));
}

// JPEG: the segments are walked to the first start-of-frame marker, which holds height then width.
bool isJpeg(const std::string&, const std::string& bytes)
{
    return startsWith(bytes, "\xff\xd8", 2);
}

bool isStartOfFrame(unsigned marker)
{
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

DeclaredSize jpegSize(const std::string& bytes)
{
    std::size_t at = 2;
    while (at + 4 <= bytes.size()) {
        if (static_cast<unsigned char>(bytes[at]) != 0xff)
            return {};
        const unsigned marker = static_cast<unsigned char>(bytes[at + 1]);
        if (marker == 0xff) { // fill byte before a marker
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) { // markers without a length
            at += 2;
            continue;
        }
        if (marker == 0xd9 || marker == 0xda) // end of image, or scan data before any frame
            return {};
        if (isStartOfFrame(marker))
            return at + 9 <= bytes.size() ? sized(bigEndian(bytes, at + 7, 2), bigEndian(bytes, at + 5, 2))
                                          : DeclaredSize{};
        at += 2 + bigEndian(bytes, at + 2, 2);
    }
    return {};
}

// PNM (P1 to P6): the width and height are the first two decimal numbers after the magic, with
// white space and comments from '#' to the end of a line between them.
bool isPnm(const std::string&, const std::string& bytes)
{
    return bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '6';
}

std::optional<std::uint64_t> nextPnmNumber(const std::string& bytes, std::size_t& at)
{
    while (at < bytes.size()) {
        if (bytes[at] == '#')
            while (at < bytes.size() && bytes[at] != '\n')
                ++at;
        else if (std::isspace(static_cast<unsigned char>(bytes[at])))
            ++at;
        else
            break;
    }
    std::uint64_t value = 0;
    std::size_t digits = 0;
    for (; at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at])); ++at, ++digits) {
        if (digits == 18)
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(bytes[at] - '0');
    }
    // A number running into the end of what was read may be longer in the file.
    if (digits == 0 || at == bytes.size())
        return std::nullopt;
    return value;
}

DeclaredSize pnmSize(const std::string& bytes)
{
    std::size_t at = 2;
    const std::optional<std::uint64_t> width = nextPnmNumber(bytes, at);
    const std::optional<std::uint64_t> height = width ? nextPnmNumber(bytes, at) : std::nullopt;
    return height ? sized(*width, *height) : DeclaredSize{};
}

// One format: whether a file is of it, and the size its header declares.
struct HeaderReader {
    bool (*matches)(const std::string& path, const std::string& bytes);
    DeclaredSize (*read)(const std::string& bytes);
};

// TGA first: the image library reads a file named .tga as TGA whatever its first bytes.
const HeaderReader HEADER_READERS[] = {
    {isTga, tgaSize}, {isPng, pngSize}, {isJpeg, jpegSize},
    {isBmp, bmpSize}, {isGif, gifSize}, {isPnm, pnmSize},
};
} // namespace

DeclaredSize declaredSize(const std::string& path, const std::string& firstBytes)
{
    for (const HeaderReader& reader : HEADER_READERS)
        if (reader.matches(path, firstBytes))
            return reader.read(firstBytes);
    return {};
}
