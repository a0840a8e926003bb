// What passes between the decoder client and the helper process: the helper's command line, its
// reply on standard output, and the size rule both sides apply.
#pragma once

#include "decode/decode.h"

#include <cstdint>
#include <string>

// The helper's arguments after its name: the image path, the largest side, the address-space
// limit in bytes and the wall time in seconds.
constexpr int HELPER_ARGUMENT_COUNT = 4;

// What the helper made of the image.
enum class ReplyKind : std::uint32_t {
    LOADED = 1,     // width x height x 3 bytes of pixels follow
    UNREADABLE = 2, // the image library could not read it; nothing follows
    REFUSED = 3,    // textLength bytes of reason follow
};

// The fixed start of every reply, in the byte order of the machine (both ends are on it).
struct ReplyHeader {
    std::uint32_t magic = 0;
    std::uint32_t kind = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t textLength = 0;
};

constexpr std::uint32_t REPLY_MAGIC = 0x7e5d3c0d;
// The longest reason a reply may carry.
constexpr std::uint32_t MAX_REASON_LENGTH = 512;

// The reason an image of the size is refused under the limits (a side beyond the largest texture,
// or more pixel bytes than the memory limit), with the size in it; empty when it is not refused.
std::string sizeRefusal(std::uint64_t width, std::uint64_t height, const DecodeLimits& limits);

// A number of bytes in gigabytes with one decimal, as "4.3 GB".
std::string gigabytes(std::uint64_t bytes);
