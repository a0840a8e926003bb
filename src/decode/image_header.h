// The pixel size an image file declares in its header, for the formats whose header says it
// plainly, so that an image too large is refused before a pixel of it is decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// How many bytes from the start of a file declaredSize looks at.
constexpr std::size_t HEADER_BYTES = 65536;

// A declared size, when the format was recognised and its header read whole.
struct DeclaredSize {
    bool known = false;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
};

// The size declared by the file at the path, from its first bytes; unknown for formats without a
// reader and for headers cut short.
DeclaredSize declaredSize(const std::string& path, const std::string& firstBytes);
