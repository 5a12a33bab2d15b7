// "Open Archive…": the newest records of an SQLite or PostgreSQL archive, read on the load
// thread as a file's frames are, so that the map, the passes and the alarms work on them as
// on a file.

#include <QAction>
#include <algorithm>
#include <memory>

#include "archive/archive_reader.h"
#include "sources/open_files.h"
#include "ui/form1.h"
#include "ui/form1_events.h"
#include "ui/load_thread.h"
#include "ui/pass_list.h"

namespace kx {

void Form1::OpenArchive(const ArchiveChooser& chooser) {
    // One load at a time: the commands are disabled while one runs.
    if (LoadRunning()) return;
    std::optional<ArchiveQuery> query = chooser();
    if (!query) return;
    query->newest = RecordStore::kCapacity;

    ClearForLoad();

    SetLoadCommandsEnabled(false);
    // The thread counts the records in the span, then reads the newest.
    auto total = std::make_shared<long>(0);
    const auto load = [query = *query, total](FrameRouter& router) {
        if (Failure failed = CountArchive(query, *total)) return failed;
        return LoadArchive(router, query, std::min(*total, *query.newest));
    };
    load_->Start(session_, load,
                 [this, shown = ShownSource(query->source), total](const LoadOutcome& outcome) {
                     const std::size_t noMessages = session_.Digipeater.Messages.size();
                     OnLoadEnded(outcome, ReaderKind::KissLog, noMessages);
                     if (!outcome.failure && !outcome.cancelled) {
                         ShowStatus(ArchiveLoadedText(shown, session_.Store.RecordCount(), *total));
                     }
                 });
    OnRecordScrolled();  // the counter says that it is loading
}

}  // namespace kx
