#pragma once
// The bottom strip's status line: routine messages in dark grey, warnings and errors in their
// own colour with the matching icon in front, so that a failure does not read like routine.

#include <QColor>
#include <QLineEdit>
#include <QString>
#include <string_view>

class QAction;
class QFontMetrics;

namespace kx {

enum class StatusKind { Routine, Warning, Error };

// The kind of one of the program's status texts, by how its messages are worded: failures
// begin "cannot …" or say that something failed, crashed, was not found or lost its
// connection; a full record store warns. Everything else is routine.
StatusKind KindOfStatus(std::string_view text);

// Shows `text` of kind `kind` in `line`, with `mark` (an action at the line's front) showing
// the kind's icon, or hidden for routine texts and an empty line.
void ShowOnStatusLine(QLineEdit& line, QAction& mark, const QString& text, StatusKind kind);

// The status line. A message longer than the line is drawn shortened in the middle of its
// paths, so that what to do, said at its end, stays whole, with "…" where it was cut. text()
// and the tool tip keep the whole message.
class StatusLineEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// `text` shortened to `width` pixels of `metrics`: the longest path is cut in its middle first,
// then the next, the other words kept whole; only when that is not enough is the whole text
// cut in its middle.
QString ElideStatusText(const QString& text, const QFontMetrics& metrics, int width);

// The text colour of each kind; each reads at 4.5:1 or more on the window's grey.
QColor StatusColour(StatusKind kind);

}  // namespace kx
