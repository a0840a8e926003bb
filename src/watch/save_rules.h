// When a save of the pair is complete and worth a look at its bytes: decisions over a stream of
// change events and metadata snapshots, free of the file system, GL and GLUT.
#pragma once

#include <cstdint>
#include <vector>

// The waits the rules use, in milliseconds.
struct WatchTiming {
    double eventSettle = 10.0;   // after the last change event, for a save of both files to finish
    double quietPeriod = 200.0;  // metadata unchanged this long before a change seen only by polling counts
    double writerPatience = 3000.0;  // a file left open for writing this long without events counts as closed
    double pollInterval = 100.0;     // between two metadata snapshots
};

// What the folder's change events say happened to one file of the pair, by its name.
enum class FileEvent {
    Written,  // its bytes were changed (a write or a truncation) by a writer that may still hold it
    Closed,   // a writer closed it
    Created,  // a new file took the name; its writer may still be writing
    MovedIn,  // a complete file was renamed onto the name
    Gone,     // deleted, or renamed away
    Touched,  // its metadata changed
};

// A file's metadata as a snapshot saw it.
struct FileStamp {
    enum Kind { Missing, Regular, NotRegular, Unreadable };
    Kind kind = Missing;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;  // status change: also moves on a change of permissions
    std::int64_t size = 0;
    std::uint64_t inode = 0;
    std::uint64_t device = 0;
    int error = 0;  // errno of a snapshot that failed for another reason than a missing file

    bool operator==(const FileStamp&) const = default;
};

// The watched files, by index: the pair's two files first, then the files the last build included.
constexpr int PAIR_FILES = 2;
using PairStamps = std::vector<FileStamp>;

// The state of the watch over the files, and the decision it leads to. The pair's two files must
// be regular files for a build; an included file that is gone or unusable is a change like any
// other (the build says what is wrong with it, or no longer includes it).
class SaveRules {
public:
    explicit SaveRules(const WatchTiming& timing = WatchTiming{});

    // The snapshots the last build was made from, taken when the watch starts or the set of
    // files changes; at least the pair's two.
    void start(const PairStamps& stamps, double now);
    // One change event for one watched file.
    void event(int file, FileEvent what, double now);
    // Events may have been lost (queue overflow, folder watch gone or new): look at both files.
    void eventsLost(double now);
    // Lets a file of the pair be missing without holding builds back (the vertex file under
    // --screen, for which the build has its own); it is still waited for while unusable.
    void mayBeMissing(int file) { missingAllowed_ = file; }
    // A metadata snapshot of the files, as many as were started with.
    void snapshot(const PairStamps& stamps, double now);

    // True when the files should be read and compared with the last build: a change was seen and
    // is complete, both files of the pair are regular files, and no writer still holds a file.
    bool dueForCheck(double now) const;
    // Milliseconds until a change that events reported is settled and due for a check; 0 when
    // no such change waits for its settle time (none is pending, or it is due already, or it waits
    // for a writer or a missing file instead).
    double settleLeft(double now) const;
    // The files are about to be read: the latest snapshot, taken with the events that made the
    // change due, is the metadata of the save; change events from now on count against it.
    void readStarting();
    // True when the bytes read since readStarting are what was saved: the metadata now (taken after
    // the read) is the save's and no change event has come since. Otherwise nothing is built from
    // them, and the change stays pending (a writer's, until its next close).
    bool readStable(const PairStamps& stamps) const;
    // True while a writer that holds a file open may still be at work on it: a change event came
    // within the patience given to writers.
    bool writerMayBeAtWork(double now) const;
    // The files were read and compared (and built when they differed): the change is settled.
    void checked();

    // True when a snapshot is due by the poll interval.
    bool snapshotDue(double now) const { return now - lastSnapshotAt_ >= timing_.pollInterval; }

private:
    struct FileState {
        FileStamp stamp;          // latest snapshot
        FileStamp settledStamp;   // snapshot at the last check
        double stampChangedAt = 0.0;
        bool eventPending = false;  // an event asks for a check
        bool writerOpen = false;    // written or created, not yet closed
        double lastEventAt = 0.0;
    };

    bool writerHolds(const FileState& file, double now) const;
    // True while a file that must be a regular file for a build is not one.
    bool waitsForFile(std::size_t index) const;

    WatchTiming timing_;
    std::vector<FileState> files_;
    double lastSnapshotAt_ = 0.0;
    PairStamps readStamps_;          // the metadata when the last read began
    bool changedSinceRead_ = false;  // an event or lost events since then
    int missingAllowed_ = -1;        // the file of the pair that may be missing; -1: none
};
