// The decoding helpers' sandbox bites: a helper built for the test enters it and tries to open a
// file, write one, make a socket or run a program; each is stopped, and the client says so.
#include "decode/decode.h"
#include "model/model_data.h"
#include "sys/sandbox.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {
// A sanitizer's run-time needs the calls the sandbox would end the process for, and reads files:
// a sanitized build lets the calls fail instead, and opens files for reading anywhere.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif

constexpr const char* IMAGE_STOPPED = "the decoder was stopped by its sandbox (a forbidden system call)";
constexpr const char* MODEL_STOPPED = "the model library was stopped by its sandbox (a forbidden system call)";

class SandboxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/tesmorel-sandbox-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        root_ = name;
        fs::create_directories(root_ / "model");
        fs::create_directories(root_ / "elsewhere");
        std::ofstream(root_ / "model" / "beside.mtl") << "newmtl beside\n";
        std::ofstream(root_ / "elsewhere" / "secret.txt") << "not the model's\n";
    }
    void TearDown() override
    {
        setModelImporter("");
        fs::remove_all(root_);
    }

    // The file the probe reads its action from, in the model's folder.
    std::string order(const std::string& name, const std::string& action, const std::string& target = "-")
    {
        const fs::path path = root_ / "model" / name;
        std::ofstream(path) << action << " " << target << "\n";
        return path.string();
    }

    fs::path root_;
};

// Sockets, programs and files are all out of an image decoder's reach once it has its bytes.
TEST_F(SandboxTest, ImageDecoderOpensWritesConnectsAndRunsNothing)
{
    const std::string written = (root_ / "model" / "written.txt").string();
    const struct {
        const char* label;
        std::string action, target;
    } cases[] = {
        {"open a file", "open", (root_ / "model" / "beside.mtl").string()},
        {"write a file", "write", written},
        {"make a socket", "socket", "-"},
        {"run a program", "exec", "/bin/true"},
        {"start a thread", "thread", "-"},
        {"start a process", "fork", "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        DecodeLimits limits = defaultDecodeLimits(16384);
        limits.decoderPath = SANDBOX_PROBE_IMAGE;
        DecodeBatch batch({{order("order.ppm", c.action, c.target), limits}});
        const DecodeOutcome outcome = batch.take(0);
        EXPECT_FALSE(outcome.loaded);
        // A sanitized build reads files anywhere (its run-time must); nothing else goes through.
        if (SANITIZED && c.action == "open")
            EXPECT_EQ(outcome.reason, "done: open");
        else if (SANITIZED)
            EXPECT_EQ(outcome.reason.rfind(c.action + " failed: ", 0), 0u) << outcome.reason;
        else
            EXPECT_EQ(outcome.reason, IMAGE_STOPPED);
    }
    EXPECT_FALSE(fs::exists(written));
}

// A model importer reads its model's folder and nothing else, writes nothing, and has neither
// sockets, programs nor processes; threads of its own it may start.
TEST_F(SandboxTest, ModelImporterReadsItsFolderOnly)
{
    setModelImporter(SANDBOX_PROBE_MODEL);
    const std::string written = (root_ / "model" / "written.txt").string();
    const bool landlock = landlockVersion() > 0;
    const struct {
        const char* label;
        std::string action, target, reason;
    } cases[] = {
        {"read a file the model names", "open", (root_ / "model" / "beside.mtl").string(), "done: open"},
        {"list the model's folder", "list", (root_ / "model").string(), "done: list"},
        {"read a file elsewhere", "open", (root_ / "elsewhere" / "secret.txt").string(),
         landlock && !SANITIZED ? "open failed: Permission denied" : "done: open"},
        {"write beside the model", "write", written, "write failed: Operation not permitted"},
        {"make a socket", "socket", "-", SANITIZED ? "socket failed: Operation not permitted" : MODEL_STOPPED},
        {"run a program", "exec", "/bin/true", SANITIZED ? "exec failed: Operation not permitted" : MODEL_STOPPED},
        {"start a thread of its own", "thread", "-", "done: thread"},
        {"start a process", "fork", "-", SANITIZED ? "fork failed: Operation not permitted" : MODEL_STOPPED},
    };
    if (!landlock)
        std::cout << "This kernel has no Landlock: only the system-call filter is in force.\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ModelData model;
        std::string problem;
        EXPECT_FALSE(importModelApart(order("order.obj", c.action, c.target), 1ull << 32, model, problem));
        EXPECT_EQ(problem, c.reason);
    }
    EXPECT_FALSE(fs::exists(written));
}
// A sandbox made once and entered by several children, as the fork server does: each child is
// held by it (a forbidden call ends the child, an allowed one goes through), and the process that
// made it is not.
TEST(PreparedSandbox, EveryChildEntersItAndTheMakerStaysFree)
{
    PreparedSandbox sandbox({});
    ASSERT_EQ(sandbox.problem(), "");
    // A sanitized build reads files anywhere (its run-time must); nothing else goes through.
    const struct {
        const char* label;
        int (*attempt)();
        bool allowed;
    } cases[] = {
        {"write to a descriptor it holds", [] { return static_cast<int>(write(STDERR_FILENO, "", 0)); }, true},
        {"make a socket", [] { return socket(AF_UNIX, SOCK_STREAM, 0); }, false},
        {"open a file", [] { return open("/", O_RDONLY | O_DIRECTORY); }, SANITIZED},
        {"fork", [] { return static_cast<int>(fork()); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (!sandbox.enter().empty())
                _exit(3);
            _exit(c.attempt() >= 0 ? 0 : 4);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (c.allowed) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        } else if (SANITIZED) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 4) << "status " << status;
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS) << "status " << status;
        }
    }
    const FileDescriptor free(socket(AF_UNIX, SOCK_STREAM, 0));
    EXPECT_TRUE(free.valid()) << "the sandbox was entered by the process that made it";
}
} // namespace
