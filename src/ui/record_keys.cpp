#include "ui/record_keys.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTextEdit>
#include <optional>

#include "ui/channel_chart.h"

namespace kx {
namespace {

// Whether keys typed into `widget` edit text, which the arrows and Home/End then move through.
bool TakesTypedText(const QWidget* widget) {
    if (const auto* line = qobject_cast<const QLineEdit*>(widget)) return !line->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    if (const auto* rich = qobject_cast<const QTextEdit*>(widget)) return !rich->isReadOnly();
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) return combo->isEditable();
    return qobject_cast<const QAbstractSpinBox*>(widget) != nullptr;
}

// The record that `key` moves to from `current`, or nothing for any other key.
std::optional<int> TargetRecord(int key, const QScrollBar& bar) {
    const int current = bar.value();
    switch (key) {
        case Qt::Key_Left: return current - 1;
        case Qt::Key_Right: return current + 1;
        case Qt::Key_PageUp: return current - bar.pageStep();
        case Qt::Key_PageDown: return current + bar.pageStep();
        case Qt::Key_Home: return bar.minimum();
        case Qt::Key_End: return bar.maximum();
        default: return std::nullopt;
    }
}

}  // namespace

RecordKeys::RecordKeys(QScrollBar& bar) : QObject(&bar), bar_(bar) {
    QApplication::instance()->installEventFilter(this);
}

RecordKeys::~RecordKeys() {
    if (QCoreApplication* app = QApplication::instance()) app->removeEventFilter(this);
}

bool RecordKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* target = qobject_cast<QWidget*>(watched);
    if (target == nullptr || target->window() != bar_.window()) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // With a modifier the keys keep their usual meaning (Shift+arrows select text).
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    if (TakesTypedText(QApplication::focusWidget())) return false;
    // The chart takes the arrows for panning while it has the focus, a focused tab bar
    // Left and Right for changing the tab.
    const QWidget* focus = QApplication::focusWidget();
    if (qobject_cast<const ChannelChart*>(focus) != nullptr) return false;
    if (qobject_cast<const QTabBar*>(focus) != nullptr &&
        (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right)) {
        return false;
    }
    const std::optional<int> record = TargetRecord(key->key(), bar_);
    if (!record) return false;
    bar_.setValue(*record);  // kept within the bar's range
    return true;
}

}  // namespace kx
