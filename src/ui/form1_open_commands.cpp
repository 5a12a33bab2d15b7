/*
 * Opens files for the load thread: a chooser, from the dialog or from a fixed list, gives the
 * paths, and their joined length must fit the dialog buffer before they become the session's
 * selection. OpenFiles clears the window first, then disables the load commands and starts the
 * load. OnLoadEnded, called when the load finishes, reports how it ended and enables the commands
 * again. The same path serves the menu commands and the files named at startup.
 */
#include "ui/form1_open_commands.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <algorithm>

#include "sources/open_files.h"
#include "ui/empty_load_text.h"
#include "ui/form1.h"
#include "ui/form1_events.h"
#include "ui/live_panel.h"
#include "ui/load_thread.h"
#include "ui/pass_list.h"

namespace kx {

// One path stays whole; several become their folder, then each file name after a NUL. Example:
// "/a/x.kss" and "/a/y.kss" give "/a", "\0x.kss" and "\0y.kss", 14 characters.
QString DialogResultText(const QStringList& paths) {
    if (paths.size() == 1) return paths.front();
    QString text = paths.isEmpty() ? QString() : QFileInfo(paths.front()).absolutePath();
    for (const QString& path : paths) text += QChar(0) + QFileInfo(path).fileName();
    return text;
}

bool FitsDialogBuffer(const QStringList& paths) {
    // The one character added is the terminating NUL, so the example above needs a buffer of 15;
    // an empty list needs 1.
    return DialogResultText(paths).size() + 1 <= kDialogBufferCharacters;
}

FileChooser DialogFileChooser(QWidget* parent) {
    return [parent](ReaderKind reader) -> std::optional<QStringList> {
        const bool kiss = reader == ReaderKind::KissLog;
        const QString title =
            kiss ? QStringLiteral("Open KISS File") : QStringLiteral("Open SatNOGS CSV");
        const QString filter = kiss ? QStringLiteral("KISS Files (*.kss);;All Files (*)")
                                    : QStringLiteral("Log Files (*.csv);;All Files (*)");
        const QStringList paths = QFileDialog::getOpenFileNames(parent, title, QString(), filter);
        // A cancelled dialog returns no list, so OpenFiles sets no new selection.
        if (paths.isEmpty()) return std::nullopt;
        return paths;
    };
}

FileChooser FixedFileChooser(const QStringList& paths) {
    return [paths](ReaderKind) -> std::optional<QStringList> { return paths; };
}

ReaderKind ReaderForPaths(const QStringList& paths) {
    // Only a non-empty list in which every name ends in ".csv", in any case, is read as
    // SatnogsCsv; "a.CSV" with "b.kss" is read as KissLog.
    const bool allCsv =
        !paths.isEmpty() && std::all_of(paths.begin(), paths.end(), [](const QString& p) {
            return p.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive);
        });
    return allCsv ? ReaderKind::SatnogsCsv : ReaderKind::KissLog;
}

QString TooManyFilesText() {
    return QString::fromUtf8("Es wurden zu viele Dateien ausgew\u00e4hlt!");
}

namespace {

std::vector<std::string> LocalPaths(const QStringList& paths) {
    std::vector<std::string> local;
    local.reserve(static_cast<std::size_t>(paths.size()));
    // Paths are converted to the file system's local 8-bit encoding for the readers.
    for (const QString& path : paths) local.push_back(QFile::encodeName(path).toStdString());
    return local;
}

}  // namespace

void Form1::OpenFiles(ReaderKind reader, const FileChooser& chooser) {
    // One load at a time: the commands are disabled while one runs.
    if (LoadRunning()) return;
    ClearForLoad();

    if (const std::optional<QStringList> chosen = chooser(reader)) {
        // This returns before the commands are disabled, so they stay enabled.
        if (!FitsDialogBuffer(*chosen)) {
            QMessageBox box(QMessageBox::NoIcon, windowTitle(), TooManyFilesText(), QMessageBox::Ok,
                            this);
            box.exec();
            return;
        }
        SetSelection(session_, LocalPaths(*chosen), reader);
    }
    SetLoadCommandsEnabled(false);
    // Counted before the load, so OnLoadEnded can tell whether it added digipeater messages.
    const std::size_t messagesBefore = session_.Digipeater.Messages.size();
    load_->Start(session_, reader, [this, reader, messagesBefore](const LoadOutcome& outcome) {
        OnLoadEnded(outcome, reader, messagesBefore);
    });
    OnRecordScrolled();  // the counter says that it is loading
}

void Form1::ClearForLoad() {
    ApplyChannelCatalogue();
    ResetForLoad(session_, events());
    SetStatus(QString());  // the previous load's messages are not this one's
    // Nothing of the previous load stays on screen, even when this one loads nothing.
    SetScrollMaximum(0);
    passList_->ShowStore(session_.Store);
    DrawChannelChart(selectedChannel_);
    OnRecordScrolled();
    ListConfigWarningsOnce();
}

void Form1::OnLoadEnded(const LoadOutcome& outcome, ReaderKind reader, std::size_t messagesBefore) {
    // Finishing is only done when at least one file was read.
    if (outcome.filesRead > 0) FinishLoad();
    port_->OnLoadBusy(false);
    progressBar_->hide();
    if (session_.Digipeater.Messages.size() != messagesBefore) ShowDigipeaterLists();
    OnRecordScrolled();
    if (outcome.failure) {
        ShowStatus(outcome.failure.Text());
    } else if (outcome.cancelled) {
        ShowStatus("load cancelled: " + std::to_string(session_.Store.RecordCount()) +
                   " records read");
    } else if (session_.Store.RecordCount() == 0 &&
               session_.Digipeater.Messages.size() == messagesBefore) {
        if (const std::string empty = EmptyLoadText(session_.SelectionList, reader);
            !empty.empty()) {
            ShowStatus(empty);
        }
    }
    // The commands come back only after the status is set; held live frames are applied after
    // that.
    SetLoadCommandsEnabled(true);
    livePanel_->ApplyHeldFrames();
}

bool Form1::LoadRunning() const {
    return load_->Running();
}

void Form1::SetLoadCommandsEnabled(bool enabled) {
    for (QAction* command :
         {openKissFileAction_, openSatnogsCsvAction_, openArchiveAction_, openSatnogsDbAction_,
          writeCsvAction_, writeTlmAction_, writeMagAction_}) {
        command->setEnabled(enabled);
    }
    // Cancel is enabled exactly while the open and write commands are disabled.
    cancelLoadAction_->setEnabled(!enabled);
}

void Form1::OpenStartupFiles(const QStringList& paths) {
    if (paths.isEmpty()) return;
    QStringList absolute;
    // Absolute paths keep the selection valid however the working folder changes later.
    for (const QString& path : paths) absolute << QFileInfo(path).absoluteFilePath();
    OpenFiles(ReaderForPaths(absolute), FixedFileChooser(absolute));
}

}  // namespace kx
