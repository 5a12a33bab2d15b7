/*
 * Builds the SatNOGS DB query dialog from a starting query, lets the user edit the satellite
 * number, the optional ends of the reception span and the token, and reads the edited query back.
 * The constructor fills the fields from the query, and Query starts from a copy of it, so fields
 * the dialog does not show, such as the server, pass through unchanged. DialogSatnogsDbChooser
 * wraps the dialog in a callable that remembers each accepted query and opens the next dialog with
 * it.
 */
#include "ui/open_satnogs_db_dialog.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "archive/http_client.h"
#include "ui/control_names.h"
#include "ui/open_archive_dialog.h"

namespace kx {

OpenSatnogsDbDialog::OpenSatnogsDbDialog(QWidget* parent, const SatnogsDbQuery& query)
    : QDialog(parent), start_(query) {
    namespace names = control_names;
    setWindowTitle(QStringLiteral("Open SatNOGS DB"));
    setObjectName(QLatin1String(names::kOpenSatnogsDbDialog));

    norad_ = new QLineEdit(this);
    norad_->setObjectName(QLatin1String(names::kSatnogsDbNorad));
    // The validator makes hasAcceptableInput false for an empty field, zero or more than nine
    // digits, which keeps Load disabled in UpdateOk.
    norad_->setValidator(new QIntValidator(1, 999999999, norad_));
    norad_->setPlaceholderText(QStringLiteral("the satellite's NORAD number"));
    if (query.norad > 0) norad_->setText(QString::number(query.norad));

    sinceOn_ = new QCheckBox(QStringLiteral("From (UTC)"), this);
    sinceOn_->setObjectName(QLatin1String(names::kSatnogsDbSinceOn));
    since_ = UtcTimeEdit(this, names::kSatnogsDbSince);
    // With no span in the query, the From field starts one day before the field's default, ready
    // for when its box is ticked.
    since_->setDateTime(since_->dateTime().addDays(-1));
    untilOn_ = new QCheckBox(QStringLiteral("Until (UTC)"), this);
    untilOn_->setObjectName(QLatin1String(names::kSatnogsDbUntilOn));
    until_ = UtcTimeEdit(this, names::kSatnogsDbUntil);
    connect(sinceOn_, &QCheckBox::toggled, since_, &QWidget::setEnabled);
    connect(untilOn_, &QCheckBox::toggled, until_, &QWidget::setEnabled);
    // These boxes are ticked after the toggled connections above, so ticking one here also enables
    // its field.
    if (query.sinceMillis) {
        sinceOn_->setChecked(true);
        since_->setDateTime(QDateTime::fromMSecsSinceEpoch(*query.sinceMillis, Qt::UTC));
    }
    if (query.untilMillis) {
        untilOn_->setChecked(true);
        until_->setDateTime(QDateTime::fromMSecsSinceEpoch(*query.untilMillis, Qt::UTC));
    }

    // The token is a secret: typed or taken over, it is never shown.
    token_ = new QLineEdit(this);
    token_->setObjectName(QLatin1String(names::kSatnogsDbToken));
    token_->setEchoMode(QLineEdit::Password);
    token_->setPlaceholderText(QStringLiteral("SATNOGS_DB_TOKEN"));
    token_->setText(QString::fromStdString(query.token));
    token_->setMinimumWidth(300);

    auto* server = new QLabel(QString::fromStdString(UrlForMessages(query.baseUrl)), this);
    server->setObjectName(QLatin1String(names::kSatnogsDbServer));
    server->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setText(QStringLiteral("Load"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(norad_, &QLineEdit::textChanged, this, &OpenSatnogsDbDialog::UpdateOk);
    connect(token_, &QLineEdit::textChanged, this, &OpenSatnogsDbDialog::UpdateOk);

    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("NORAD:"), norad_);
    form->addRow(sinceOn_, since_);
    form->addRow(untilOn_, until_);
    form->addRow(QStringLiteral("Token:"), token_);
    form->addRow(QStringLiteral("Server:"), server);
    form->addRow(buttons);
    // The texts set above came before the textChanged connections, so the first state of Load has
    // to be computed here.
    UpdateOk();
}

void OpenSatnogsDbDialog::UpdateOk() {
    ok_->setEnabled(norad_->hasAcceptableInput() && !token_->text().trimmed().isEmpty());
}

SatnogsDbQuery OpenSatnogsDbDialog::Query() const {
    SatnogsDbQuery query = start_;
    query.norad = norad_->text().toLong();
    // Cleared first so that an unticked end stays open even when the starting query had one.
    query.sinceMillis.reset();
    query.untilMillis.reset();
    if (sinceOn_->isChecked()) query.sinceMillis = since_->dateTime().toMSecsSinceEpoch();
    if (untilOn_->isChecked()) query.untilMillis = until_->dateTime().toMSecsSinceEpoch();
    // Trimmed the same way UpdateOk tests it, so spaces around a pasted token are dropped.
    query.token = token_->text().trimmed().toStdString();
    return query;
}

SatnogsDbChooser DialogSatnogsDbChooser(QWidget* parent, SatnogsDbQuery query) {
    return [parent, last = std::move(query)]() mutable -> std::optional<SatnogsDbQuery> {
        OpenSatnogsDbDialog dialog(parent, last);
        // A cancel returns nothing and keeps the remembered query as it was, so the next dialog
        // opens with the last accepted choice.
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        last = dialog.Query();
        return last;
    };
}

}  // namespace kx
