#pragma once
// The About box: program title, maker, version line, disclaimer and the folders in use.
// Modeless; the main window keeps one instance and shows it again on every "Info".

#include <QDialog>
#include <string>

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
    QLabel* LabelFolders = nullptr;

    // Where the settings came from, where the live log and screenshots go, and the limits
    // file with what became of it ("read", "not found", "refused").
    void ShowFolders(const std::string& configFile, const std::string& liveLogFolder,
                     const std::string& imagePath, const std::string& limitsFile = {},
                     const std::string& limitsState = {});
};

}  // namespace kx
