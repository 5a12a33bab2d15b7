#pragma once
// The bottom strip's status line: routine messages in dark grey, warnings and errors in their
// own colour with the matching icon in front, so that a failure does not read like routine.

#include <QColor>
#include <QString>
#include <string_view>

class QAction;
class QLineEdit;

namespace kx {

enum class StatusKind { Routine, Warning, Error };

// The kind of one of the program's status texts, by how its messages are worded: failures
// begin "cannot …" or say that something failed, crashed, was not found or lost its
// connection; a full record store warns. Everything else is routine.
StatusKind KindOfStatus(std::string_view text);

// Shows `text` of kind `kind` in `line`, with `mark` (an action at the line's front) showing
// the kind's icon, or hidden for routine texts.
void ShowOnStatusLine(QLineEdit& line, QAction& mark, const QString& text, StatusKind kind);

// The text colour of each kind; each reads at 4.5:1 or more on the window's grey.
QColor StatusColour(StatusKind kind);

}  // namespace kx
