// The small system services: descriptor ownership, whole writes through a pipe, paths taken apart,
// and child processes that are killed and reaped with their owner.
#include "sys/child_process.h"
#include "sys/file_descriptor.h"
#include "sys/paths.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <utility>

namespace {
bool isOpen(int fd)
{
    // fcntl with F_GETFD has no side effects and returns -1 for a descriptor that is not open, so
    // it tells whether the ends were closed.
    return fcntl(fd, F_GETFD) != -1;
}

TEST(FileDescriptorTest, ClosesOnceWithItsLastOwner)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // Only the read end is owned by a FileDescriptor here, so the write end is closed at once.
    close(ends[1]);
    FileDescriptor moved;
    {
        FileDescriptor first(ends[0]);
        // The move leaves first invalid, so its destructor at the end of the block must not close
        // ends[0], which the next check confirms.
        moved = std::move(first);
        EXPECT_FALSE(first.valid());
    }
    EXPECT_TRUE(isOpen(ends[0]));
    moved.reset();
    EXPECT_FALSE(isOpen(ends[0]));
}

TEST(FileDescriptorTest, WriteAllDeliversMoreThanThePipeHolds)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const FileDescriptor reader(ends[0]);
    FileDescriptor writer(ends[1]);
    const std::string sent(1 << 20, 'x'); // larger than a pipe's default capacity: short writes
    std::string received;
    // The reader runs at the same time as the writer; without it, writeAll would block once the
    // pipe filled.
    std::thread drain([&] {
        char block[4096];
        ssize_t got = 0;
        while ((got = read(reader.get(), block, sizeof block)) > 0)
            received.append(block, static_cast<std::size_t>(got));
    });
    EXPECT_TRUE(writeAll(writer.get(), sent.data(), sent.size()));
    // Closing the only write end makes read return 0, which ends the drain loop before join.
    EXPECT_TRUE(writer.close());
    drain.join();
    EXPECT_EQ(received, sent);
}

TEST(FileDescriptorTest, WriteAllFailsOnceTheReaderHasGone)
{
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    close(ends[0]);
    const FileDescriptor writer(ends[1]);
    // With SIGPIPE ignored, a write with no reader fails with EPIPE instead of ending the test
    // process.
    signal(SIGPIPE, SIG_IGN);
    EXPECT_FALSE(writeAll(writer.get(), "abc", 3));
    EXPECT_EQ(errno, EPIPE);
}

TEST(PathsTest, FolderAndNameOfAPath)
{
    const struct {
        const char* path;
        const char* folder;
        const char* name;
    } cases[] = {
        {"shader.fs", ".", "shader.fs"},
        {"/shader.fs", "/", "shader.fs"},
        {"a/b/shader.fs", "a/b", "shader.fs"},
        {"/a/", "/a", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(folderOf(c.path), c.folder) << c.path;
        EXPECT_EQ(nameOf(c.path), c.name) << c.path;
    }
}

TEST(PathsTest, ExecutablePathIsThisTest)
{
    // This passes only while the test binary is named sys_test.
    EXPECT_EQ(nameOf(executablePath()), "sys_test");
}

TEST(ChildProcessTest, OwnerGoingKillsAndReapsTheChild)
{
    pid_t pid = -1;
    {
        ChildProcess child;
        const SpawnSetup setup;
        ASSERT_EQ(child.spawn({"sleep", "60"}, setup, nullptr, true), 0);
        // The pid is kept because the ChildProcess is destroyed at the end of the block.
        pid = child.pid();
        EXPECT_GE(child.pidfd(), 0);
    }
    // Reaped: no zombie is left for this process to wait for.
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(ChildProcessTest, WaitGivesTheExitStatusAndAFailedStartItsError)
{
    ChildProcess child;
    const SpawnSetup setup;
    ASSERT_EQ(child.spawn({"sh", "-c", "exit 7"}, setup, nullptr, true), 0);
    // The status is decoded with the wait macros, so for sh exiting 7 WEXITSTATUS gives 7.
    const int status = child.wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
    EXPECT_FALSE(child.running());
    // The same object is reused after wait; a failed start returns the errno value rather than 0.
    EXPECT_EQ(child.spawn({"/nonexistent/program"}, setup), ENOENT);
    EXPECT_FALSE(child.running());
}
} // namespace
