/*
 * A dialog that asks for an archive source, either a file path or a PostgreSQL URL, with optional
 * UTC bounds and a station. After exec accepts it, Query reads the fields into an ArchiveQuery.
 * DialogArchiveChooser wraps this in a callable that builds a fresh dialog on each call and
 * returns nothing when cancelled. Load stays disabled while the source is blank. ArchiveLoadedText
 * words how many records a load brought in, with thousands separated.
 */
#include "ui/open_archive_dialog.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "archive/postgres_connection.h"
#include "ui/control_names.h"

namespace kx {

// Starts at the current UTC time and disabled; the caller's checkbox enables it.
QDateTimeEdit* UtcTimeEdit(QWidget* parent, const char* name) {
    auto* edit = new QDateTimeEdit(QDateTime::currentDateTimeUtc(), parent);
    edit->setTimeSpec(Qt::UTC);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    edit->setCalendarPopup(true);
    edit->setEnabled(false);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

namespace {

// "12,345".
std::string Thousands(long n) {
    std::string digits = std::to_string(n);
    // Inserting from the right leaves the positions still to come unchanged. 1234567 becomes
    // "1234,567" at 4 and then "1,234,567" at 1.
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<std::size_t>(at), ",");
    }
    return digits;
}

}  // namespace

OpenArchiveDialog::OpenArchiveDialog(QWidget* parent) : QDialog(parent) {
    namespace names = control_names;
    setWindowTitle(QStringLiteral("Open Archive"));
    setObjectName(QLatin1String(names::kOpenArchiveDialog));

    source_ = new QLineEdit(this);
    source_->setObjectName(QLatin1String(names::kArchiveSource));
    source_->setPlaceholderText(QStringLiteral("an SQLite file, or postgresql://host/database"));
    source_->setMinimumWidth(360);
    auto* browse = new QPushButton(QStringLiteral("Browse\u2026"), this);
    connect(browse, &QPushButton::clicked, this, &OpenArchiveDialog::ChooseFile);
    auto* sourceRow = new QHBoxLayout;
    sourceRow->addWidget(source_);
    sourceRow->addWidget(browse);

    sinceOn_ = new QCheckBox(QStringLiteral("From (UTC)"), this);
    sinceOn_->setObjectName(QLatin1String(names::kArchiveSinceOn));
    since_ = UtcTimeEdit(this, names::kArchiveSince);
    // The start time defaults to one day before now.
    since_->setDateTime(since_->dateTime().addDays(-1));
    untilOn_ = new QCheckBox(QStringLiteral("Until (UTC)"), this);
    untilOn_->setObjectName(QLatin1String(names::kArchiveUntilOn));
    until_ = UtcTimeEdit(this, names::kArchiveUntil);
    // Both checkboxes start unticked and both edits start disabled, so each edit is enabled
    // exactly while its box is ticked.
    connect(sinceOn_, &QCheckBox::toggled, since_, &QWidget::setEnabled);
    connect(untilOn_, &QCheckBox::toggled, until_, &QWidget::setEnabled);

    station_ = new QLineEdit(this);
    station_->setObjectName(QLatin1String(names::kArchiveStation));
    station_->setPlaceholderText(QStringLiteral("every station"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setText(QStringLiteral("Load"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The Load button is re-checked on every edit of the source. The call at the end of the
    // constructor sets its first state.
    connect(source_, &QLineEdit::textChanged, this, &OpenArchiveDialog::UpdateOk);

    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Archive:"), sourceRow);
    form->addRow(sinceOn_, since_);
    form->addRow(untilOn_, until_);
    form->addRow(QStringLiteral("Station:"), station_);
    form->addRow(buttons);
    UpdateOk();
}

void OpenArchiveDialog::ChooseFile() {
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Open Archive"), QString(),
        QStringLiteral("SQLite Databases (*.sqlite *.db *.sqlite3);;All Files (*)"));
    if (!path.isEmpty()) source_->setText(path);
}

void OpenArchiveDialog::UpdateOk() {
    // A source of only spaces counts as empty.
    ok_->setEnabled(!source_->text().trimmed().isEmpty());
}

ArchiveQuery OpenArchiveDialog::Query() const {
    ArchiveQuery query;
    const QString source = source_->text().trimmed();
    // A file name in the system's encoding; a URL as UTF-8, as libpq reads it.
    query.source = IsPostgresUrl(source.toStdString()) ? source.toStdString()
                                                       : QFile::encodeName(source).toStdString();
    // A bound is set only when its box is ticked; otherwise it is left as ArchiveQuery's default.
    if (sinceOn_->isChecked()) query.sinceMillis = since_->dateTime().toMSecsSinceEpoch();
    // The until time is shown to the second and holds all of that second.
    if (untilOn_->isChecked()) query.untilMillis = until_->dateTime().toMSecsSinceEpoch() + 999;
    // A blank station leaves the field unset, which the placeholder calls every station.
    if (!station_->text().trimmed().isEmpty())
        query.station = station_->text().trimmed().toStdString();
    return query;
}

ArchiveChooser DialogArchiveChooser(QWidget* parent) {
    // Each call runs its own dialog on the stack and reads the query before the dialog is
    // destroyed.
    return [parent]() -> std::optional<ArchiveQuery> {
        OpenArchiveDialog dialog(parent);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.Query();
    };
}

std::string ArchiveLoadedText(const std::string& shownSource, long loaded, long total) {
    // For example, 500 of 12345 gives "src: the newest 500 of 12,345 records". Any loaded count of
    // at least the total gives "src: 12,345 records".
    if (loaded >= total) return shownSource + ": " + Thousands(total) + " records";
    return shownSource + ": the newest " + Thousands(loaded) + " of " + Thousands(total) +
           " records";
}

}  // namespace kx
