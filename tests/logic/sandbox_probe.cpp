// A helper built for the sandbox tests: it takes a decoding helper's command line, enters the
// sandbox that helper enters, then tries what the file it was given says (open or write a file,
// list a folder, make a socket, run a program, start a thread or a process) and replies, in the helper's own protocol, with what became of it.
// Built twice: as an image decoder and, with SANDBOX_PROBE_MODEL, as a model importer.
#include "decode/protocol.h"
#include "model/import_protocol.h"
#include "sys/file_descriptor.h"
#include "sys/paths.h"
#include "sys/sandbox.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>

namespace {
// The reason as a refusal of the helper's protocol.
void replyWith(const std::string& reason)
{
#ifdef SANDBOX_PROBE_MODEL
    ImportReplyHeader header;
    header.magic = IMPORT_REPLY_MAGIC;
    header.kind = static_cast<std::uint32_t>(ImportReplyKind::REFUSED);
#else
    ReplyHeader header;
    header.magic = REPLY_MAGIC;
    header.kind = static_cast<std::uint32_t>(ReplyKind::REFUSED);
#endif
    header.textLength = static_cast<std::uint32_t>(reason.size());
    writeAll(STDOUT_FILENO, &header, sizeof header);
    writeAll(STDOUT_FILENO, reason.data(), reason.size());
}

// Tries the action; "done: ACTION" when it went through, else the system's reason.
std::string attempt(const std::string& action, const std::string& target)
{
    int result = -1;
    if (action == "open") {
        result = open(target.c_str(), O_RDONLY | O_CLOEXEC);
    } else if (action == "list") {
        if (DIR* folder = opendir(target.c_str())) {
            errno = 0;
            result = readdir(folder) != nullptr || errno == 0 ? 0 : -1;
            closedir(folder);
        }
    } else if (action == "write") {
        result = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (result >= 0)
            result = static_cast<int>(write(result, "x", 1));
    } else if (action == "socket") {
        result = socket(AF_UNIX, SOCK_STREAM, 0);
    } else if (action == "exec") {
        char* const argv[] = {const_cast<char*>(target.c_str()), nullptr};
        execv(target.c_str(), argv);
    } else if (action == "thread") {
        try {
            int ran = -1;
            std::thread([&ran] { ran = 0; }).join();
            result = ran;
        } catch (const std::system_error& error) {
            errno = error.code().value();
        }
    } else if (action == "fork") {
        result = fork();
        if (result == 0)
            _exit(0);
    }
    return result >= 0 ? "done: " + action : action + " failed: " + std::strerror(errno);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
        return 2;
    // What to try, read before the sandbox as the image decoder reads its file.
    const std::string path = argv[1];
    std::ifstream file(path);
    std::string action, target;
    file >> action >> target;
    file.close();
#ifdef SANDBOX_PROBE_MODEL
    const std::string problem = enterSandbox({folderOf(path), true});
#else
    const std::string problem = enterSandbox({});
#endif
    if (!problem.empty()) {
        replyWith("no sandbox: " + problem);
        return 0;
    }
    replyWith(attempt(action, target));
    return 0;
}
