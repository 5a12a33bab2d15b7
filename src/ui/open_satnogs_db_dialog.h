#pragma once
// "Open SatNOGS DB…": the satellite's NORAD number, the span of reception times (UTC; either
// end may be left open) and the token, which the dialog never shows.

#include <QDialog>
#include <functional>
#include <optional>

#include "archive/satnogs_db_client.h"

class QCheckBox;
class QDateTimeEdit;
class QLineEdit;
class QPushButton;

namespace kx {

class OpenSatnogsDbDialog : public QDialog {
public:
    // Starts from `query`: its server, satellite (0: none yet) and token.
    OpenSatnogsDbDialog(QWidget* parent, const SatnogsDbQuery& query);

    // What the dialog asks for, once accepted.
    SatnogsDbQuery Query() const;

private:
    void UpdateOk();

    SatnogsDbQuery start_;
    QLineEdit* norad_;
    QCheckBox* sinceOn_;
    QDateTimeEdit* since_;
    QCheckBox* untilOn_;
    QDateTimeEdit* until_;
    QLineEdit* token_;
    QPushButton* ok_;
};

// What "Open SatNOGS DB…" fetches; nothing when the choice was cancelled.
using SatnogsDbChooser = std::function<std::optional<SatnogsDbQuery>()>;

// The dialog, on top of `parent`, first with `query`, then with the last choice.
SatnogsDbChooser DialogSatnogsDbChooser(QWidget* parent, SatnogsDbQuery query);

}  // namespace kx
