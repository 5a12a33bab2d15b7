// "Open Archive…": the newest records of an SQLite or PostgreSQL archive, loaded as a file's
// frames are, so that the map, the passes and the alarms work on them as on a file.

#include <QAction>
#include <QLineEdit>
#include <algorithm>

#include "archive/archive_reader.h"
#include "sources/open_files.h"
#include "ui/form1.h"
#include "ui/form1_events.h"
#include "ui/pass_list.h"

namespace kx {

void Form1::OpenArchive(const ArchiveChooser& chooser) {
    // The open commands are disabled while a load runs.
    if (!openKissFileAction_->isEnabled()) return;
    std::optional<ArchiveQuery> query = chooser();
    if (!query) return;
    query->newest = RecordStore::kCapacity;
    QAction* const commands[] = {openKissFileAction_, openSatnogsCsvAction_, openArchiveAction_};
    for (QAction* command : commands) command->setEnabled(false);

    ApplyChannelCatalogue();
    ResetForLoad(session_, events());
    SetStatus(QString());
    SetScrollMaximum(0);
    passList_->ShowStore(session_.Store);
    DrawChannelChart(selectedChannel_);
    OnRecordScrolled();
    ListConfigWarningsOnce();

    recordCounter_->setText(QStringLiteral("loading\u2026"));
    long total = 0;
    Failure failed = CountArchive(*query, total);
    port_->BeginLoad();
    if (!failed) failed = LoadArchive(router_, *query, std::min(total, *query->newest));
    OnRecordScrolled();
    ShowStatus(failed ? failed.Text()
                      : ArchiveLoadedText(ShownSource(query->source), session_.Store.RecordCount(),
                                          total));
    for (QAction* command : commands) command->setEnabled(true);
}

}  // namespace kx
