/*
 * Every added message is kept with its time in a deque capped at kMostMessages, oldest first. Rows
 * are added to the list only while the window is visible. showEvent rebuilds the whole list from
 * the deque, so rows skipped while hidden appear when the window opens.
 */
#include "ui/messages_window.h"

#include <QListWidget>
#include <QTime>
#include <QVBoxLayout>

namespace kx {

MessagesWindow::MessagesWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Messages"));
    setWindowTitle(QStringLiteral("Messages"));
    setModal(false);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("MessageList"));
    list_->setWordWrap(true);
    list_->setUniformItemSizes(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    resize(640, 320);
}

void MessagesWindow::Add(const QString& text, StatusKind kind) {
    if (text.isEmpty()) return;
    // Compared without the time in front.
    if (!messages_.empty() && messages_.back().line.endsWith(text) &&
        messages_.back().line.size() == text.size() + 10) {
        // A stored line is "hh:mm:ss" plus two spaces, 10 characters in front of the text. A line
        // exactly 10 longer that ends with `text` therefore holds the same text.
        return;
    }
    messages_.push_back(
        {QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) + QStringLiteral("  ") + text,
         kind});
    // The oldest message is dropped, keeping at most kMostMessages.
    if (messages_.size() > kMostMessages) messages_.pop_front();
    // A hidden list waits: a live frame's message costs no row then.
    if (!isVisible()) return;
    AddRow(messages_.back());
    while (static_cast<std::size_t>(list_->count()) > kMostMessages) delete list_->takeItem(0);
    list_->scrollToBottom();
}

QStringList MessagesWindow::Lines() const {
    QStringList lines;
    for (const Message& message : messages_) lines << message.line;
    return lines;
}

// Cleared first so that rows added before an earlier hide are not listed twice.
void MessagesWindow::showEvent(QShowEvent* event) {
    list_->clear();
    for (const Message& message : messages_) AddRow(message);
    list_->scrollToBottom();
    QDialog::showEvent(event);
}

void MessagesWindow::AddRow(const Message& message) {
    auto* item = new QListWidgetItem(message.line, list_);
    item->setForeground(StatusColour(message.kind));
}

}  // namespace kx
