// The client side of the model import helper: the path checked, the helper started and watched
// through its pidfd, its reply taken in and checked, and a crash, a hang or a limit turned into a
// reason.
#include "decode/decode.h"
#include "decode/protocol.h"
#include "model/import_protocol.h"
#include "model/model_data.h"
#include "sys/child_process.h"
#include "sys/file_descriptor.h"
#include "sys/paths.h"
#include "sys/regular_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {
using Clock = std::chrono::steady_clock;

// The helper's file name, beside the running program once installed.
constexpr const char* IMPORTER_NAME = "tesmorel-import";
// The time one import may take unless --decode-limit says otherwise.
constexpr double IMPORT_SECONDS = 20.0;
// The address space the helper starts from, whatever the file: the library and its scene's
// bookkeeping. The files it reads add MEMORY_PER_FILE_BYTE times their size.
constexpr std::uint64_t BASE_ADDRESS_SPACE = std::uint64_t{1} << 30;
constexpr std::uint64_t MEMORY_PER_FILE_BYTE = 64;
// The most entries of the model's folder counted for the files it may name.
constexpr int MOST_FOLDER_ENTRIES = 4096;
constexpr int PIPE_BYTES = 1 << 20;

std::mutex importerLock;
std::string importerOverride;

// The helper to run: the one set in its place, else the project's own, found once.
std::string importerPath()
{
    static const std::string project = helperProgram(IMPORTER_NAME, TESMOREL_IMPORTER_BUILD_PATH);
    const std::lock_guard<std::mutex> hold(importerLock);
    return importerOverride.empty() ? project : importerOverride;
}

// The address space the helper may take for the model: BASE_ADDRESS_SPACE, and MEMORY_PER_FILE_BYTE
// for every byte of the file and of the regular files beside it that it may name, within the
// budget. A file of a few bytes cannot take gigabytes.
std::uint64_t helperAddressSpace(const std::string& path, std::uint64_t budget)
{
    std::uint64_t bytes = 0;
    struct stat status {};
    if (stat(path.c_str(), &status) == 0)
        bytes += static_cast<std::uint64_t>(status.st_size);
    const std::string folder = folderOf(path);
    if (DIR* listing = opendir(folder.c_str())) {
        int entries = 0;
        for (dirent* entry = readdir(listing); entry != nullptr && entries < MOST_FOLDER_ENTRIES;
             entry = readdir(listing), ++entries) {
            const std::string beside = folder + "/" + entry->d_name;
            if (entry->d_name != nameOf(path) && stat(beside.c_str(), &status) == 0 && S_ISREG(status.st_mode))
                bytes += static_cast<std::uint64_t>(status.st_size);
        }
        closedir(listing);
    }
    const std::uint64_t wanted = BASE_ADDRESS_SPACE + std::min(bytes, budget) * MEMORY_PER_FILE_BYTE;
    return std::max(std::min(wanted, budget), BASE_ADDRESS_SPACE);
}

// One span of the reply still to come, and where it goes.
struct Span {
    unsigned char* into;
    std::size_t size;
};

// The reply as it comes in: the header, then the spans it announces.
class ReplyReader {
public:
    ReplyReader(std::uint64_t budget, ModelData& model, std::string& reason)
        : budget_(budget), model_(model), reason_(reason)
    {
        spans_.push_back({reinterpret_cast<unsigned char*>(&header_), sizeof header_});
    }

    // Takes in what the pipe holds; false once the pipe has ended or the reply is refused.
    bool readFrom(int fd)
    {
        for (;;) {
            if (next_ == spans_.size())
                return false;
            Span& span = spans_[next_];
            const ssize_t count = read(fd, span.into + done_, span.size - done_);
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0 && errno == EAGAIN)
                return true;
            if (count <= 0)
                return false;
            done_ += static_cast<std::size_t>(count);
            if (done_ < span.size)
                continue;
            done_ = 0;
            ++next_;
            if (next_ == 1 && !sizeBody())
                return false;
        }
    }

    bool whole() const { return next_ == spans_.size() && spans_.size() > 1; }
    bool refused() const { return header_.kind == static_cast<std::uint32_t>(ImportReplyKind::REFUSED); }
    const std::string& text() const { return text_; }
    bool broken() const { return broken_; }

    // The meshes as ModelData holds them, checked against the arrays: every index in its mesh's
    // vertices, every mesh within the arrays. False when the helper's arrays do not fit together.
    bool finishModel()
    {
        model_.meshes.clear();
        for (const ImportReplyMesh& mesh : meshes_) {
            if (mesh.firstIndex > model_.indices.size() || mesh.indexCount > model_.indices.size() - mesh.firstIndex
                || mesh.indexCount % 3 != 0 || mesh.firstVertex > mesh.lastVertex
                || mesh.lastVertex >= model_.vertexCount())
                return false;
            for (std::size_t i = mesh.firstIndex; i < mesh.firstIndex + mesh.indexCount; ++i)
                if (model_.indices[i] < mesh.firstVertex || model_.indices[i] > mesh.lastVertex)
                    return false;
            model_.meshes.push_back({mesh.firstIndex, mesh.indexCount, mesh.firstVertex, mesh.lastVertex});
        }
        return true;
    }

private:
    // Checks the header and lays out the spans that follow it; false (broken) when the header
    // is not one the helper writes, or announces more than the budget holds.
    bool sizeBody()
    {
        if (header_.magic != IMPORT_REPLY_MAGIC) {
            broken_ = true;
            return false;
        }
        if (refused()) {
            text_.resize(std::min(header_.textLength, MAX_IMPORT_REASON));
            spans_.push_back({reinterpret_cast<unsigned char*>(text_.data()), text_.size()});
            return true;
        }
        if (header_.kind != static_cast<std::uint32_t>(ImportReplyKind::LOADED) || header_.indexCount % 3 != 0
            || header_.meshCount > header_.indexCount / 3) {
            broken_ = true;
            return false;
        }
        // The helper checked the size too; a reply is not trusted with the caller's memory.
        reason_ = sizeProblem({header_.vertexCount, header_.indexCount / 3}, budget_);
        if (!reason_.empty())
            return false;
        const std::size_t vertices = header_.vertexCount, indices = header_.indexCount;
        model_.positions.resize(vertices * 3);
        model_.normals.resize(vertices * 3);
        model_.texCoords.resize(vertices * 2);
        model_.indices.resize(indices);
        meshes_.resize(header_.meshCount);
        const auto add = [this](auto& values) {
            if (!values.empty())
                spans_.push_back({reinterpret_cast<unsigned char*>(values.data()), values.size() * sizeof values[0]});
        };
        add(model_.positions);
        add(model_.normals);
        add(model_.texCoords);
        add(model_.indices);
        add(meshes_);
        return true;
    }

    std::uint64_t budget_;
    ModelData& model_;
    std::string& reason_;
    ImportReplyHeader header_;
    std::vector<ImportReplyMesh> meshes_;
    std::string text_;
    std::vector<Span> spans_;
    std::size_t next_ = 0;
    std::size_t done_ = 0;
    bool broken_ = false;
};

// Why a helper that ended without a whole reply ended, from its wait status.
std::string endedProblem(int status, double seconds)
{
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        if (signal == SIGALRM)
            return "took longer than " + secondsText(seconds) + " s";
        if (signal == SIGSYS)
            return "the model library was stopped by its sandbox (a forbidden system call)";
        return "the model library crashed (signal " + std::to_string(signal) + ")";
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        return "the model reader failed (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
    return "the model reader ended without a reply";
}
} // namespace

void setModelImporter(const std::string& helperPath)
{
    const std::lock_guard<std::mutex> hold(importerLock);
    importerOverride = helperPath;
}

bool importModelApart(const std::string& path, std::uint64_t memoryBudget, ModelData& model, std::string& problem)
{
    model = ModelData{};
    problem = regularFileProblem(path);
    if (!problem.empty())
        return false;

    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        problem = std::string("the model reader could not start: ") + std::strerror(errno);
        return false;
    }
    FileDescriptor output(ends[0]);
    FileDescriptor writeEnd(ends[1]);
    fcntl(writeEnd.get(), F_SETPIPE_SZ, PIPE_BYTES);
    fcntl(output.get(), F_SETFL, fcntl(output.get(), F_GETFL) | O_NONBLOCK);

    const double seconds = decodeSeconds(IMPORT_SECONDS);
    ChildProcess helper;
    {
        SpawnSetup setup;
        posix_spawn_file_actions_adddup2(&setup.actions, writeEnd.get(), STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        std::vector<char*> environment = environmentWithoutDisplay();
        const int error = helper.spawn({importerPath(), path, std::to_string(memoryBudget),
                                        std::to_string(helperAddressSpace(path, memoryBudget)), secondsText(seconds)},
                                       setup, environment.data());
        writeEnd.reset();
        if (error != 0) {
            problem = std::string("the model reader could not start: ") + std::strerror(error);
            return false;
        }
    }

    // The reply is taken in as it comes until the pipe ends, the helper ends, or time is up.
    const Clock::time_point deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    ReplyReader reader(memoryBudget, model, problem);
    bool reading = true;
    while (reading) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline) {
            model = ModelData{};
            problem = "took longer than " + secondsText(seconds) + " s";
            return false; // the helper is killed and reaped as it goes
        }
        pollfd watched = {output.get(), POLLIN, 0};
        const int timeout = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count());
        if (poll(&watched, 1, timeout) > 0)
            reading = reader.readFrom(output.get());
    }
    output.reset();

    if (!problem.empty()) { // the reply announced more than the budget holds
        model = ModelData{};
        return false;
    }
    if (reader.whole() && reader.refused()) {
        problem = reader.text();
        return false;
    }
    if (reader.whole() && !reader.broken()) {
        if (reader.finishModel()) {
            // The helper has sent everything; its end, in which the system takes back the memory
            // the import used (tens of milliseconds for a large model), goes on while the caller
            // uploads the model.
            reapInBackground(std::move(helper));
            return true;
        }
        model = ModelData{};
        problem = "the model reader sent arrays that do not fit together";
        return false;
    }
    // No whole reply: how the helper ended says why. It has closed its output, so it is ending.
    model = ModelData{};
    pollfd ended = {helper.pidfd(), POLLIN, 0};
    const int waitMilliseconds = static_cast<int>(
        std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count()));
    if (helper.pidfd() >= 0 && poll(&ended, 1, waitMilliseconds) == 0) {
        problem = "took longer than " + secondsText(seconds) + " s";
        return false;
    }
    problem = reader.broken() ? "the model reader sent a reply it does not write" : endedProblem(helper.wait(), seconds);
    return false;
}
