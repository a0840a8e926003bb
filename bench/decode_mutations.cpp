// The mutation run: a few hundred broken images made from the default textures (cut short, bytes
// flipped, header sizes and chunk lengths overwritten) go through the viewer's decoder client, in
// batches as at start-up, twice: through the fork server, and with a helper started per image. It
// reports how each ended, the longest decode, and the peak memory of the helpers and of this
// process; it fails if a decode outlasted its limit by more than a second, a helper outgrew its
// memory limit, or the two passes disagree. The run itself surviving is the check that no image can
// kill the program that asks for it.
//
//   tesmorel_decode_mutations --textures=DIR [--keep=DIR]
#include "decode/decode.h"

#include <IL/il.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {
// The largest texture side of Mesa's llvmpipe, which the run stands in for.
constexpr int MAX_SIDE = 16384;
// Decodes started together, as many as loadTextures starts.
constexpr std::size_t BATCH_SIZE = 7;
// Byte flips per source image, and the seed that makes them the same on every run.
constexpr int FLIP_MUTATIONS = 36;
constexpr unsigned SEED = 20261212;
// How long past its limit a decode may take to be ended before it counts as a hang.
constexpr double HANG_MARGIN_SECONDS = 1.0;

// One broken image: its file and what was done to it.
struct Mutant {
    std::string path;
    std::string what;
};

std::vector<std::uint8_t> readFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
}

// The source images: the committed JPEG and one face as they are, and the JPEG saved again by the
// image library as TGA, BMP and PPM (a trusted file, so decoding it here is safe).
std::vector<fs::path> makeSources(const fs::path& textures, const fs::path& dir)
{
    std::vector<fs::path> sources = {textures / "crate.jpg", textures / "uffizi_front.png"};
    ilInit();
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    ilEnable(IL_FILE_OVERWRITE);
    if (!ilLoadImage(sources[0].c_str()))
        return sources;
    for (const char* extension : {".tga", ".bmp", ".ppm"}) {
        const fs::path path = dir / (std::string("source") + extension);
        if (ilSaveImage(path.c_str()))
            sources.push_back(path);
    }
    ilDeleteImages(1, &image);
    return sources;
}

// Every mutant of one source: cuts at fixed and relative lengths, runs of flipped bytes, size
// fields set to the largest values, and every PNG chunk's length set to 2 GB.
std::vector<Mutant> mutate(const fs::path& source, const fs::path& dir, std::mt19937& random)
{
    const std::vector<std::uint8_t> bytes = readFile(source);
    const std::string stem = source.stem().string() + source.extension().string().substr(1);
    const std::string extension = source.extension().string();
    std::vector<Mutant> mutants;
    const auto add = [&](const std::vector<std::uint8_t>& mutated, const std::string& what) {
        const fs::path path = dir / (stem + "_" + std::to_string(mutants.size()) + extension);
        writeFile(path, mutated);
        mutants.push_back({path.string(), source.filename().string() + ": " + what});
    };

    for (std::size_t length : {0, 1, 2, 8, 12, 16, 17, 18, 24, 30, 33, 41, 54, 61, 100, 200, 1000}) {
        if (length < bytes.size())
            add({bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)}, "cut at " + std::to_string(length));
    }
    for (int eighths = 1; eighths < 8; ++eighths) {
        const std::size_t length = bytes.size() * eighths / 8;
        add({bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)}, "cut at " + std::to_string(length));
    }
    for (int i = 0; i < FLIP_MUTATIONS; ++i) {
        std::vector<std::uint8_t> flipped = bytes;
        const int flips = 1 << (i % 5);                 // 1 to 16 bytes
        const bool inHeader = i % 2 == 0;                // half of them within the first 64 bytes
        const std::size_t range = inHeader ? std::min<std::size_t>(64, bytes.size()) : bytes.size();
        for (int f = 0; f < flips; ++f)
            flipped[random() % range] ^= static_cast<std::uint8_t>(1 + random() % 255);
        add(flipped, std::to_string(flips) + " bytes flipped" + (inHeader ? " in the header" : ""));
    }
    // Header size fields: every byte of the first 32 set to 0xff, one at a time in pairs.
    for (std::size_t at = 0; at + 1 < std::min<std::size_t>(32, bytes.size()); at += 2) {
        std::vector<std::uint8_t> wide = bytes;
        wide[at] = wide[at + 1] = 0xff;
        add(wide, "bytes " + std::to_string(at) + "-" + std::to_string(at + 1) + " set to 0xff");
    }
    if (extension == ".png") {
        for (std::size_t at = 8; at + 8 <= bytes.size();) {
            const std::uint32_t length = (std::uint32_t{bytes[at]} << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3];
            std::vector<std::uint8_t> huge = bytes;
            huge[at] = 0x7f;
            huge[at + 1] = huge[at + 2] = huge[at + 3] = 0xff;
            add(huge, "chunk at " + std::to_string(at) + " claims 2 GB");
            at += 12 + std::size_t{length};
        }
    }
    return mutants;
}

// Megabytes from kilobytes.
double megabytes(long kilobytes)
{
    return static_cast<double>(kilobytes) / 1024.0;
}

// How a decode ended, for the tally.
std::string kindOf(const DecodeOutcome& outcome)
{
    if (outcome.loaded)
        return "loaded";
    if (outcome.reason.empty())
        return "unreadable";
    if (outcome.reason.rfind("took longer", 0) == 0)
        return "timed out (the image library hung)";
    if (outcome.reason == "the decoder crashed")
        return "decoder crashed";
    return "refused: " + outcome.reason.substr(outcome.reason.find(':') == std::string::npos ? 0 : outcome.reason.find(':') + 2);
}
// What one pass over the mutants found.
struct Pass {
    std::map<std::string, int> tally;
    double seconds = 0.0;
    double longest = 0.0;
    std::string longestWhat;
    int hangs = 0;
    unsigned peakKilobytes = 0; // the largest a helper that replied grew to
};

// Decodes every mutant under the limits, BATCH_SIZE at a time as loadTextures does.
Pass runPass(const std::vector<Mutant>& mutants, const DecodeLimits& limits)
{
    Pass pass;
    const Clock::time_point runStart = Clock::now();
    for (std::size_t first = 0; first < mutants.size(); first += BATCH_SIZE) {
        const std::size_t count = std::min(BATCH_SIZE, mutants.size() - first);
        std::vector<DecodeRequest> requests;
        for (std::size_t i = 0; i < count; ++i)
            requests.push_back({mutants[first + i].path, limits});
        const Clock::time_point start = Clock::now();
        DecodeBatch batch(requests);
        for (std::size_t i = 0; i < count; ++i) {
            const DecodeOutcome outcome = batch.take(i);
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            ++pass.tally[kindOf(outcome)];
            pass.peakKilobytes = std::max(pass.peakKilobytes, outcome.peakKilobytes);
            if (seconds > pass.longest) {
                pass.longest = seconds;
                pass.longestWhat = mutants[first + i].what;
            }
            if (seconds > limits.seconds + HANG_MARGIN_SECONDS) {
                ++pass.hangs;
                std::cout << "HANG: " << mutants[first + i].what << " took " << seconds << " s" << std::endl;
            }
        }
    }
    pass.seconds = std::chrono::duration<double>(Clock::now() - runStart).count();
    return pass;
}
} // namespace

int main(int argc, char** argv)
{
    fs::path textures;
    fs::path keep;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--textures=", 0) == 0)
            textures = arg.substr(11);
        else if (arg.rfind("--keep=", 0) == 0)
            keep = arg.substr(7);
    }
    if (textures.empty()) {
        std::cerr << "usage: " << argv[0] << " --textures=DIR [--keep=DIR]\n";
        return 2;
    }
    const fs::path dir = keep.empty() ? fs::temp_directory_path() / ("tesmorel-mutants-" + std::to_string(getpid())) : keep;
    fs::create_directories(dir);

    std::mt19937 random(SEED);
    std::vector<Mutant> mutants;
    for (const fs::path& source : makeSources(textures, dir))
        for (Mutant& mutant : mutate(source, dir, random))
            mutants.push_back(std::move(mutant));

    // First as the viewer decodes, through the helper's fork server; then with a helper started
    // per image (through a link to it, which the client does not take for its own helper).
    const DecodeLimits limits = defaultDecodeLimits(MAX_SIDE);
    DecodeLimits direct = limits;
    direct.decoderPath = (dir / "helper-per-image").string();
    fs::create_symlink(limits.decoderPath, direct.decoderPath);
    const Pass served = runPass(mutants, limits);
    const Pass started = runPass(mutants, direct);

    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    const double helperPeak = megabytes(static_cast<long>(std::max(served.peakKilobytes, started.peakKilobytes)));
    const double limitMegabytes = static_cast<double>(limits.memoryBytes) / (1024.0 * 1024.0);

    std::printf("%zu broken images, decoded %zu at a time (limits: %g s, %.0f MB, sides up to %d)\n",
                mutants.size(), BATCH_SIZE, limits.seconds, limitMegabytes, MAX_SIDE);
    for (const auto& [name, pass] : {std::pair{"fork server", &served}, std::pair{"helper per image", &started}}) {
        std::printf("%s: %.1f s in all; longest decode %.2f s (%s); hangs (not ended within %g s): %d\n", name,
                    pass->seconds, pass->longest, pass->longestWhat.c_str(), limits.seconds + HANG_MARGIN_SECONDS,
                    pass->hangs);
        for (const auto& [kind, count] : pass->tally)
            std::printf("  %4d  %s\n", count, kind.c_str());
    }
    std::printf("crashes of this process: none (it is still running)\n");
    std::printf("peak resident memory: a helper that replied %.1f MB (one that hung or crashed is held to its "
                "address-space limit), this process %.1f MB\n",
                helperPeak, megabytes(static_cast<long>(self.ru_maxrss)));
    if (keep.empty())
        fs::remove_all(dir);
    const bool agreed = served.tally == started.tally;
    if (!agreed)
        std::printf("the two passes disagree\n");
    return served.hangs == 0 && started.hangs == 0 && agreed && helperPeak <= limitMegabytes ? 0 : 1;
}
