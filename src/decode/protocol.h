// What passes between the decoder client and the helper process: the helper's command line, its
// reply on standard output, and the size rule both sides apply.
#pragma once

#include "decode/decode.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The helper's arguments after its name: the image path, the largest side, the address-space
// limit in bytes and the wall time in seconds. A fork server gets the same four in each request,
// each ended by a zero byte, with the write end of the reply pipe passed beside them; it answers
// with the process id of the child that decodes (a pid_t, -1 when none was started) and passes
// the child's pidfd beside it, through which alone the client signals the child.
constexpr std::size_t HELPER_ARGUMENT_COUNT = 4;
// The helper's only argument when it is to serve requests on the socket at its standard input.
constexpr const char* SERVE_ARGUMENT = "--serve";
// The longest request a fork server takes.
constexpr std::size_t MAX_REQUEST_BYTES = 8192;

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
    std::uint32_t peakKilobytes = 0; // the helper's peak resident memory so far
};

constexpr std::uint32_t REPLY_MAGIC = 0x7e5d3c0d;
// The longest reason a reply may carry.
constexpr std::uint32_t MAX_REASON_LENGTH = 512;

// The reason an image of the size is refused under the limits (a side beyond the largest texture,
// or more pixel bytes than the memory limit), with the size in it; empty when it is not refused.
std::string sizeRefusal(std::uint64_t width, std::uint64_t height, const DecodeLimits& limits);

// A number of bytes in gigabytes with one decimal, as "4.3 GB".
std::string gigabytes(std::uint64_t bytes);
