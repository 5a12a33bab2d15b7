#pragma once
// The divider between the tab panel and the chart: dragged up or down, it tells by how many
// pixels from where the drag began; a double click asks for the even split back.

#include <QMouseEvent>
#include <QWidget>

namespace kx {

class SplitHandle : public QWidget {
    Q_OBJECT

public:
    explicit SplitHandle(QWidget* parent = nullptr) : QWidget(parent) {
        setCursor(Qt::SplitVCursor);
        setToolTip(QStringLiteral("Drag to share the room between the tabs and the chart"));
    }

signals:
    void DragStarted();
    void Dragged(int pixels);  // from where the drag began, down positive
    void DragEnded();
    void ResetAsked();

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
        pressY_ = event->globalPosition().y();
        emit DragStarted();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (event->buttons() & Qt::LeftButton)
            emit Dragged(static_cast<int>(event->globalPosition().y() - pressY_));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) emit DragEnded();
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) emit ResetAsked();
    }

private:
    double pressY_ = 0;
};

}  // namespace kx
