/*
 * Sorts status texts into routine, warning and error by their wording, and shows them in the
 * status line with that kind's colour and icon. KindOfStatus picks the kind and ShowOnStatusLine
 * sets the colour, the icon action, the text and the tool tip. When the text is too wide,
 * StatusLineEdit's paintEvent draws it through ElideStatusText; when it fits, QLineEdit draws it
 * as usual.
 */
#include "ui/status_line.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>
#include <algorithm>

namespace kx {
namespace {

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

}  // namespace

StatusKind KindOfStatus(std::string_view text) {
    // The error tests run before the warning tests, so "no reply: server closed the connection" is
    // an Error even though it begins with "no ". The test rfind(x, 0) == 0 means "begins with x".
    if (text.rfind("cannot ", 0) == 0 || text.rfind("lost the connection", 0) == 0 ||
        Contains(text, " failed") || Contains(text, " could not ") || Contains(text, " crashed") ||
        Contains(text, "not found") || Contains(text, "closed the connection")) {
        return StatusKind::Error;
    }
    if (Contains(text, "record store full") || text.rfind("no ", 0) == 0) {
        return StatusKind::Warning;
    }
    return StatusKind::Routine;
}

// Routine leaves the switch, so the final grey return also covers any value outside the three
// kinds.
QColor StatusColour(StatusKind kind) {
    switch (kind) {
        case StatusKind::Warning: return {138, 83, 0};  // 5.5:1 on #F0F0F0
        case StatusKind::Error: return {176, 0, 0};     // 6.5:1
        case StatusKind::Routine: break;
    }
    return {64, 64, 64};  // 9.1:1
}

void ShowOnStatusLine(QLineEdit& line, QAction& mark, const QString& text, StatusKind kind) {
    QPalette palette = line.palette();
    palette.setColor(QPalette::Text, StatusColour(kind));
    line.setPalette(palette);
    // An empty text hides the mark even for a warning or error kind, so no icon stands alone.
    if (kind == StatusKind::Routine || text.isEmpty()) {
        mark.setVisible(false);
    } else {
        const QStyle::StandardPixmap icon = kind == StatusKind::Error
                                                ? QStyle::SP_MessageBoxCritical
                                                : QStyle::SP_MessageBoxWarning;
        // The icon comes from the line's own style, so it follows the platform's look.
        mark.setIcon(line.style()->standardIcon(icon, nullptr, &line));
        mark.setToolTip(kind == StatusKind::Error ? QStringLiteral("Error")
                                                  : QStringLiteral("Warning"));
        mark.setVisible(true);
    }
    line.setText(text);
    // QLineEdit::setText leaves the cursor at the end, which would scroll a long message to its
    // tail. Position 0 shows its start.
    line.setCursorPosition(0);
    line.setToolTip(text);  // a message longer than the line is read whole here
}

}  // namespace kx

namespace kx {

// Each pass cuts only the longest path, and only by the current excess. For example, text 300 px
// wide in a 250 px line gives an excess of 50, so a 120 px path is elided to 70 px. The loop stops
// as soon as the text fits.
QString ElideStatusText(const QString& text, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(text) <= width) return text;
    // A path: a word with a slash in it, without the punctuation that follows it.
    static const QRegularExpression kPath(QStringLiteral("[^\\s;,]*/[^\\s;,]*[^\\s;,:.]"));
    const QChar ellipsis(0x2026);
    QString shown = text;
    for (;;) {
        QRegularExpressionMatch longest;
        for (const QRegularExpressionMatch& path : kPath.globalMatch(shown)) {
            // A path already shortened is never picked again, so each pass moves on to the next
            // longest uncut path.
            if (path.captured().contains(ellipsis)) continue;  // cut already
            if (!longest.hasMatch() || path.capturedLength() > longest.capturedLength())
                longest = path;
        }
        // When no uncut path is left, the whole text is elided in its middle below.
        if (!longest.hasMatch()) break;
        const int excess = metrics.horizontalAdvance(shown) - width;
        // The room can go below zero when one path cannot absorb the whole excess. It is clamped
        // to 0, and the next pass tries another path.
        const int room = metrics.horizontalAdvance(longest.captured()) - excess;
        shown.replace(longest.capturedStart(), longest.capturedLength(),
                      metrics.elidedText(longest.captured(), Qt::ElideMiddle, std::max(room, 0)));
        if (metrics.horizontalAdvance(shown) <= width) return shown;
    }
    return metrics.elidedText(shown, Qt::ElideMiddle, width);
}

void StatusLineEdit::paintEvent(QPaintEvent* event) {
    // Where the line draws its text: after the icon in front, within its margins.
    constexpr int kEditMargin = 2;
    // The x position of the cursor rectangle is taken as where the text begins, after the front
    // icon. ShowOnStatusLine puts the cursor at position 0.
    const int left = cursorRect().center().x();
    const QRect contents = contentsRect().marginsRemoved(textMargins());
    const int width = contents.right() - kEditMargin - left;
    // When the text fits, the default painting is kept, with its selection and cursor.
    if (fontMetrics().horizontalAdvance(text()) <= width) return QLineEdit::paintEvent(event);
    QPainter painter(this);
    // The line is painted here in place of QLineEdit, so its background is filled first to cover
    // the earlier drawing.
    painter.fillRect(rect(), palette().color(QPalette::Base));
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(QRect(left, contents.top(), width, contents.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     ElideStatusText(text(), fontMetrics(), width));
}

}  // namespace kx
