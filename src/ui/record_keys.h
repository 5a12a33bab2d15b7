#pragma once
// Keyboard browsing: Left/Right move the record scroll bar one record, Page Up/Page Down one
// page step of the bar, Home/End to the first and the last, whenever the focus in the bar's
// window is not in a field that takes typed text.

#include <QObject>

class QScrollBar;

namespace kx {

class RecordKeys : public QObject {
    Q_OBJECT

public:
    // Installs itself on the application, which must exist.
    explicit RecordKeys(QScrollBar& bar);
    ~RecordKeys() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QScrollBar& bar_;
};

}  // namespace kx
