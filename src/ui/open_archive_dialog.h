#pragma once
// "Open Archive…": which archive to load (an SQLite file, typed or chosen, or a PostgreSQL
// URL), the span of reception times, and optionally the station whose receptions to load.

#include <QDialog>
#include <functional>
#include <optional>

#include "archive/archive_reader.h"

class QCheckBox;
class QDateTimeEdit;
class QLineEdit;
class QPushButton;

namespace kx {

class OpenArchiveDialog : public QDialog {
public:
    explicit OpenArchiveDialog(QWidget* parent);

    // What the dialog asks for, once accepted (ArchiveQuery::newest is left to the caller).
    ArchiveQuery Query() const;

private:
    void ChooseFile();
    void UpdateOk();

    QLineEdit* source_;
    QCheckBox* sinceOn_;
    QDateTimeEdit* since_;
    QCheckBox* untilOn_;
    QDateTimeEdit* until_;
    QLineEdit* station_;
    QPushButton* ok_;
};

// What "Open Archive…" loads; nothing when the choice was cancelled.
using ArchiveChooser = std::function<std::optional<ArchiveQuery>()>;

// The dialog, on top of `parent`.
ArchiveChooser DialogArchiveChooser(QWidget* parent);

// A date and time field in UTC, to the second, off until its check box turns it on.
QDateTimeEdit* UtcTimeEdit(QWidget* parent, const char* name);

// The status line after an archive was loaded: how many records it holds in the span, and
// that only the newest `loaded` are shown when there were more.
std::string ArchiveLoadedText(const std::string& shownSource, long loaded, long total);

}  // namespace kx
