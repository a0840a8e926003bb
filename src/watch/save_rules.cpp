// When a save of the pair is complete and worth a look at its bytes.
#include "watch/save_rules.h"

SaveRules::SaveRules(const WatchTiming& timing) : timing_(timing) {}

// The snapshots the last build was made from, taken when the watch starts.
void SaveRules::start(const PairStamps& stamps, double now)
{
    files_.assign(stamps.size(), FileState{});
    for (std::size_t i = 0; i < stamps.size(); ++i) {
        files_[i] = FileState{};
        files_[i].stamp = stamps[i];
        files_[i].settledStamp = stamps[i];
        files_[i].stampChangedAt = now;
    }
    lastSnapshotAt_ = now;
}

// One change event for one file of the pair.
void SaveRules::event(int file, FileEvent what, double now)
{
    FileState& state = files_[static_cast<std::size_t>(file)];
    changedSinceRead_ = true;
    state.eventPending = true;
    state.lastEventAt = now;
    switch (what) {
    case FileEvent::Written:
    case FileEvent::Created:
        // The writer may go on; the file is complete at its close.
        state.writerOpen = true;
        break;
    case FileEvent::Closed:
    case FileEvent::MovedIn:
    case FileEvent::Gone:
        // A complete file under the name, or none at all: no writer of this name is left.
        state.writerOpen = false;
        break;
    case FileEvent::Touched:
        break;
    }
}

// Events may have been lost: every file is looked at once the events settle.
void SaveRules::eventsLost(double now)
{
    changedSinceRead_ = true;
    for (FileState& state : files_) {
        state.eventPending = true;
        state.writerOpen = false;
        state.lastEventAt = now;
    }
}

// A metadata snapshot of the files; a change starts the quiet period again.
void SaveRules::snapshot(const PairStamps& stamps, double now)
{
    for (std::size_t i = 0; i < stamps.size() && i < files_.size(); ++i) {
        if (!(stamps[i] == files_[i].stamp)) {
            files_[i].stamp = stamps[i];
            files_[i].stampChangedAt = now;
        }
    }
    lastSnapshotAt_ = now;
}

// True while a writer that has changed or created the file has not closed it and has not been
// silent beyond the patience given to writers.
bool SaveRules::writerHolds(const FileState& file, double now) const
{
    return file.writerOpen && now - file.lastEventAt < timing_.writerPatience;
}

// True while one of the pair's files is missing or unusable: it is waited for.
bool SaveRules::waitsForFile(std::size_t index) const
{
    const FileStamp::Kind kind = index < files_.size() ? files_[index].stamp.kind : FileStamp::Missing;
    const bool allowedMissing = static_cast<int>(index) == missingAllowed_ && kind == FileStamp::Missing;
    return index < PAIR_FILES && kind != FileStamp::Regular && !allowedMissing;
}

// True when a complete change of any file is waiting and the pair's files are regular files.
bool SaveRules::dueForCheck(double now) const
{
    bool eventChange = false;
    bool polledChange = false;
    double lastEvent = -1e300;
    double lastStampChange = -1e300;
    for (std::size_t i = 0; i < files_.size(); ++i) {
        const FileState& file = files_[i];
        // A missing or unusable file of the pair is waited for: no build, and the change stays pending.
        if (waitsForFile(i))
            return false;
        if (writerHolds(file, now))
            return false;
        eventChange = eventChange || file.eventPending;
        polledChange = polledChange || !(file.stamp == file.settledStamp);
        lastEvent = file.lastEventAt > lastEvent ? file.lastEventAt : lastEvent;
        lastStampChange = file.stampChangedAt > lastStampChange ? file.stampChangedAt : lastStampChange;
    }
    // Change events say when a save is complete; a short settle lets a save of both files end.
    if (eventChange)
        return now - lastEvent >= timing_.eventSettle;
    // Without events, the metadata must have stayed as it is through the quiet period.
    return polledChange && now - lastStampChange >= timing_.quietPeriod;
}

// Milliseconds until a change that events reported is settled, while only the settle time holds it.
double SaveRules::settleLeft(double now) const
{
    bool eventChange = false;
    double lastEvent = -1e300;
    for (std::size_t i = 0; i < files_.size(); ++i) {
        const FileState& file = files_[i];
        if (waitsForFile(i) || writerHolds(file, now))
            return 0.0;
        eventChange = eventChange || file.eventPending;
        lastEvent = file.lastEventAt > lastEvent ? file.lastEventAt : lastEvent;
    }
    const double left = timing_.eventSettle - (now - lastEvent);
    return eventChange && left > 0.0 ? left : 0.0;
}

// The save's metadata is the latest snapshot's, not one taken now: a writer may already have
// truncated the file for its next save, and the kernel reports that only once the truncation is
// done, which on a busy disk takes milliseconds.
void SaveRules::readStarting()
{
    readStamps_.clear();
    for (const FileState& file : files_)
        readStamps_.push_back(file.stamp);
    changedSinceRead_ = false;
}

// The bytes read are a save's when nothing moved since the save was seen: a writer that truncated
// the file meanwhile shows as an event, or in the metadata before its event comes.
bool SaveRules::readStable(const PairStamps& stamps) const
{
    return !changedSinceRead_ && stamps == readStamps_;
}

// A writer silent beyond its patience counts as done, as writerHolds has it.
bool SaveRules::writerMayBeAtWork(double now) const
{
    for (const FileState& file : files_) {
        if (now - file.lastEventAt < timing_.writerPatience)
            return true;
    }
    return false;
}

// The change is settled: the snapshots now stand for the bytes last compared.
void SaveRules::checked()
{
    for (FileState& file : files_) {
        file.settledStamp = file.stamp;
        file.eventPending = false;
    }
}
