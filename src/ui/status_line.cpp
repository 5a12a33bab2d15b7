#include "ui/status_line.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QStyle>

namespace kx {
namespace {

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

}  // namespace

StatusKind KindOfStatus(std::string_view text) {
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
    if (kind == StatusKind::Routine) {
        mark.setVisible(false);
    } else {
        const QStyle::StandardPixmap icon = kind == StatusKind::Error
                                                ? QStyle::SP_MessageBoxCritical
                                                : QStyle::SP_MessageBoxWarning;
        mark.setIcon(line.style()->standardIcon(icon, nullptr, &line));
        mark.setToolTip(kind == StatusKind::Error ? QStringLiteral("Error")
                                                  : QStringLiteral("Warning"));
        mark.setVisible(true);
    }
    line.setText(text);
    line.setCursorPosition(0);
    line.setToolTip(text);  // a message longer than the line is read whole here
}

}  // namespace kx
