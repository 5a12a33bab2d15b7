// The picture of the window that the "S" button saves.

#include <QCheckBox>
#include <QCoreApplication>
#include <QPushButton>
#include <initializer_list>
#include <vector>

#include "ui/form1.h"

namespace kx {
namespace {

// Hides widgets for its lifetime and then restores them as they were, whatever happens.
class HiddenWhileAlive {
public:
    explicit HiddenWhileAlive(std::initializer_list<QWidget*> widgets) {
        for (QWidget* widget : widgets) {
            if (widget->isHidden()) continue;  // a button the settings hide stays hidden
            widget->hide();
            hidden_.push_back(widget);
        }
    }
    ~HiddenWhileAlive() {
        for (QWidget* widget : hidden_) widget->show();
    }
    HiddenWhileAlive(const HiddenWhileAlive&) = delete;
    HiddenWhileAlive& operator=(const HiddenWhileAlive&) = delete;

private:
    std::vector<QWidget*> hidden_;
};

}  // namespace

std::optional<QImage> Form1::ScreenshotPicture() {
    const HiddenWhileAlive hidden{barsBox_, screenshotButton_};
    QCoreApplication::processEvents();  // let the window repaint without the two
    if (isEnding()) return std::nullopt;
    return innerArea()->grab().toImage();
}

}  // namespace kx
