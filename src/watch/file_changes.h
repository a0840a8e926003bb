// The file system side of the watch: change events of folders through inotify, and metadata snapshots.
#pragma once

#include "sys/file_descriptor.h"
#include "sys/paths.h"
#include "watch/save_rules.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One change event as the folder watch reports it: the folder's watch (-1 when the queue
// overflowed), the name in it, and what happened to the name (nothing when the event is about the
// watch itself: it is gone, or events were lost).
struct FolderEvent {
    int watch = -1;
    std::string name;
    std::optional<FileEvent> what;
};

// An inotify instance, closed with the object; reads never block.
class FolderEvents {
public:
    FolderEvents();
    FolderEvents(const FolderEvents&) = delete;
    FolderEvents& operator=(const FolderEvents&) = delete;

    // True when the instance could be made; otherwise why() says why not.
    bool usable() const { return fd_.valid(); }
    // Starts watching the names in a folder; its watch, or -1 with the errno value in error.
    int watchFolder(const std::string& folder, int& error);
    // Stops a watch that is still in place.
    void unwatch(int watch);
    // Waits until an event is queued or the time is up.
    void waitFor(double milliseconds);
    // Every event queued since the last call.
    std::vector<FolderEvent> take();
    // Why the instance could not be made.
    const std::string& why() const { return why_; }

private:
    FileDescriptor fd_;
    std::string why_;
};

// The file's metadata now, following symbolic links.
FileStamp takeStamp(const std::string& path);

