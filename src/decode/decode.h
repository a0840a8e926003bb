// Images decoded in helper processes: one short-lived decoder per image, with limits on its time
// and memory and no GL, whose pixels come back through a pipe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What one decoder may use: the largest side the GL takes, its address space, and wall time.
struct DecodeLimits {
    int maxSide = 0;
    std::uint64_t memoryBytes = 0;
    double seconds = 0.0;
    std::string decoderPath; // the helper executable
};

// An image as 8-bit RGB pixels, tightly packed rows in the order the image library holds them.
struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
};

// How one decode ended: the image, or no image with the reason in a few words (empty when the
// image library simply could not read the file).
struct DecodeOutcome {
    bool loaded = false;
    DecodedImage image;
    std::string reason;
    unsigned peakKilobytes = 0; // the helper's peak resident memory, when it replied
};

// One image to decode, with the limits of its decoder.
struct DecodeRequest {
    std::string path;
    DecodeLimits limits;
};

// Starts the decoder helper that serves the decodes ahead of the first one, so that its start-up
// overlaps the caller's; the first DecodeBatch otherwise starts it.
void startDecoderEarly();

// Sets the wall time of every decoding helper this process starts from now on, images and models
// alike (--decode-limit); 0 gives each kind its own default again.
void setDecodeSeconds(double seconds);
// The wall time of a decoding helper: the one set, else the kind's default.
double decodeSeconds(double kindDefault);

// The limits the viewer decodes with, for a GL whose textures may be maxSide pixels on a side.
DecodeLimits defaultDecodeLimits(int maxSide);

// Decoders started together, one process each, all running while any one of them is waited on;
// whatever is still running when the batch goes is killed and reaped.
class DecodeBatch {
public:
    // Starts one decoder for every request, in order, before returning.
    explicit DecodeBatch(const std::vector<DecodeRequest>& requests);
    ~DecodeBatch();
    DecodeBatch(const DecodeBatch&) = delete;
    DecodeBatch& operator=(const DecodeBatch&) = delete;

    // Waits for the decode of the request at the index (taking in the others' output meanwhile)
    // and hands its outcome over; each index is taken once.
    DecodeOutcome take(std::size_t index);

    // The process id the helper of the request at the index was started with (-1 when none was),
    // for a caller's records: the batch itself signals its helpers only through their pidfds.
    int helperId(std::size_t index) const;

    // One helper process with its pipe, known only to the client.
    struct Decoder;

private:
    std::vector<std::unique_ptr<Decoder>> decoders_;
};

// The image scaled to side by side pixels, each new pixel interpolated between its four nearest.
DecodedImage scaledToSquare(const DecodedImage& image, int side);
