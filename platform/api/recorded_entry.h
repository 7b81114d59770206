// The undo's primitives: what each system does to reach, read and write the entry a journal line
// names. Whether anything is put back is decided once, for every system, in restore_decision.cpp.
#pragma once

#include "platform/api/file_system.h"
#include "platform/api/time_grain.h"

namespace chronak {

// What a recorded entry holds when the undo looks at it.
struct RecordedState {
    enum class Kind { File, Folder, Link, Other };

    FileIdentity identity;
    // As ReadSavedTimes reads them: the two times, and the creation time as the system keeps it.
    SavedTimes times;
    Kind kind = Kind::Other;
    // Of the medium it lies on, as this system knows it: whether a file there keeps its identity,
    // and whether a moment written there can come back as another one.
    TimeGrain grain = kUnknownGrain;
    // Reached on another path than the recorded one: a link or junction now stands on the way.
    bool throughALink = false;
};

// Where an entry's creation time stands against a record, as the system keeps it.
enum class CreationState {
    AsBefore,  // what the record says it was before the run
    Written,   // what the run wrote
    Other,     // anything else: another program's
};

// One entry a journal line names, reached without following a link in any component. Every
// failure leaves the last error set.
class IRecordedEntry {
public:
    virtual ~IRecordedEntry() = default;

    // What the entry holds now: once Hold succeeded, through the handle that holds it; before,
    // as its name shows it (identity, kind and the two times).
    virtual bool Look(RecordedState& now) = 0;
    // Holds the entry the name leads to, so that every later look and write is of that very
    // entry whatever takes the name meanwhile; opening it needs no write access.
    virtual RecordReach Hold() = 0;
    // Takes the held entry as a stamp takes it: a folder, a read-only entry and a file another
    // process writes to are refused, and while it is taken others may only read it. A system that
    // opens it anew for that answers the next Look through the new handle.
    virtual bool TakeForWriting() = 0;
    // Writes the times which names; the creation time as the system keeps it (on Linux the stored
    // value, which a value of none removes; on Windows the time of its own).
    virtual bool Write(const SavedTimes& times, const TimeChoice& which) = 0;
    // Where the creation time that now holds stands against the record's previous one and the
    // one the run wrote.
    virtual CreationState Creation(const RecordedState& now, const SavedTimes& previous,
                                   const PreciseTime& written) const = 0;
};

}  // namespace chronak
