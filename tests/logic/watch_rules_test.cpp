// The save rules of --watch: which streams of change events and metadata snapshots lead to a look
// at the bytes, and when.
#include "watch/save_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
constexpr int VS = 0;
constexpr int FS = 1;
// A file the pair includes.
constexpr int INCLUDED = 2;

// One step of a stream: at a time in milliseconds, an event, a snapshot in which one file changed,
// lost events, the check done, or the decision expected.
struct Step {
    enum Op { Event, Snapshot, Lost, Checked, Due, NotDue, Left, ReadStarts, Stable, Unstable, AtWork, NotAtWork } op;
    double at = 0.0;
    int file = VS;
    FileEvent what = FileEvent::Written;
    FileStamp::Kind kind = FileStamp::Regular;
    double left = 0.0;
};

Step event(double at, int file, FileEvent what) { return {Step::Event, at, file, what}; }
// A snapshot in which the file has new metadata of this kind.
Step snapshot(double at, int file, FileStamp::Kind kind = FileStamp::Regular)
{
    return {Step::Snapshot, at, file, FileEvent::Written, kind};
}
Step lost(double at) { return {Step::Lost, at}; }
Step checked(double at) { return {Step::Checked, at}; }
Step due(double at) { return {Step::Due, at}; }
Step notDue(double at) { return {Step::NotDue, at}; }
// A read of the bytes begins; then the bytes read are expected to be a save's (stable) or not, by
// the metadata of a snapshot and the events since the read began.
Step readStarts(double at) { return {Step::ReadStarts, at}; }
Step stable(double at) { return {Step::Stable, at}; }
Step unstable(double at) { return {Step::Unstable, at}; }
// Whether a writer that holds a file open may still be at work on it.
Step atWork(double at) { return {Step::AtWork, at}; }
Step notAtWork(double at) { return {Step::NotAtWork, at}; }
// The settle time left, expected to be this many milliseconds.
Step left(double at, double ms) { return {Step::Left, at, VS, FileEvent::Written, FileStamp::Regular, ms}; }

struct StreamCase {
    const char* name;
    std::vector<Step> steps;
};

void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.name; }

class SaveRulesTest : public ::testing::TestWithParam<StreamCase> {};

// Plays the stream against the rules with the default timing (10 ms settle, 200 ms quiet period,
// 3 s patience with writers, 100 ms poll interval), the pair's files and one included file regular
// at the start.
TEST_P(SaveRulesTest, DecidesWhenToLookAtTheBytes)
{
    SaveRules rules;
    PairStamps stamps(PAIR_FILES + 1);
    stamps[VS] = {FileStamp::Regular, 1000, 1000, 10, 1, 1, 0};
    stamps[FS] = {FileStamp::Regular, 1000, 1000, 20, 2, 1, 0};
    stamps[INCLUDED] = {FileStamp::Regular, 1000, 1000, 30, 3, 1, 0};
    rules.start(stamps, 0.0);
    for (const Step& step : GetParam().steps) {
        switch (step.op) {
        case Step::Event:
            rules.event(step.file, step.what, step.at);
            break;
        case Step::Snapshot:
            stamps[step.file].kind = step.kind;
            stamps[step.file].modifiedNs += 1;
            stamps[step.file].size += 7;
            rules.snapshot(stamps, step.at);
            break;
        case Step::Lost:
            rules.eventsLost(step.at);
            break;
        case Step::Checked:
            rules.checked();
            break;
        case Step::Due:
            EXPECT_TRUE(rules.dueForCheck(step.at)) << "at " << step.at << " ms";
            break;
        case Step::NotDue:
            EXPECT_FALSE(rules.dueForCheck(step.at)) << "at " << step.at << " ms";
            break;
        case Step::Left:
            EXPECT_DOUBLE_EQ(rules.settleLeft(step.at), step.left) << "at " << step.at << " ms";
            break;
        case Step::ReadStarts:
            rules.readStarting();
            break;
        case Step::Stable:
            EXPECT_TRUE(rules.readStable(stamps)) << "at " << step.at << " ms";
            break;
        case Step::Unstable:
            EXPECT_FALSE(rules.readStable(stamps)) << "at " << step.at << " ms";
            break;
        case Step::AtWork:
            EXPECT_TRUE(rules.writerMayBeAtWork(step.at)) << "at " << step.at << " ms";
            break;
        case Step::NotAtWork:
            EXPECT_FALSE(rules.writerMayBeAtWork(step.at)) << "at " << step.at << " ms";
            break;
        }
    }
}

using E = FileEvent;
INSTANTIATE_TEST_SUITE_P(
    Streams, SaveRulesTest,
    ::testing::Values(
        StreamCase{"NothingHappens", {notDue(0), notDue(10000)}},
        // Truncated and written in pieces with pauses: nothing until the writer closes the file,
        // however long it pauses (within its patience), then one look after the settle time.
        StreamCase{"InPiecesWhileHeldOpen",
                   {event(1000, FS, E::Written), snapshot(1000, FS), event(1400, FS, E::Written),
                    snapshot(1400, FS), notDue(1399), notDue(1700), notDue(2000),
                    event(2100, FS, E::Closed), notDue(2105), due(2110), checked(2110), notDue(2500),
                    notDue(10000)}},
        StreamCase{"AtomicRename",
                   {left(40, 0), event(50, VS, E::MovedIn), snapshot(50, VS), notDue(55), left(56, 4), due(60),
                    left(60, 0)}},
        // The old file renamed to a backup, then a new one created and written.
        StreamCase{"BackupRenameThenWrite",
                   {event(0, FS, E::Gone), snapshot(0, FS, FileStamp::Missing), notDue(50),
                    event(60, FS, E::Created), snapshot(60, FS), notDue(80), event(61, FS, E::Written),
                    notDue(90), left(90, 0), event(95, FS, E::Closed), notDue(100), due(105)}},
        StreamCase{"DeletedThenCreatedLater",
                   {event(0, FS, E::Gone), snapshot(0, FS, FileStamp::Missing), notDue(100), notDue(290),
                    event(300, FS, E::Created), snapshot(300, FS), event(300, FS, E::Written), notDue(400),
                    event(400, FS, E::Closed), due(410)}},
        StreamCase{"DeletedForGood",
                   {event(0, VS, E::Gone), snapshot(0, VS, FileStamp::Missing), left(5, 0), notDue(10),
                    notDue(100000)}},
        // Two files closed 4 ms apart: one look, after the second.
        StreamCase{"BothFilesTogether",
                   {event(0, VS, E::Closed), event(4, FS, E::Closed), notDue(11), due(14), checked(14),
                    notDue(20)}},
        StreamCase{"TouchIsLookedAt", {event(0, VS, E::Touched), due(10)}},
        // An included file follows the same rules as the pair's own, but one that is gone is a
        // change to build (the build says it is missing, or no longer includes it), not a wait.
        StreamCase{"IncludedFileSaved",
                   {event(0, INCLUDED, E::Written), snapshot(0, INCLUDED), notDue(50), event(60, INCLUDED, E::Closed),
                    notDue(65), due(70)}},
        StreamCase{"IncludedFileGone",
                   {event(0, INCLUDED, E::Gone), snapshot(0, INCLUDED, FileStamp::Missing), left(5, 5), due(10)}},
        StreamCase{"IncludedFileGoneByMetadata",
                   {snapshot(0, INCLUDED, FileStamp::Missing), notDue(100), due(200)}},
        // No events at all: the metadata floor, its quiet period restarted by every change.
        StreamCase{"MetadataOnly",
                   {snapshot(100, VS), notDue(200), notDue(299), snapshot(250, VS), notDue(400), due(450),
                    checked(450), notDue(700)}},
        // The floor does not build a file a writer still holds, even after the quiet period.
        StreamCase{"FloorWaitsForTheWriter",
                   {event(0, FS, E::Written), snapshot(100, FS), notDue(500), notDue(2999),
                    event(3000, FS, E::Closed), due(3010)}},
        // A writer silent beyond its patience (a link made, a truncate without a close) counts as closed.
        StreamCase{"SilentWriterCountsAsClosed",
                   {event(0, FS, E::Created), snapshot(0, FS), notDue(2999), due(3000)}},
        StreamCase{"ReplacedByADirectoryAndBack",
                   {event(0, FS, E::Gone), event(1, FS, E::Created), snapshot(1, FS, FileStamp::NotRegular),
                    notDue(100), notDue(5000), event(6000, FS, E::Gone), event(6001, FS, E::MovedIn),
                    snapshot(6001, FS), due(6011)}},
        StreamCase{"UnreadableUntilItIsNot",
                   {snapshot(0, VS, FileStamp::Unreadable), notDue(1000), snapshot(1100, VS), notDue(1200),
                    due(1300)}},
        // Lost events (an overflow, a new watch): both files are looked at once.
        StreamCase{"EventsLost", {lost(500), notDue(505), due(510), checked(510), notDue(1000)}},
        // A read with nothing moving meanwhile is a save's bytes.
        StreamCase{"QuietRead", {event(0, FS, E::Closed), due(10), readStarts(10), stable(11), checked(11)}},
        // The next in-place save truncates the file while it is read: those bytes are not built,
        // and the change waits for that save's close.
        StreamCase{"TruncatedWhileRead",
                   {event(0, FS, E::Closed), due(10), readStarts(10), event(11, FS, E::Written), unstable(12),
                    notDue(30), notDue(2000), event(2005, FS, E::Closed), notDue(2010), due(2015),
                    readStarts(2015), stable(2016)}},
        // A whole save (rename into place) during the read: read again once it settles.
        StreamCase{"ReplacedWhileRead",
                   {event(0, VS, E::Closed), readStarts(10), event(11, VS, E::MovedIn), unstable(12), due(21)}},
        // Without events, new metadata after the read tells it; the quiet period starts again.
        StreamCase{"MetadataMovedWhileRead",
                   {snapshot(100, FS), due(300), readStarts(300), snapshot(301, FS), unstable(301), notDue(400),
                    due(501)}},
        StreamCase{"EventsLostWhileRead", {lost(0), due(10), readStarts(10), lost(11), unstable(12), due(21)}},
        // A writer that holds a file open may be at work on it until it has been silent for 3 s.
        StreamCase{"WriterPatience", {event(0, FS, E::Written), atWork(2999), notAtWork(3000)}},
        // A change after a look asks for another.
        StreamCase{"SecondSaveAfterALook",
                   {event(0, VS, E::Closed), due(10), checked(10), event(20, VS, E::Closed), notDue(25),
                    due(30)}}),
    [](const ::testing::TestParamInfo<StreamCase>& named) { return std::string(named.param.name); });
} // namespace
