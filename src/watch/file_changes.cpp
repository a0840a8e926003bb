// The file system side of the watch: inotify on the pair's folder and stat.
#include "watch/file_changes.h"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
// The events asked of a folder.
constexpr std::uint32_t FOLDER_EVENTS = IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO | IN_DELETE
                                        | IN_MOVED_FROM | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

// What each event bit means for the file it names; the first bit found in an event wins.
const struct EventMeaning {
    std::uint32_t bit;
    FileEvent what;
} EVENT_MEANINGS[] = {
    {IN_CLOSE_WRITE, FileEvent::Closed}, {IN_MOVED_TO, FileEvent::MovedIn}, {IN_CREATE, FileEvent::Created},
    {IN_MODIFY, FileEvent::Written},     {IN_DELETE, FileEvent::Gone},      {IN_MOVED_FROM, FileEvent::Gone},
    {IN_ATTRIB, FileEvent::Touched},
};

// Events about the watch itself, after which events may have been missed.
constexpr std::uint32_t WATCH_LOST = IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;

// Room for many queued events at once.
constexpr std::size_t EVENT_BUFFER_SIZE = 64 * 1024;
} // namespace

FolderEvents::FolderEvents()
{
    fd_.reset(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!fd_.valid())
        why_ = std::strerror(errno);
}

// Starts watching the names in a folder.
int FolderEvents::watchFolder(const std::string& folder, int& error)
{
    if (!fd_.valid()) {
        error = ENOSYS;
        return -1;
    }
    const int watch = inotify_add_watch(fd_.get(), folder.c_str(), FOLDER_EVENTS | IN_ONLYDIR);
    error = watch < 0 ? errno : 0;
    return watch;
}

// Stops a watch that is still in place; one the kernel already removed is ignored.
void FolderEvents::unwatch(int watch)
{
    if (fd_.valid() && watch >= 0)
        inotify_rm_watch(fd_.get(), watch);
}

// Waits until an event is queued or the time is up.
void FolderEvents::waitFor(double milliseconds)
{
    pollfd entry{fd_.get(), POLLIN, 0};
    poll(&entry, fd_.valid() ? 1 : 0, static_cast<int>(milliseconds + 0.999));
}

// Every event queued since the last call.
std::vector<FolderEvent> FolderEvents::take()
{
    std::vector<FolderEvent> events;
    if (!fd_.valid())
        return events;
    alignas(inotify_event) static char buffer[EVENT_BUFFER_SIZE];
    for (;;) {
        const ssize_t length = read(fd_.get(), buffer, sizeof buffer);
        if (length <= 0)
            break;
        for (ssize_t offset = 0; offset < length;) {
            const auto* raw = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + raw->len);
            FolderEvent event;
            event.watch = raw->wd;
            if ((raw->mask & WATCH_LOST) != 0) {
                events.push_back(event);
                continue;
            }
            event.name = raw->len > 0 ? std::string(raw->name) : std::string();
            for (const EventMeaning& meaning : EVENT_MEANINGS) {
                if ((raw->mask & meaning.bit) != 0) {
                    event.what = meaning.what;
                    break;
                }
            }
            if (event.what)
                events.push_back(event);
        }
    }
    return events;
}

// The file's metadata now, following symbolic links.
FileStamp takeStamp(const std::string& path)
{
    FileStamp stamp;
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        stamp.kind = errno == ENOENT || errno == ENOTDIR ? FileStamp::Missing : FileStamp::Unreadable;
        stamp.error = stamp.kind == FileStamp::Unreadable ? errno : 0;
        return stamp;
    }
    stamp.kind = S_ISREG(status.st_mode) ? FileStamp::Regular : FileStamp::NotRegular;
    stamp.modifiedNs = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    stamp.changedNs = static_cast<std::int64_t>(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec;
    stamp.size = static_cast<std::int64_t>(status.st_size);
    stamp.inode = static_cast<std::uint64_t>(status.st_ino);
    stamp.device = static_cast<std::uint64_t>(status.st_dev);
    return stamp;
}
