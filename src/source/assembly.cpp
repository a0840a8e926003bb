// The source of one shader stage assembled from the author's files and the program's own lines,
// with the origin of every line kept for the logs.
#include "source/assembly.h"

#include "source/lines.h"
#include "sys/regular_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <string_view>
#include <utility>

namespace {
// The bytes a UTF-8 editor may put before the first character; the GLSL compiler rejects them.
constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// A file's identity on its file system, so that two paths to one file count as one.
struct FileKey {
    dev_t device = 0;
    ino_t inode = 0;
    bool known = false;

    bool operator==(const FileKey& other) const
    {
        return known && other.known && device == other.device && inode == other.inode;
    }
};

// A file read for the assembly: its bytes, its text without the byte-order mark and its lines.
struct ReadFile {
    FileKey key;
    std::string bytes; // empty for the main file, whose bytes the caller holds
    std::string_view text;
    std::vector<SourceLine> lines;
    bool pragmaOnce = false;
    bool pasted = false;
};

// A file being pasted, and the line of the #include in it being followed.
struct OpenInclusion {
    int file;
    int includeLine; // 0 while none is
};

// What opening a candidate file gave: the file, nothing there (try the next folder), or a reason
// it cannot be used.
enum class OpenResult { Opened, Absent, Refused };

// The text after a leading byte-order mark.
std::string_view withoutMark(std::string_view bytes)
{
    if (bytes.starts_with(BYTE_ORDER_MARK))
        bytes.remove_prefix(BYTE_ORDER_MARK.size());
    return bytes;
}

// A path joined to a folder and written without "." and "a/.." steps, as the author reads it.
std::string joinedPath(const std::string& folder, const std::string& name)
{
    std::filesystem::path path = folder.empty() ? std::filesystem::path(name)
                                                : std::filesystem::path(folder) / name;
    return path.lexically_normal().generic_string();
}

// The folder of a file's path, empty for a file in the working directory.
std::string folderOf(const std::string& path)
{
    return std::filesystem::path(path).parent_path().generic_string();
}

class Assembler {
public:
    explicit Assembler(const AssemblyInput& input) : input_(input) {}

    AssembledSource assemble();

private:
    // The main file as it stands, each line its own origin.
    AssembledSource handOver(std::string_view main);
    // Adds lines of the program's own.
    void addOwnText(std::string_view text);
    // Adds one line of a file as it stands, over all its physical lines.
    void addFileLine(int file, const SourceLine& line);
    // Adds a blank line in place of a line of a file (a directive handled here).
    void addBlankLine(int file, const SourceLine& line);
    // Adds bytes to the text, with the origin of each line they hold; false once over the limit.
    bool append(std::string_view bytes, int file, int firstLine);
    // Pastes a file's lines from the given one on, following its includes.
    void paste(int file, std::size_t fromLine);
    // Follows one #include of the innermost open file.
    void include(int from, const SourceLine& line);
    // The index of the named file, reading it when it was not read yet; -1 after an error.
    int find(int from, const SourceLine& line);
    // Opens and reads one candidate path; Absent when nothing is there.
    OpenResult readCandidate(const std::string& path, int& file, std::string& reason);
    // Notes an error at a line of a file.
    void fail(int file, int line, const std::string& message);
    // Notes an error that ends the assembly (a limit reached).
    void stop(const std::string& message);

    const AssemblyInput& input_;
    AssembledSource result_;
    std::deque<ReadFile> files_; // parallel to result_.lineMap.files; a deque keeps them in place
    std::map<std::string, int> fileByPath_;
    std::vector<OpenInclusion> open_;
    int inclusions_ = 0;
    bool stopped_ = false;
};

AssembledSource Assembler::assemble()
{
    const std::string_view main = withoutMark(input_.bytes);
    result_.lineMap.files.push_back(input_.path);

    // The head: the leading blank and comment lines, #version and #extension lines, up to the
    // last such directive.
    std::vector<SourceLine> lines = readLines(main, true);
    std::size_t headEnd = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const SourceLine& line = lines[i];
        if (line.kind == LineKind::Version && result_.version.empty())
            result_.version = line.argument;
        if (line.kind == LineKind::Version || line.kind == LineKind::Extension)
            headEnd = i + 1;
    }

    // A file that includes nothing and gets nothing added is handed over as it stands, whatever
    // its size, as it was before there were includes. Without the word and without a backslash
    // (which could join a directive's name across lines) it holds no #include.
    const bool adds = !input_.prelude.empty() || !input_.epilogue.empty()
        || (result_.version.empty() && !input_.forcedVersion.empty());
    if (!adds && main.find("include") == std::string_view::npos && main.find('\\') == std::string_view::npos)
        return handOver(main);

    ReadFile mainFile;
    struct stat status {};
    if (stat(input_.path.c_str(), &status) == 0)
        mainFile.key = {status.st_dev, status.st_ino, true};
    mainFile.text = main;
    mainFile.lines = readLines(main, false);
    files_.push_back(std::move(mainFile));
    fileByPath_[input_.path] = 0;
    const std::vector<SourceLine>& allLines = files_[0].lines;
    if (!adds && std::none_of(allLines.begin(), allLines.end(),
                              [](const SourceLine& line) { return line.kind == LineKind::Include; }))
        return handOver(main);

    result_.text.reserve(main.size() + input_.prelude.size() + input_.epilogue.size() + 64);
    if (result_.version.empty() && !input_.forcedVersion.empty()) {
        result_.version = input_.forcedVersion;
        addOwnText("#version " + input_.forcedVersion + "\n");
    }
    for (std::size_t i = 0; i < headEnd; ++i)
        addFileLine(0, allLines[i]);
    addOwnText(input_.prelude);
    open_.push_back({0, 0});
    files_[0].pasted = true;
    paste(0, headEnd);
    open_.pop_back();
    addOwnText(input_.epilogue);

    result_.filesRead.push_back({input_.path, input_.bytes});
    for (std::size_t i = 1; i < files_.size(); ++i)
        result_.filesRead.push_back({result_.lineMap.files[i], std::move(files_[i].bytes)});
    result_.byteForByte = result_.ok() && result_.text == main;
    return std::move(result_);
}

AssembledSource Assembler::handOver(std::string_view main)
{
    result_.text = main;
    int line = 0;
    for (std::size_t at = 0; at < main.size();) {
        result_.lineMap.lines.push_back({0, ++line});
        const std::size_t newline = main.find('\n', at);
        at = newline == std::string_view::npos ? main.size() : newline + 1;
    }
    result_.filesRead.push_back({input_.path, input_.bytes});
    result_.byteForByte = true;
    return std::move(result_);
}

void Assembler::addOwnText(std::string_view text)
{
    if (!text.empty())
        append(text, LineOrigin::ADDED_BY_PROGRAM, 0);
}

void Assembler::addFileLine(int file, const SourceLine& line)
{
    append(files_[static_cast<std::size_t>(file)].text.substr(line.begin, line.end - line.begin), file,
           line.number);
}

void Assembler::addBlankLine(int file, const SourceLine& line)
{
    for (int i = 0; i < line.physicalLines; ++i)
        append("\n", file, line.number + i);
}

bool Assembler::append(std::string_view bytes, int file, int firstLine)
{
    if (stopped_)
        return false;
    // Whatever comes after a file's last line starts on a line of its own.
    std::string& text = result_.text;
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    if (text.size() + bytes.size() > MAX_ASSEMBLED_BYTES) {
        stop("the assembled source would be larger than " + std::to_string(MAX_ASSEMBLED_BYTES >> 20)
             + " MiB, the most it may have");
        return false;
    }
    text.append(bytes);
    int line = firstLine;
    for (std::size_t at = 0; at < bytes.size();) {
        result_.lineMap.lines.push_back({file, file == LineOrigin::ADDED_BY_PROGRAM ? 0 : line++});
        const std::size_t newline = bytes.find('\n', at);
        at = newline == std::string_view::npos ? bytes.size() : newline + 1;
    }
    return true;
}

void Assembler::paste(int file, std::size_t fromLine)
{
    const std::size_t index = static_cast<std::size_t>(file);
    for (std::size_t i = fromLine; i < files_[index].lines.size() && !stopped_; ++i) {
        // The lines are copied, since an include may read more files and move the vector.
        const SourceLine line = files_[index].lines[i];
        switch (line.kind) {
        case LineKind::Include:
            open_.back().includeLine = line.number;
            include(file, line);
            open_.back().includeLine = 0;
            break;
        case LineKind::Version:
            if (file != 0) {
                fail(file, line.number, "#version in an included file: only the stage's own file may have one");
                addBlankLine(file, line);
                break;
            }
            addFileLine(file, line);
            break;
        default:
            addFileLine(file, line);
        }
    }
}

void Assembler::include(int from, const SourceLine& line)
{
    if (!line.problem.empty()) {
        fail(from, line.number, line.problem);
        return;
    }
    if (++inclusions_ > MAX_INCLUSIONS) {
        stop("more than " + std::to_string(MAX_INCLUSIONS) + " inclusions, the most one source may have");
        return;
    }
    if (static_cast<int>(open_.size()) > MAX_INCLUDE_DEPTH) {
        stop("#include nested more than " + std::to_string(MAX_INCLUDE_DEPTH) + " deep");
        return;
    }
    const int file = find(from, line);
    if (file < 0)
        return;
    ReadFile& read = files_[static_cast<std::size_t>(file)];
    if (read.pragmaOnce && read.pasted)
        return;

    // A file already open further out makes a cycle, reported at the #include where it began.
    for (std::size_t i = 0; i < open_.size(); ++i) {
        const OpenInclusion& outer = open_[i];
        if (outer.file != file && !(files_[static_cast<std::size_t>(outer.file)].key == read.key))
            continue;
        std::string chain;
        for (std::size_t j = i; j < open_.size(); ++j)
            chain += result_.lineMap.files[static_cast<std::size_t>(open_[j].file)] + " -> ";
        chain += result_.lineMap.files[static_cast<std::size_t>(file)];
        fail(outer.file, outer.includeLine, "#include cycle: " + chain);
        return;
    }

    read.pasted = true;
    open_.push_back({file, 0});
    paste(file, 0);
    open_.pop_back();
}

int Assembler::find(int from, const SourceLine& line)
{
    // "NAME" is looked for beside the including file first; both forms then in the folders given.
    std::vector<std::string> candidates;
    if (std::filesystem::path(line.argument).is_absolute()) {
        candidates.push_back(joinedPath("", line.argument));
    } else {
        if (!line.angled)
            candidates.push_back(joinedPath(folderOf(result_.lineMap.files[static_cast<std::size_t>(from)]), line.argument));
        for (const std::string& folder : input_.includeDirs)
            candidates.push_back(joinedPath(folder, line.argument));
    }
    for (const std::string& candidate : candidates) {
        int file = -1;
        std::string reason;
        switch (readCandidate(candidate, file, reason)) {
        case OpenResult::Opened:
            return file;
        case OpenResult::Refused:
            if (!stopped_)
                fail(from, line.number, "cannot open included file \"" + line.argument + "\" (" + reason + ")");
            return -1;
        case OpenResult::Absent:
            if (std::find(result_.filesSought.begin(), result_.filesSought.end(), candidate) == result_.filesSought.end())
                result_.filesSought.push_back(candidate);
            break;
        }
    }
    fail(from, line.number, "cannot open included file \"" + line.argument + "\" (" + std::strerror(ENOENT)
         + (candidates.empty() ? std::string("; no -I folder was given") : std::string()) + ")");
    return -1;
}

OpenResult Assembler::readCandidate(const std::string& path, int& file, std::string& reason)
{
    if (const auto known = fileByPath_.find(path); known != fileByPath_.end()) {
        file = known->second;
        return OpenResult::Opened;
    }
    const OpenedFile opened = openRegularFile(path);
    if (opened.status == FileStatus::Failed && (opened.error == ENOENT || opened.error == ENOTDIR))
        return OpenResult::Absent;
    // A folder is refused with the system's reason, any other file that is not a regular one
    // (a FIFO, a device such as /dev/zero that would never end) as such.
    if (opened.status != FileStatus::Done) {
        reason = opened.error != 0 ? std::strerror(opened.error) : "not a regular file";
        return OpenResult::Refused;
    }
    const FileKey key{opened.details.st_dev, opened.details.st_ino, true};
    for (std::size_t i = 0; i < files_.size(); ++i) {
        if (files_[i].key == key) {
            file = static_cast<int>(i);
            fileByPath_[path] = file;
            return OpenResult::Opened;
        }
    }

    // Nothing is read beyond what the assembled source could still hold.
    const std::size_t room = MAX_ASSEMBLED_BYTES - std::min(MAX_ASSEMBLED_BYTES, result_.text.size());
    FileBytes read = readOpenedFile(opened, room);
    if (read.status == FileStatus::TooLarge) {
        reason = "larger than the " + std::to_string(MAX_ASSEMBLED_BYTES >> 20) + " MiB an assembled source may have";
        return OpenResult::Refused;
    }
    if (read.status != FileStatus::Done) {
        reason = std::strerror(read.error);
        return OpenResult::Refused;
    }
    std::string bytes = std::move(read.bytes);

    file = static_cast<int>(files_.size());
    result_.lineMap.files.push_back(path);
    fileByPath_[path] = file;
    ReadFile& added = files_.emplace_back();
    added.key = key;
    added.bytes = std::move(bytes);
    added.text = withoutMark(added.bytes);
    added.lines = readLines(added.text, false);
    for (const SourceLine& line : added.lines) {
        if (line.kind == LineKind::PragmaOnce)
            added.pragmaOnce = true;
    }
    return OpenResult::Opened;
}

void Assembler::fail(int file, int line, const std::string& message)
{
    Diagnostic error;
    error.file = result_.lineMap.files[static_cast<std::size_t>(file)];
    error.line = line;
    error.message = message;
    result_.errors.push_back(std::move(error));
}

void Assembler::stop(const std::string& message)
{
    if (stopped_)
        return;
    // The error stands at the innermost #include being followed.
    OpenInclusion where{0, 0};
    for (const OpenInclusion& inclusion : open_) {
        if (inclusion.includeLine > 0)
            where = inclusion;
    }
    fail(where.file, where.includeLine, message);
    stopped_ = true;
}
} // namespace

// Assembles one stage from its file, the files it includes and the program's own lines.
AssembledSource assembleSource(const AssemblyInput& input)
{
    return Assembler(input).assemble();
}
