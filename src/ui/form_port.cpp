#include "ui/form_port.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTextCursor>

#include "ui/form1.h"

namespace kx {

void FormPort::OnSessionLogAppended(std::string_view text) {
    if (form_.isEnding()) return;
    QString lines = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Insert at the end only: rewriting the whole text per line would cost time that grows
    // with the square of the log.
    QTextCursor end(form_.Text5->document());
    end.movePosition(QTextCursor::End);
    end.insertText(lines);
}

void FormPort::OnSessionLogCleared() {
    if (form_.isEnding()) return;
    form_.Text5->clear();
}

void FormPort::SetScrollMaximum(int maximum) {
    if (form_.isEnding()) return;
    form_.SetScrollMaximum(maximum);
}

void FormPort::SetProgressVisible(bool visible) {
    if (form_.isEnding()) return;
    form_.ProgressBar1->setVisible(visible);
}

void FormPort::SetProgressMaximum(int maximum) {
    if (form_.isEnding()) return;
    form_.ProgressBar1->setMaximum(maximum);
}

void FormPort::SetProgressValue(int value) {
    if (form_.isEnding()) return;
    form_.ProgressBar1->setValue(value);
}

void FormPort::SetBusyPointer(bool busy) {
    if (busy == busy_) return;
    busy_ = busy;
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

void FormPort::SetRecordCounterText(const std::string& text) {
    if (form_.isEnding()) return;
    form_.Text2->setText(QString::fromStdString(text));
}

void FormPort::SetStatusText(const std::string& text) {
    if (form_.isEnding()) return;
    // Status texts name paths, which are in the file system's encoding.
    form_.Text4->setText(QFile::decodeName(QByteArray::fromStdString(text)));
}

void FormPort::YieldToEvents() {
    if (form_.isEnding()) return;
    QCoreApplication::processEvents();
}

void FormPort::FinishLoad() {
    if (form_.isEnding()) return;
    form_.FinishLoad();
}

void FormPort::OnDigipeaterMessageAdded() {
    if (form_.isEnding()) return;
    form_.ShowDigipeaterLists();
}

void FormPort::OnLiveFrameDecoded() {
    if (form_.isEnding()) return;
    form_.SelectChannel(form_.session().SelectedChannel);
}

}  // namespace kx
