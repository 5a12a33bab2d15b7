/*
 * Keeps the Shift key's and the right mouse button's state from the events the whole application
 * receives, and reports it on request. The event filter sets "down" and "pressed since query" on
 * each press and clears "down" on release or when the application loses focus. Query reads both
 * bits and clears only the queried key's "pressed" flag.
 */
#include "ui/key_state.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace kx {

// As an application filter it sees the events of every object.
KeyStateFilter::KeyStateFilter(QObject* parent) : QObject(parent) {
    QCoreApplication::instance()->installEventFilter(this);
}

KeyStateFilter::~KeyStateFilter() {
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

std::int16_t KeyStateFilter::Query(Key key) {
    State& state = key == Key::Shift ? shift_ : rightButton_;
    // Down and newly pressed gives 0x8001, which reads -32767 as a signed 16-bit value.
    const std::uint16_t bits = (state.down ? 0x8000u : 0u) | (state.pressedSinceQuery ? 1u : 0u);
    state.pressedSinceQuery = false;
    return static_cast<std::int16_t>(bits);
}

void KeyStateFilter::Press(State& state) {
    state.down = true;
    state.pressedSinceQuery = true;
}

bool KeyStateFilter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const auto* keyEvent = static_cast<QKeyEvent*>(event);
            // Auto-repeated presses would otherwise mark a held Shift as newly pressed again.
            if (keyEvent->key() != Qt::Key_Shift || keyEvent->isAutoRepeat()) break;
            if (event->type() == QEvent::KeyPress) {
                Press(shift_);
            } else {
                shift_.down = false;
            }
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) Press(rightButton_);
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
                rightButton_.down = false;
            }
            break;
        case QEvent::ApplicationDeactivate:
            // Releases that happen in another application never reach us.
            shift_.down = false;
            rightButton_.down = false;
            break;
        default: break;
    }
    // The base filter returns false, so every event still reaches its target.
    return QObject::eventFilter(watched, event);
}

}  // namespace kx
