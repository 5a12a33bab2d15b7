#pragma once
// Archives read back as a source (kestralix-decode --from-db, the window's "Open Archive..."):
// the frames of the records of an SQLite file or a PostgreSQL database, in the order of their
// reception times, go through the frame router as a file's frames do, so that every output
// gets the records the files that filled the archive gave.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "sources/frame_dedupe.h"
#include "sources/frame_router.h"
#include "util/failure.h"

namespace kx {

struct ArchiveQuery {
    std::string source;  // an SQLite file, or a postgresql:// URL
    // Reception times from `sinceMillis` to `untilMillis`, both included; with either, records
    // without a reception time are left out.
    std::optional<std::int64_t> sinceMillis;
    std::optional<std::int64_t> untilMillis;
    // Only the records this station received (table receptions).
    std::optional<std::string> station;
    // Only the newest this many.
    std::optional<long> newest;
};

struct ArchivedFrame {
    std::string_view rxTime;  // the reception time text, as the record has it
    std::optional<std::int64_t> rxMillis;
    std::string_view frame;
};

// The source as messages name it: a file through ShownPath, a URL without its password.
std::string ShownSource(const std::string& source);

// Hands the frames of the records `query` selects to `take`, oldest first (records without a
// reception time first, records of one time in the order they were added); `take` returns
// false to stop. Fails with why the archive could not be read.
Failure ReadArchive(const ArchiveQuery& query,
                    const std::function<bool(const ArchivedFrame&)>& take);

// How many records `query` selects, leaving its `newest` aside.
Failure CountArchive(const ArchiveQuery& query, long& count);

// Routes the frames of the records `query` selects, as LoadSelection routes a file's, with
// the load's progress over `expectedRecords` (CountArchive; 0: no progress steps); the
// session's current input is the source. The events' ContinueLoad is asked before each frame.
Failure LoadArchive(FrameRouter& router, const ArchiveQuery& query, long expectedRecords = 0);

// Counts the distinct stations with a reception from `fromMillis` to `toMillis` in the
// database `source` (an SQLite file or a PostgreSQL URL), `station` (unless empty) always
// among them. The database is opened here, once for every count; one that cannot be read
// names no stations.
using StationsCount = std::function<int(std::int64_t fromMillis, std::int64_t toMillis,
                                        const std::string& station)>;
StationsCount StationsInArchive(const std::string& source);

// Puts the frames archived in the PostgreSQL database at `url` that have a reception time
// into `dedupe` (LoadArchivedFrames in reception_table.h does it for SQLite files).
Failure LoadPostgresFrames(const std::string& url, FrameDedupe& dedupe);

}  // namespace kx
