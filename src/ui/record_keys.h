#pragma once
// Keyboard browsing: Left/Right move one record, Page Up/Page Down ten, Home/End to the first
// and the last, whenever the focus in the main window is not in a field that takes typed text.

#include <QObject>

namespace kx {

class Form1;

class RecordKeys : public QObject {
    Q_OBJECT

public:
    // Installs itself on the application, which must exist.
    explicit RecordKeys(Form1& form);
    ~RecordKeys() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Form1& form_;
};

}  // namespace kx
