#pragma once
// The About box: program title, maker, version line and disclaimer. Modeless; the main window
// keeps one instance and shows it again on every "Info".

#include <QDialog>

class QLabel;
class QPushButton;

namespace kx {

class Info : public QDialog {
    Q_OBJECT

public:
    explicit Info(QWidget* parent = nullptr);

    QPushButton* Close = nullptr;
    QLabel* Label2 = nullptr;   // the version line
    QLabel* Label11 = nullptr;  // the disclaimer
};

}  // namespace kx
