// The chart's mouse and menu: zoom with the wheel, pan by dragging, the readout under the
// mouse, a click that picks a record, and the context menu with saving and copying.

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "ui/channel_chart.h"
#include "ui/picture_file.h"

namespace kx {
namespace {

// One wheel notch zooms by 1.25, two by 1.5625; the + and - keys use the same factor.
constexpr double kZoomPerNotch = 1.25;
// The share of the view an arrow key pans by.
constexpr double kPanShare = 0.1;

}  // namespace

QString ChannelChart::PictureTitle() const {
    QStringList names;
    for (int s = 0; s < series_; ++s) names << legendTexts_[static_cast<std::size_t>(s)];
    QString title = names.join(QStringLiteral(", "));
    // The unit once when all series share it (a group of one kind), else none.
    const bool oneUnit = series_ > 0 && !units_.front().isEmpty() &&
                         std::all_of(units_.begin(), units_.end(),
                                     [&](const QString& unit) { return unit == units_.front(); });
    if (oneUnit) title += QStringLiteral(" (%1)").arg(units_.front());
    if (timeAxis_) title += QStringLiteral(", time in UTC");
    return title;
}

int ChannelChart::PictureTitleHeight() const {
    QFont titleFont = font();
    titleFont.setBold(true);
    // Both PictureSize and DrawPicture use this height, so the title band and the space added for
    // it agree.
    return QFontMetrics(titleFont).height() + 6;
}

void ChannelChart::DrawPicture(QPainter& painter) const {
    const int titleHeight = PictureTitleHeight();
    painter.fillRect(QRect(0, 0, width(), titleHeight), Qt::white);
    QFont titleFont = font();
    titleFont.setBold(true);
    painter.setFont(titleFont);
    painter.setPen(Qt::black);
    painter.drawText(QRect(4, 0, width() - 8, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     PictureTitle());
    // Shifting the painter lets DrawChart draw exactly as on screen, just below the title band.
    painter.translate(0, titleHeight);
    DrawChart(painter);
}

bool ChannelChart::event(QEvent* event) {
    // The cached text widths were measured in the old font, so they are dropped.
    if (event->type() == QEvent::FontChange) textWidths_.Clear();
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QRect plot = PlotArea();
        // right() of a QRect is left + width - 1, so the + 1 admits the last pixel column of the
        // plot. The mouse move and release handlers test the same range.
        const int row = help->pos().x() >= plot.left() && help->pos().x() <= plot.right() + 1
                            ? NearestRow(help->pos().x())
                            : -1;
        if (row >= 0) {
            SetHover(row);
            QToolTip::showText(help->globalPos(), ReadoutText(row), this);
            // Returning true keeps QWidget from showing the widget's own tool tip over the
            // records.
            return true;
        }
        // Away from the records the chart's own tool tip shows.
    }
    return QWidget::event(event);
}

void ChannelChart::wheelEvent(QWheelEvent* event) {
    // angleDelta counts eighths of a degree, 120 to a standard notch; finer wheels give fractions,
    // which pow turns into a proportional zoom. A purely horizontal scroll gives 0 and is ignored,
    // so it can pass to the parent.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0) {
        event->ignore();
        return;
    }
    ZoomAt(std::pow(kZoomPerNotch, notches), event->position().x());
    event->accept();
}

void ChannelChart::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // The view at the press is kept so that each drag step is measured from the press point and
    // errors do not add up.
    pressed_ = true;
    dragging_ = false;
    pressPos_ = event->position();
    pressViewLo_ = viewLo_;
    pressViewHi_ = viewHi_;
}

void ChannelChart::mouseMoveEvent(QMouseEvent* event) {
    const QPointF pos = event->position();
    if (pressed_ && (event->buttons() & Qt::LeftButton)) {
        if (!dragging_ &&
            (pos - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
            dragging_ = true;
        }
        // A full view does not pan, but a drag in it still cancels the click.
        if (dragging_ && zoomed_) {
            // The data follows the mouse.
            const double shift =
                (pressPos_.x() - pos.x()) * (pressViewHi_ - pressViewLo_) / PlotArea().width();
            SetView(pressViewLo_ + shift, pressViewHi_ + shift);
        }
    }
    const QRect plot = PlotArea();
    const bool overPlot = pos.x() >= plot.left() && pos.x() <= plot.right() + 1;
    const int row = overPlot ? NearestRow(pos.x()) : -1;
    SetHover(row);
    // The tool tip is only moved once shown, so hovering alone does not open it.
    if (QToolTip::isVisible() && row >= 0) {
        QToolTip::showText(event->globalPosition().toPoint(), ReadoutText(row), this);
    }
}

void ChannelChart::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(event);
    const bool click = !dragging_;
    pressed_ = false;
    dragging_ = false;
    if (!click) return;
    const QRect plot = PlotArea();
    const double x = event->position().x();
    if (x < plot.left() || x > plot.right() + 1) return;
    const int row = NearestRow(x);
    // Rows count from 0, records from 1.
    if (row >= 0) emit RecordClicked(row + 1);
}

void ChannelChart::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    ResetZoom();
    // Qt delivers the first click's press and release first, so RecordClicked has already gone
    // out.
    emit ZoomResetByDoubleClick();
}

void ChannelChart::keyPressEvent(QKeyEvent* event) {
    const QRect plot = PlotArea();
    const double middle = plot.left() + plot.width() / 2.0;
    // A tenth of the view's width, e.g. 20 rows for a view 200 rows wide.
    const double panStep = (viewHi_ - viewLo_) * kPanShare;
    switch (event->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal: ZoomAt(kZoomPerNotch, middle); break;
        case Qt::Key_Minus: ZoomAt(1 / kZoomPerNotch, middle); break;
        case Qt::Key_Left: SetView(viewLo_ - panStep, viewHi_ - panStep); break;
        case Qt::Key_Right: SetView(viewLo_ + panStep, viewHi_ + panStep); break;
        case Qt::Key_0: ResetZoom(); break;
        case Qt::Key_Menu: {
            const QPoint at = plot.center();
            // Opened from the keyboard, the menu appears at the plot's centre.
            QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, mapToGlobal(at));
            contextMenuEvent(&menu);
            break;
        }
        // Other keys go to QWidget and skip the accept below.
        default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void ChannelChart::ShowSpan(double first, double last) {
    // !(last >= first) also rejects NaN ends.
    if (order_.empty() || !(last >= first)) return;
    // When the median spacing is not positive, a fixed pad of 30 is used.
    const double pad = medianSpacing_ > 0 ? medianSpacing_ / 2 : 30;  // as BuildOrder pads
    // A span that, with its padding, covers the full width shows everything, so it is not marked
    // as zoomed.
    if (last - first + 2 * pad >= fullHi_ - fullLo_) return ResetZoom();
    SetView(first - pad, last + pad);
}

void ChannelChart::leaveEvent(QEvent* /*event*/) {
    SetHover(-1);
}

void ChannelChart::SetHover(int row) {
    if (row == hoverRow_) return;
    // The drawing is kept: only the strips of the old and the new cursor line are painted.
    const QRect plot = PlotArea();
    const auto strip = [&](int r) {
        const int position = r >= 0 && r < rows_ ? positionOfRow_[static_cast<std::size_t>(r)] : -1;
        if (position < 0) return QRect();
        const int x =
            static_cast<int>(std::lround(PixelOf(xs_[static_cast<std::size_t>(position)])));
        // A strip 13 pixels wide centred on the line, reaching 6 pixels beyond the plot's top and
        // bottom. Both the old and the new strip are updated, so the old line is erased. A row
        // with no position gives an empty rect, which repaints nothing.
        return QRect(x - 6, plot.top() - 6, 13, plot.height() + 12);
    };
    update(strip(hoverRow_));
    hoverRow_ = row;
    update(strip(hoverRow_));
}

void ChannelChart::contextMenuEvent(QContextMenuEvent* event) {
    // The menu is built anew on each opening, so the check mark follows timeAxis_. The actions and
    // their connections end with the menu once exec returns.
    QMenu menu(this);
    QAction* timeAxis = menu.addAction(QStringLiteral("Time axis (UTC)"));
    timeAxis->setCheckable(true);
    timeAxis->setChecked(timeAxis_);
    connect(timeAxis, &QAction::toggled, this, &ChannelChart::SetTimeAxis);
    connect(menu.addAction(QStringLiteral("Reset zoom")), &QAction::triggered, this,
            &ChannelChart::ResetZoom);
    connect(menu.addAction(QStringLiteral("Copy chart")), &QAction::triggered, this,
            &ChannelChart::CopyImage);
    connect(menu.addAction(QStringLiteral("Save chart as\u2026")), &QAction::triggered, this,
            &ChannelChart::SaveChartAs);
    menu.exec(event->globalPos());
}

void ChannelChart::SaveChartAs() {
    const QString path =
        SaveNameChooser
            ? SaveNameChooser()
            : QFileDialog::getSaveFileName(
                  this, QStringLiteral("Save chart as"), QString(),
                  QStringLiteral(
                      "PNG image, name@2x.png for twice the size (*.png);;SVG drawing (*.svg)"));
    // An empty name means the dialog or SaveNameChooser was cancelled.
    if (!path.isEmpty()) SaveImage(path);
}

bool ChannelChart::SaveImage(const QString& path) {
    const SavedPicture saved = SavePicture(
        path, PictureSize(), PictureTitle(), QStringLiteral("chart"),
        [this](QPainter& painter) { DrawPicture(painter); }, devicePixelRatioF());
    emit StatusMessage(saved.StatusText());
    return saved.Saved();
}

void ChannelChart::CopyImage() {
    // The image is sized in device pixels, so the copy is as sharp as the screen. At a ratio of 2,
    // an 800 x 600 picture becomes 1600 x 1200.
    QImage image(PictureSize() * devicePixelRatioF(), QImage::Format_RGB32);
    image.setDevicePixelRatio(devicePixelRatioF());
    {
        // The painter must end before the image is encoded, hence the inner scope.
        QPainter painter(&image);
        DrawPicture(painter);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The clipboard takes ownership of the QMimeData. The PNG bytes and the image data are both
    // offered, so applications that take either can paste.
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), png);
    data->setImageData(image);
    QApplication::clipboard()->setMimeData(data);
    emit StatusMessage(QStringLiteral("chart copied to the clipboard"));
}

}  // namespace kx
