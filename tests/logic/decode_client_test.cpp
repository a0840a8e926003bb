// The decoder client with the real helper and with stand-in helpers that crash, hang, babble or
// lie: every decode ends with the image or a reason, in time, and leaves no process behind.
#include "decode/decode.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// The parent process id of a process, from /proc; 0 when it is gone.
pid_t parentOf(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("PPid:", 0) == 0)
            return static_cast<pid_t>(std::stol(line.substr(5)));
    return 0;
}

// The processes whose parent is the given one.
std::vector<pid_t> childrenOf(pid_t parent)
{
    std::vector<pid_t> children;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") == std::string::npos && parentOf(std::stoi(name)) == parent)
            children.push_back(std::stoi(name));
    }
    return children;
}

// A scratch folder for the fixtures, removed with the test.
class DecodeClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/tesmorel-decode-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir_ = name;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Writes a file of the bytes into the scratch folder and returns its path.
    std::string write(const std::string& name, const std::string& bytes)
    {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // A stand-in helper: a shell script that ignores its arguments and does what it says.
    DecodeLimits standIn(const std::string& name, const std::string& script)
    {
        const std::string path = write(name, "#!/bin/sh\n" + script + "\n");
        fs::permissions(path, fs::perms::owner_all);
        DecodeLimits limits = realLimits();
        limits.decoderPath = path;
        return limits;
    }

    static DecodeLimits realLimits()
    {
        DecodeLimits limits = defaultDecodeLimits(16384);
        limits.seconds = 2.0;
        return limits;
    }

    // One decode on its own.
    static DecodeOutcome decode(const std::string& path, const DecodeLimits& limits)
    {
        DecodeBatch batch({{path, limits}});
        return batch.take(0);
    }

    fs::path dir_;
};

// A 3 by 2 binary PPM: the real helper sends its pixels back as they are, first row first.
const std::string PPM_PIXELS = std::string("\x0a\x14\x1e\x28\x32\x3c\x46\x50\x5a", 9) + "\x64\x6e\x78\x82\x8c\x96\xa0\xaa\xb4";

TEST_F(DecodeClientTest, RealHelperSendsThePixels)
{
    const DecodeOutcome outcome = decode(write("six.ppm", "P6\n3 2\n255\n" + PPM_PIXELS), realLimits());
    ASSERT_TRUE(outcome.loaded) << outcome.reason;
    EXPECT_EQ(outcome.image.width, 3);
    EXPECT_EQ(outcome.image.height, 2);
    EXPECT_EQ(std::string(outcome.image.rgb.begin(), outcome.image.rgb.end()), PPM_PIXELS);
}

// A BMP header claiming a size the limits do not allow; nothing follows it, so the refusal can
// only have come from the header.
std::string bmpHeader(std::uint32_t width, std::uint32_t height)
{
    std::string bytes = std::string("BM") + std::string(12, '\0') + std::string("\x28\0\0\0", 4);
    for (std::uint32_t value : {width, height})
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>((value >> (8 * i)) & 0xff);
    return bytes + std::string("\x01\0\x18\0", 4) + std::string(24, '\0');
}

// The real helper's verdicts: refusals by the header's size against either limit, an unreadable
// file with no reason, and a PNG that hangs the image library, ended at the time limit.
TEST_F(DecodeClientTest, RealHelperRefusesOrGivesUp)
{
    DecodeLimits small = realLimits();
    small.memoryBytes = 100'000'000;
    // The first 41 bytes of a committed face: the image library waits for the rest for ever.
    std::ifstream face(TESMOREL_TEXTURE_DIR "/uffizi_front.png", std::ios::binary);
    std::string png(41, '\0');
    ASSERT_TRUE(face.read(png.data(), 41).good());
    const struct {
        const char* label;
        std::string path;
        DecodeLimits limits;
        std::string reason;
    } cases[] = {
        {"wider than a texture", write("wide.bmp", bmpHeader(32768, 32768)), realLimits(),
         "32768x32768: larger than the largest texture, 16384x16384"},
        {"beyond the memory", write("big.bmp", bmpHeader(8000, 8000)), small, "8000x8000: 0.2 GB would not fit"},
        {"cut short in a chunk", write("cut.png", png), realLimits(), "took longer than 2 s"},
    };
    for (const auto& c : cases) {
        const DecodeOutcome outcome = decode(c.path, c.limits);
        EXPECT_FALSE(outcome.loaded) << c.label;
        EXPECT_EQ(outcome.reason, c.reason) << c.label;
    }
    const DecodeOutcome text = decode(write("text.png", "plain text, no pixels\n"), realLimits());
    EXPECT_FALSE(text.loaded);
    EXPECT_EQ(text.reason, "");
}

// Helpers that fail in every way the client can see: each gives its reason.
TEST_F(DecodeClientTest, BrokenHelpersGiveTheirReasons)
{
    const std::string image = write("any.ppm", "P6\n1 1\n255\nabc");
    DecodeLimits missing = realLimits();
    missing.decoderPath = (dir_ / "no-such-helper").string();
    // The replies written by hand are protocol.h's header, six 32-bit numbers in this machine's
    // order: magic, kind (1: pixels follow), width, height, text length, peak memory.
    const struct {
        const char* label;
        DecodeLimits limits;
        std::string reason;
    } cases[] = {
        {"crashes", standIn("crash", "kill -SEGV $$"), "the decoder crashed"},
        {"says something else", standIn("babble", "echo hello there, this is no reply"), "the decoder crashed"},
        {"stops halfway", standIn("half", R"(printf '\015\074\135\176\001\000\000\000\002\000\000\000\002\000\000\000\000\000\000\000\000\000\000\000abc')"),
         "the decoder crashed"},
        {"hangs", standIn("hang", "exec sleep 30"), "took longer than 2 s"},
        // A reply claiming 100000x100000 pixels: refused by the client without reading them.
        {"lies about the size", standIn("liar", R"(printf '\015\074\135\176\001\000\000\000\240\206\001\000\240\206\001\000\000\000\000\000\000\000\000\000'; exec sleep 30)"),
         "100000x100000: larger than the largest texture, 16384x16384"},
        {"is missing", missing, "the decoder could not start: No such file or directory"},
    };
    for (const auto& c : cases) {
        const DecodeOutcome outcome = decode(image, c.limits);
        EXPECT_FALSE(outcome.loaded) << c.label;
        EXPECT_EQ(outcome.reason, c.reason) << c.label;
    }
}

// A batch runs its decoders together: they are taken in any order, each with its own outcome, and
// the ones never taken are killed and reaped when the batch goes.
TEST_F(DecodeClientTest, BatchTakesInAnyOrderAndLeavesNoProcess)
{
    const std::string pidFile = (dir_ / "pid").string();
    const DecodeLimits lingering = standIn("linger", "echo $$ > " + pidFile + "; exec sleep 30");
    const std::string good = write("good.ppm", "P6\n3 2\n255\n" + PPM_PIXELS);
    {
        DecodeBatch batch({{good, lingering}, {good, realLimits()}, {write("wide.bmp", bmpHeader(20000, 2)), realLimits()}});
        const DecodeOutcome last = batch.take(2);
        EXPECT_EQ(last.reason, "20000x2: larger than the largest texture, 16384x16384");
        const DecodeOutcome middle = batch.take(1);
        EXPECT_TRUE(middle.loaded);
        EXPECT_EQ(middle.image.rgb.size(), PPM_PIXELS.size());
        // The shell makes the file before it writes the id into it.
        std::error_code unknown;
        for (int i = 0; i < 200 && (!fs::exists(pidFile) || fs::file_size(pidFile, unknown) == 0); ++i)
            usleep(10000);
    }
    std::ifstream file(pidFile);
    pid_t pid = 0;
    ASSERT_TRUE(file >> pid) << "the lingering helper never started";
    EXPECT_EQ(kill(pid, 0), -1) << "helper " << pid << " outlived its batch";
    EXPECT_EQ(errno, ESRCH);
}
// The fork server's children are not this process's own: one that hangs is still killed when its
// batch goes, long before its own alarm would end it.
TEST_F(DecodeClientTest, ServedDecodersDoNotOutliveTheirBatch)
{
    std::ifstream face(TESMOREL_TEXTURE_DIR "/uffizi_front.png", std::ios::binary);
    std::string png(41, '\0');
    ASSERT_TRUE(face.read(png.data(), 41).good());
    const std::string cut = write("cut.png", png);
    std::vector<pid_t> servers;
    {
        DecodeBatch batch({{cut, realLimits()}, {cut, realLimits()}});
        servers = childrenOf(getpid()); // the server, started by the first batch of this process
        ASSERT_EQ(servers.size(), 1u) << "no fork server, or more than one";
        for (int i = 0; i < 200 && childrenOf(servers[0]).size() < 2; ++i)
            usleep(10000);
        ASSERT_EQ(childrenOf(servers[0]).size(), 2u) << "the server did not start a child per decode";
    }
    std::vector<pid_t> left = childrenOf(servers[0]);
    for (int i = 0; i < 100 && !left.empty(); ++i) {
        usleep(10000);
        left = childrenOf(servers[0]);
    }
    EXPECT_TRUE(left.empty()) << left.size() << " hung decoders outlived their batch";
}
} // namespace

namespace {
// Makes the system give the next new process the id wanted, as a checkpoint restorer does; false
// where it cannot (not root, or another process took the id first).
pid_t processWithId(pid_t wanted)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        std::ofstream last("/proc/sys/kernel/ns_last_pid");
        if (!(last << wanted - 1).flush())
            return -1;
        last.close();
        const pid_t impostor = fork();
        if (impostor == 0) {
            pause();
            _exit(0);
        }
        if (impostor == wanted)
            return impostor;
        kill(impostor, SIGKILL);
        waitpid(impostor, nullptr, 0);
    }
    return -1;
}

// The fork server makes its children's sandbox once, before it forks: a child of the real helper,
// caught while the image library hangs on a cut PNG, has no new privileges and a system-call
// filter in force, as a helper that made its own sandbox has.
TEST_F(DecodeClientTest, ServedDecodersRunInTheirSandbox)
{
    std::ifstream face(TESMOREL_TEXTURE_DIR "/uffizi_front.png", std::ios::binary);
    std::string png(41, '\0');
    ASSERT_TRUE(face.read(png.data(), 41).good());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "the server's first child" : "a later child");
        DecodeBatch batch({{write("cut.png", png), realLimits()}});
        const pid_t decoder = batch.helperId(0);
        ASSERT_GT(decoder, 0);
        // The child reads its file, then enters the sandbox; it hangs in the decode after that.
        std::string noNewPrivileges, seccomp;
        for (int i = 0; i < 150 && seccomp != "2"; ++i) {
            usleep(10000);
            std::ifstream status("/proc/" + std::to_string(decoder) + "/status");
            std::string line;
            while (std::getline(status, line)) {
                const std::string value = line.substr(line.find(':') + 1);
                const std::string trimmed = value.substr(std::min(value.size(), value.find_first_not_of(" \t")));
                if (line.rfind("NoNewPrivs:", 0) == 0)
                    noNewPrivileges = trimmed;
                else if (line.rfind("Seccomp:", 0) == 0)
                    seccomp = trimmed;
            }
        }
        EXPECT_EQ(noNewPrivileges, "1");
        EXPECT_EQ(seccomp, "2") << "no system-call filter in the served decoder";
        EXPECT_EQ(batch.take(0).reason, "took longer than 2 s");
    }
}

// A served decoder that ended by itself, unseen by its batch, and whose process id went to a new
// process: the batch going ends nothing but its own, since it signals through the pidfd.
TEST_F(DecodeClientTest, AnEndedDecoderIsNeverTakenForANewProcessOfItsId)
{
    const std::string image = write("six.ppm", "P6\n3 2\n255\n" + PPM_PIXELS);
    pid_t impostor = -1;
    {
        DecodeBatch batch({{image, realLimits()}});
        const pid_t decoder = batch.helperId(0);
        ASSERT_GT(decoder, 0);
        for (int i = 0; i < 500 && kill(decoder, 0) == 0; ++i)
            usleep(10000);
        ASSERT_NE(kill(decoder, 0), 0) << "the decoder was not reaped by its server";
        impostor = processWithId(decoder);
        if (impostor < 0)
            GTEST_SKIP() << "process ids cannot be steered here";
    }
    usleep(100000);
    EXPECT_EQ(waitpid(impostor, nullptr, WNOHANG), 0) << "the new process of the ended decoder's id was killed";
    kill(impostor, SIGKILL);
    waitpid(impostor, nullptr, 0);
}
} // namespace
