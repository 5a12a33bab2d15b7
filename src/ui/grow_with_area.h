#pragma once
// The main window's growth beyond its layout: each control keeps its layout rectangle, and a
// resize of its area gives it the place its rule makes of that rectangle and the growth. The
// extra height is shared between the tab panel (above the divider) and the chart (below).

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace kx {

// Moves and stretches controls from their places in the layout as their area grows beyond
// its layout size. Each control keeps its layout rectangle; a resize gives each the place its
// rule makes of that rectangle and the growth.
class GrowWithArea : public QObject {
public:
    struct Growth {
        int dx = 0;     // extra width, never negative
        int dy = 0;     // extra height; negative down to the area's minimum size
        int upper = 0;  // the part of dy above the divider (the tab panel's), 0 to max(dy, 0)
    };
    using Rule = std::function<QRect(QRect place, const Growth& growth)>;

    // `placeControls` adds the controls when the area is first resized (shown), so that
    // controls made after the layout are placed too. `upperShare` is the tab panel's part of
    // the extra height (0 to 1), asked at every resize.
    GrowWithArea(QWidget* area, QSize layoutSize, std::function<void(GrowWithArea&)> placeControls,
                 std::function<double()> upperShare = {})
        : QObject(area),
          area_(area),
          layoutSize_(layoutSize),
          placeControls_(std::move(placeControls)),
          upperShare_(std::move(upperShare)) {
        area->installEventFilter(this);
    }

    void Add(QWidget* widget, Rule rule) {
        controls_.push_back({widget, widget->geometry(), std::move(rule)});
    }

    // The growth at the area's size now.
    Growth Now() const {
        const QSize size = area_->size();
        Growth growth{std::max(0, size.width() - layoutSize_.width()),
                      size.height() - layoutSize_.height(), 0};
        if (upperShare_ && growth.dy > 0) {
            growth.upper =
                static_cast<int>(std::lround(std::clamp(upperShare_(), 0.0, 1.0) * growth.dy));
        }
        return growth;
    }

    // Places the controls again, after the share changed.
    void Apply() {
        if (placeControls_) std::exchange(placeControls_, nullptr)(*this);
        const Growth growth = Now();
        for (const Control& control : controls_) {
            if (control.widget != nullptr)
                control.widget->setGeometry(control.rule(control.place, growth));
        }
    }

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Resize) Apply();
        return false;
    }

private:
    struct Control {
        QPointer<QWidget> widget;
        QRect place;
        Rule rule;
    };

    QWidget* area_;
    QSize layoutSize_;
    std::function<void(GrowWithArea&)> placeControls_;
    std::function<double()> upperShare_;
    std::vector<Control> controls_;
};

using Growth = GrowWithArea::Growth;

// The rules: stretched right and down, moved right or down, or a mix.
inline QRect Stretch(QRect place, const Growth& g) {
    return place.adjusted(0, 0, g.dx, g.dy);
}
inline QRect MoveRight(QRect place, const Growth& g) {
    return place.translated(g.dx, 0);
}
inline QRect MoveDown(QRect place, const Growth& g) {
    return place.translated(0, g.dy);
}
inline QRect MoveDownRight(QRect place, const Growth& g) {
    return place.translated(g.dx, g.dy);
}
inline QRect StretchAcrossMoveDown(QRect place, const Growth& g) {
    return place.adjusted(0, g.dy, g.dx, g.dy);
}

}  // namespace kx
