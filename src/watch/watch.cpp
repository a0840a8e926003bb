// Rebuild on save: change events and metadata of the pair's files and the files they include, fed
// to the save rules from the idle handler; a complete change whose bytes differ from the last
// build's is built.
#include "watch/watch.h"

#include "app/app_state.h"
#include "app/console.h"
#include "resources/shader_program.h"
#include "shader_build/source_file.h"
#include "watch/file_changes.h"
#include "watch/save_rules.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {
// The pair's files by index, as the rules count them; the included files follow.
constexpr std::size_t VERTEX_FILE = 0;
constexpr std::size_t FRAGMENT_FILE = 1;

// The longest the idle handler waits for a save's settle time to pass, rather than drawing a frame
// first: a frame takes longer than the settle time.
constexpr double LONGEST_SETTLE_WAIT = 30.0;

// The poll interval, as the problem lines say it.
const int POLL_MS = static_cast<int>(WatchTiming{}.pollInterval);

// A folder watched for the pair's names.
struct WatchedFolder {
    std::string folder;
    int watch = -1;
};

// The watch's own record: the events, the rules, the files and the problems already said.
struct Watcher {
    bool started = false;
    FolderEvents events;
    SaveRules rules;
    std::vector<std::string> paths;
    std::vector<WatchedFolder> folders;
    std::vector<std::string> fileProblem; // the line last printed for each file
    std::string folderProblem;                          // the line last printed about the folders
};

Watcher& watcher()
{
    static Watcher instance;
    return instance;
}

// Milliseconds on a clock that only goes forward.
double nowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Prints a problem line once, until the problem changes or goes.
void sayOnce(std::string& said, const std::string& line)
{
    if (line != said && !line.empty())
        printLine(line);
    said = line;
}

// Watches the folders of the pair's files, each once, and drops the watches of folders no longer
// wanted; a folder that is missing now is tried again at the next snapshot.
void watchFolders(Watcher& w, double now)
{
    std::vector<std::string> wanted;
    for (const std::string& path : w.paths) {
        const std::string folder = folderOf(path);
        if (std::find(wanted.begin(), wanted.end(), folder) == wanted.end())
            wanted.push_back(folder);
    }
    std::vector<WatchedFolder> kept;
    for (const WatchedFolder& entry : w.folders) {
        if (entry.watch >= 0 && std::find(wanted.begin(), wanted.end(), entry.folder) != wanted.end())
            kept.push_back(entry);
        else
            w.events.unwatch(entry.watch);
    }
    w.folders = kept;

    std::string problem;
    for (const std::string& folder : wanted) {
        const bool watched = std::any_of(w.folders.begin(), w.folders.end(),
                                         [&](const WatchedFolder& entry) { return entry.folder == folder; });
        if (watched || !w.events.usable())
            continue;
        int error = 0;
        const int watch = w.events.watchFolder(folder, error);
        if (watch >= 0) {
            w.folders.push_back({folder, watch});
            // A new watch has not seen what happened before it: look at the files once.
            w.rules.eventsLost(now);
        } else if (error != ENOENT) {
            problem = "Watch: no change events from " + folder + " (" + std::strerror(error)
                      + "); checking its files every " + std::to_string(POLL_MS) + " ms";
        }
    }
    sayOnce(w.folderProblem, problem);
}

// The files to watch: the pair's as its paths resolve now, then every other file the last build
// read, then the places where its #include directives found no file, so that the save that makes
// one there is built.
std::vector<std::string> filesToWatch()
{
    std::vector<std::string> paths;
    const auto add = [&](const std::string& path) {
        if (std::find(paths.begin(), paths.end(), path) == paths.end())
            paths.push_back(path);
    };
    for (const std::string& path : watchedShaderFiles())
        add(path);
    for (const FileRead& file : app.lastBuild.filesRead)
        add(file.path);
    for (const std::string& path : app.lastBuild.filesSought)
        add(path);
    return paths;
}

// A snapshot of every watched file; says what is wrong with a file that is there but cannot be used.
PairStamps snapshotFiles(Watcher& w)
{
    PairStamps stamps(w.paths.size());
    for (std::size_t i = 0; i < w.paths.size(); ++i) {
        stamps[i] = takeStamp(w.paths[i]);
        std::string problem;
        if (stamps[i].kind == FileStamp::NotRegular)
            problem = "Watch: " + w.paths[i] + " is not a regular file; waiting for one";
        else if (stamps[i].kind == FileStamp::Unreadable)
            problem = "Watch: cannot look at " + w.paths[i] + " (" + std::strerror(stamps[i].error) + ")";
        sayOnce(w.fileProblem[i], problem);
    }
    return stamps;
}

// The files as they resolve now, and a snapshot of them. When the set of files is not the one the
// rules hold (a build added or dropped an include, or the pair is another), the rules start again
// from this snapshot and the files are looked at once.
PairStamps takeStamps(Watcher& w, double now)
{
    std::vector<std::string> paths = filesToWatch();
    const bool newSet = paths != w.paths;
    w.paths = std::move(paths);
    w.fileProblem.resize(w.paths.size());
    watchFolders(w, now);
    PairStamps stamps = snapshotFiles(w);
    if (newSet && w.started) {
        w.rules.start(stamps, now);
        w.rules.eventsLost(now);
    }
    return stamps;
}

// Hands the queued events to the rules; true when any concerned the pair or the watches.
bool takeEvents(Watcher& w, double now)
{
    bool any = false;
    for (const FolderEvent& event : w.events.take()) {
        if (!event.what) {
            // The queue overflowed, or a folder's watch went with its folder: the watch is made
            // again at the snapshot that follows, and the files are looked at.
            bool ours = event.watch < 0;
            for (WatchedFolder& entry : w.folders) {
                if (event.watch >= 0 && entry.watch == event.watch) {
                    w.events.unwatch(entry.watch);
                    entry.watch = -1;
                    ours = true;
                }
            }
            if (ours) {
                w.rules.eventsLost(now);
                any = true;
            }
            continue;
        }
        for (std::size_t i = 0; i < w.paths.size(); ++i) {
            const bool sameFolder = std::any_of(w.folders.begin(), w.folders.end(), [&](const WatchedFolder& entry) {
                return entry.watch == event.watch && entry.folder == folderOf(w.paths[i]);
            });
            if (sameFolder && event.name == nameOf(w.paths[i])) {
                w.rules.event(static_cast<int>(i), *event.what, now);
                any = true;
            }
        }
    }
    return any;
}

// The bytes the last build read from a file; nothing when it did not read it whole.
std::optional<std::string> lastBuildBytes(const std::string& path)
{
    for (const FileRead& file : app.lastBuild.filesRead) {
        if (file.path == path)
            return file.bytes;
    }
    return std::nullopt;
}

// The pair's files read now when any watched file holds other bytes than the last build read from
// it, so that the build takes these very bytes; nothing when all are unchanged. A file of the pair
// that cannot be read is said once and counts as unchanged, so nothing is built from it; an
// included file that cannot be read is a change (the build says why it cannot be read).
std::optional<PairSources> changedSources(Watcher& w)
{
    std::array<std::string, PAIR_FILES> pairBytes;
    bool changed = false;
    bool vertexMissing = false;
    for (std::size_t i = 0; i < w.paths.size(); ++i) {
        SourceRead read = readSourceFile(w.paths[i]);
        // With --screen a vertex file that is not there is no problem: the build has its own.
        if (!read.bytes && i == VERTEX_FILE && app.screen) {
            changed = changed || lastBuildBytes(w.paths[i]).has_value();
            vertexMissing = true;
            continue;
        }
        if (!read.bytes && i < PAIR_FILES) {
            sayOnce(w.fileProblem[i], "Watch: cannot read " + w.paths[i] + " (" + read.why + ")");
            return std::nullopt;
        }
        changed = changed || read.bytes != lastBuildBytes(w.paths[i]);
        if (i < PAIR_FILES)
            pairBytes[i] = std::move(*read.bytes);
    }
    if (!changed)
        return std::nullopt;
    PairSources sources{std::move(pairBytes[FRAGMENT_FILE]), std::move(pairBytes[VERTEX_FILE])};
    if (vertexMissing)
        sources.vertex.reset();
    return sources;
}

// The watch begins once the first build has been made: its bytes are the ones compared.
void startWatching(Watcher& w, double now)
{
    // heldForWriting's leases would end the process by SIGIO when a writer breaks one.
    std::signal(SIGIO, SIG_IGN);
    if (!w.events.usable())
        sayOnce(w.folderProblem, "Watch: no change events (" + w.events.why() + "); checking the files every "
                                     + std::to_string(POLL_MS) + " ms");
    if (app.screen)
        w.rules.mayBeMissing(static_cast<int>(VERTEX_FILE));
    w.rules.start(takeStamps(w, now), now);
    // A save between the first build and now is found by one look at the bytes.
    w.rules.eventsLost(now);
    w.started = true;
}
} // namespace

// Looks for complete saves of the pair since the last call and rebuilds it when its bytes changed.
void pollWatch()
{
    if (!app.options->watch || !app.graphicsStarted)
        return;
    Watcher& w = watcher();
    double now = nowMs();
    if (!w.started)
        startWatching(w, now);

    // Events first, then the metadata they point at, or the metadata at the poll interval.
    const bool evented = takeEvents(w, now);
    if (evented || w.rules.snapshotDue(now))
        w.rules.snapshot(takeStamps(w, now), now);
    // A save reported by events is built once it settles; a short wait here saves a frame's time.
    const double waitEnd = now + LONGEST_SETTLE_WAIT;
    for (double left = w.rules.settleLeft(now); left > 0.0 && now + left <= waitEnd; left = w.rules.settleLeft(now)) {
        w.events.waitFor(left);
        now = nowMs();
        if (takeEvents(w, now))
            w.rules.snapshot(takeStamps(w, now), now);
    }

    if (!w.rules.dueForCheck(now))
        return;
    // The bytes are built only when nothing moved since the save was seen: a save begun meanwhile
    // (its truncation, its first write) is left for its own close. The settle time after the read
    // gives a change's event time to come.
    w.rules.readStarting();
    const std::optional<PairSources> changed = changedSources(w);
    // A writer that still has a file open after the read (it may be truncating it, and its event
    // may come late on a busy machine) makes the read unusable, unless it has been silent beyond
    // the patience given to writers; one that opened and closed it
    // during the read shows by its close event, queued before its hold ends.
    bool writerHolds = false;
    for (const std::string& path : w.paths)
        writerHolds = writerHolds || heldForWriting(path);
    w.events.waitFor(WatchTiming{}.eventSettle);
    now = nowMs();
    takeEvents(w, now);
    const PairStamps after = takeStamps(w, now);
    w.rules.snapshot(after, now);
    if ((writerHolds && w.rules.writerMayBeAtWork(now)) || !w.rules.readStable(after))
        return;
    w.rules.checked();
    if (changed)
        buildShaderProgramFrom(*changed);
}
