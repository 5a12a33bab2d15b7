#pragma once
// "Messages": every message the status line showed in this session, newest last, with its
// time, so that one that was replaced or shortened can be read whole. The messages are kept
// in memory (the newest kMostMessages) and listed when the window is opened.

#include <QDialog>
#include <QString>
#include <deque>

#include "ui/status_line.h"

class QListWidget;

namespace kx {

class MessagesWindow : public QDialog {
    Q_OBJECT

public:
    static constexpr std::size_t kMostMessages = 1000;

    explicit MessagesWindow(QWidget* parent = nullptr);

    // A message the status line shows now; the same text twice in a row is kept once.
    void Add(const QString& text, StatusKind kind);
    // The messages kept, oldest first, each "hh:mm:ss  text".
    QStringList Lines() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Message {
        QString line;
        StatusKind kind;
    };
    void AddRow(const Message& message);

    QListWidget* list_;
    std::deque<Message> messages_;
};

}  // namespace kx
