// The map's data, view and mouse: the track rebuilt when the records changed, the projection,
// zoom and pan, the fix under the mouse, a click that picks a record, and saving the picture.

#include "ui/map_view.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "decode/value_text.h"
#include "track/track_fix.h"
#include "ui/picture_file.h"

namespace kx {

namespace {

// One wheel notch multiplies the zoom by this and a notch back divides by it, so two notches in
// give 1.25 × 1.25 = 1.5625.
constexpr double kZoomPerNotch = 1.25;
// ZoomAt and ShowArea clamp the zoom to between 1 and this, so at most 360/64 = 5.625° of
// longitude fill the map.
constexpr double kLargestZoom = 64;
constexpr int kScaleWidth = 92;  // the colour scale right of the map
constexpr int kMargin = 4;
// FixNear compares squared distances and starts from 8 × 8 = 64, so a fix further than 8 pixels
// away is never picked.
constexpr double kHoverReach = 8;  // pixels from a fix that still point at it

// Copies exactly `text.size()` bytes, one character per byte, so the result does not depend on a
// terminating zero.
QString Latin1(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// "45.123456° N" / "12.5° W".
QString DegreesText(double value, char positive, char negative) {
    // Always six decimals, with the sign moved into the hemisphere letter: -12.5 with 'E' and 'W'
    // gives "12.500000° W". Zero counts as positive.
    return QString::number(std::fabs(value), 'f', 6) + QStringLiteral("\u00B0 ") +
           QChar(value < 0 ? negative : positive);
}

}  // namespace

// The coastlines are read once, here. Mouse tracking lets mouseMoveEvent update the hover with no
// button held. When no fix is near the mouse, event() leaves the tooltip event to QWidget, which
// shows this text.
MapView::MapView(QWidget* parent, const std::string& coastlineFile)
    : QWidget(parent), coastlines_(ReadCoastlines(coastlineFile)) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setToolTip(QStringLiteral("ground track"));
}

// Keeps a pointer to `store`, so the store must outlive this view or be replaced by a later
// SetTrack. Nothing is built here; the track is only marked stale. The hover is cleared because
// its index points into the old track.
void MapView::SetTrack(const RecordStore& store, int channel, const QString& caption,
                       const QString& unit) {
    store_ = &store;
    channel_ = channel;
    caption_ = caption;
    unit_ = unit;
    trackStale_ = true;
    hoverPoint_ = -1;
    ViewChanged();
}

// While the track is stale, markedPoint_ stays -1 and RebuildIfNeeded finds the point. The loop
// does not stop at a match, so the last point with that record wins.
void MapView::MarkRecord(int record) {
    if (record == markedRecord_) return;
    markedRecord_ = record;
    markedPoint_ = -1;
    if (!trackStale_) {
        for (std::size_t i = 0; i < track_.points.size(); ++i) {
            if (track_.points[i].record == record) markedPoint_ = static_cast<int>(i);
        }
    }
    update();
}

// Builds the track first when it is stale, so the returned reference always matches the records
// now in the store.
const MapTrack& MapView::Track() {
    RebuildIfNeeded();
    return track_;
}

// Without a store the track is empty. Crossing points carry record 0, so the `markedRecord_ > 0`
// test keeps them from being marked. Projecting last keeps pixels_ the same length as
// track_.points, which FixNear indexes in step.
void MapView::RebuildIfNeeded() {
    if (!trackStale_) return;
    trackStale_ = false;
    track_ = store_ ? BuildMapTrack(*store_, channel_) : MapTrack{};
    markedPoint_ = -1;
    for (std::size_t i = 0; i < track_.points.size(); ++i) {
        if (track_.points[i].record == markedRecord_ && markedRecord_ > 0)
            markedPoint_ = static_cast<int>(i);
    }
    ProjectPoints();
}

// The map area is inset 4 pixels on every side and a further 92 on the right for the colour scale.
// An 800×400 widget gives a 700×392 map area.
QRect MapView::MapArea() const {
    return rect().adjusted(kMargin, kMargin, -kMargin - kScaleWidth, -kMargin);
}

// The scale is the largest that fits the whole world at zoom 1. In a 700×392 area it is
// min(700/360, 392/180) ≈ 1.944 px per degree. With the centre at 0,0, longitude 90 then lies 175
// px right of the area's centre. The sign flips for latitude because pixel y grows downward.
QPointF MapView::PixelOf(double longitude, double latitude) const {
    const QRectF area = MapArea();
    const double perDegree = std::min(area.width() / 360, area.height() / 180) * zoom_;
    return {area.center().x() + (longitude - centre_.x()) * perDegree,
            area.center().y() - (latitude - centre_.y()) * perDegree};
}

QRectF MapView::WorldRect() const {
    return QRectF(PixelOf(-180, 90), PixelOf(180, -90));
}

// Finds the longitude and latitude under `pixel` at the old zoom, then solves for the centre that
// puts them back under `pixel` at the new zoom. An empty map area gives a scale of 0, and then
// nothing changes. ViewChanged may still clamp the latitude near the poles, so the point can drift
// there.
void MapView::ZoomAt(double factor, QPointF pixel) {
    const QRectF area = MapArea();
    const double perDegree = std::min(area.width() / 360, area.height() / 180);
    if (perDegree <= 0) return;
    // The place under the pixel stays under it.
    const double longitude = centre_.x() + (pixel.x() - area.center().x()) / (perDegree * zoom_);
    const double latitude = centre_.y() - (pixel.y() - area.center().y()) / (perDegree * zoom_);
    zoom_ = std::clamp(zoom_ * factor, 1.0, kLargestZoom);
    centre_ = {longitude - (pixel.x() - area.center().x()) / (perDegree * zoom_),
               latitude + (pixel.y() - area.center().y()) / (perDegree * zoom_)};
    ViewChanged();
}

void MapView::ResetView() {
    zoom_ = 1;
    centre_ = {0, 0};
    ViewChanged();
}

// For example, 10°–30° E and 40°–50° N give a width of 24 and a height of 12. The zoom is then
// min(15, 15) = 15, centred on 20°, 45°. A centre beyond 180 is wrapped by ViewChanged.
void MapView::ShowArea(double west, double south, double east, double north) {
    // A tenth of the area's size beyond each edge, and a few degrees at least for a short pass.
    constexpr double kRoomAround = 1.2;
    constexpr double kSmallestArea = 5;
    const double width = std::max((east - west) * kRoomAround, kSmallestArea);
    const double height = std::max((north - south) * kRoomAround, kSmallestArea);
    // At zoom z the map shows at least 360/z by 180/z degrees, whatever its shape.
    zoom_ = std::clamp(std::min(360 / width, 180 / height), 1.0, kLargestZoom);
    centre_ = {(west + east) / 2, (south + north) / 2};
    ViewChanged();
}

// Crossing points (record 0) are left out because they lie on the antimeridian and would stretch
// the span.
void MapView::ShowWholeTrack() {
    RebuildIfNeeded();
    std::vector<QPointF> fixes;
    for (const MapTrack::Point& point : track_.points) {
        if (point.record != 0) fixes.emplace_back(point.longitude, point.latitude);
    }
    ShowFixes(fixes);
}

// With fixes at 170 and -170, the plain span is 340° but the shifted span is 170 to 190, only 20°,
// so the view centres on 180. A tie keeps the plain span. The starting values 540 and -180 lie
// outside the shifted range of 0 to 360, so the first fix sets both.
void MapView::ShowFixes(const std::vector<QPointF>& fixes) {
    if (fixes.empty()) return ResetView();
    // The longitudes' span the usual way and with the western ones moved 360° east: fixes
    // across the antimeridian are closer together the second way.
    double west = 180, east = -180, south = 90, north = -90;
    double westShifted = 540, eastShifted = -180;
    for (const QPointF& fix : fixes) {
        west = std::min(west, fix.x());
        east = std::max(east, fix.x());
        const double shifted = fix.x() < 0 ? fix.x() + 360 : fix.x();
        westShifted = std::min(westShifted, shifted);
        eastShifted = std::max(eastShifted, shifted);
        south = std::min(south, fix.y());
        north = std::max(north, fix.y());
    }
    if (eastShifted - westShifted < east - west) {
        ShowArea(westShifted, south, eastShifted, north);
    } else {
        ShowArea(west, south, east, north);
    }
}

// Offsets are whole world widths in pixels, tried in the order 0, -1, +1. The world itself is
// always drawn; a copy is drawn only when it overlaps the strip one world wide around the centre.
// With the centre at 170°, the world ends 10° east of the centre, so the +1 copy overlaps and is
// drawn.
std::vector<double> MapView::CopyOffsets() const {
    const QRectF area = MapArea();
    const double perDegree = std::min(area.width() / 360, area.height() / 180) * zoom_;
    const QRectF shown = OneWorldAroundCentre();
    std::vector<double> offsets;
    for (const int copy : {0, -1, 1}) {
        const QRectF world = WorldRect().translated(copy * 360 * perDegree, 0);
        if (copy == 0 || world.intersects(shown)) offsets.push_back(copy * 360 * perDegree);
    }
    return offsets;
}

// The strip runs 180° either side of the centre, cut to the map area. Right and bottom get +1
// because QRect's right() and bottom() are the last pixel inside, not the edge.
QRectF MapView::OneWorldAroundCentre() const {
    const QRectF area = MapArea();
    const double left = PixelOf(centre_.x() - 180, 0).x();
    const double right = PixelOf(centre_.x() + 180, 0).x();
    return QRectF(QPointF(std::max(area.left(), left), area.top()),
                  QPointF(std::min(area.right() + 1.0, right), area.bottom() + 1.0));
}

// The wrap maps longitude into [-180, 180): 190 becomes 190 - 360 × floor(370/360) = -170, and 180
// becomes -180. halfHeight is the number of degrees from the centre to the top edge. Once it
// reaches 90, the whole height fits and the centre goes to the equator. Projection is skipped
// while the track is stale, because RebuildIfNeeded projects anyway.
void MapView::ViewChanged() {
    // East and west the map wraps round (the centre stays within -180 to 180); north and south
    // the centre moves no further than the poles allow.
    const QRectF area = MapArea();
    const double perDegree = std::min(area.width() / 360, area.height() / 180) * zoom_;
    centre_.setX(centre_.x() - 360 * std::floor((centre_.x() + 180) / 360));
    if (perDegree > 0) {
        const double halfHeight = area.height() / 2 / perDegree;
        centre_.setY(halfHeight >= 90 ? 0
                                      : std::clamp(centre_.y(), -90 + halfHeight, 90 - halfHeight));
    }
    drawingValid_ = false;
    if (!trackStale_) ProjectPoints();
    update();
}

void MapView::ProjectPoints() {
    pixels_.resize(track_.points.size());
    for (std::size_t i = 0; i < track_.points.size(); ++i) {
        pixels_[i] = PixelOf(track_.points[i].longitude, track_.points[i].latitude);
    }
}

// Points outside the map area, such as over the colour scale, find nothing. Each drawn copy is
// tested, so a fix shown in a wrapped copy can be hit too. With `<=`, a later point or copy at the
// same distance replaces an earlier one.
int MapView::FixNear(QPointF pixel) {
    RebuildIfNeeded();
    if (!MapArea().contains(pixel.toPoint())) return -1;
    int nearest = -1;
    double best = kHoverReach * kHoverReach;
    for (const double offset : CopyOffsets()) {
        for (std::size_t i = 0; i < pixels_.size(); ++i) {
            if (track_.points[i].record == 0) continue;
            const double dx = pixels_[i].x() + offset - pixel.x();
            const double dy = pixels_[i].y() - pixel.y();
            const double distance = dx * dx + dy * dy;
            if (distance <= best) {
                best = distance;
                nearest = static_cast<int>(i);
            }
        }
    }
    return nearest;
}

// The point comes from FixNear, which never returns crossing points, so fix.record is a real
// record. The altitude is left blank when the altitude channel has no text. The channel line is
// added only when its value has text, and the unit only when it is set.
QString MapView::HoverText(int point) const {
    if (point < 0 || point >= static_cast<int>(track_.points.size()) || !store_) return {};
    const MapTrack::Point& fix = track_.points[static_cast<std::size_t>(point)];
    const TelemetryRecord& record = store_->At(fix.record);
    const auto altitude =
        ChannelValueText(kGpsAltitudeChannel, record.ChannelValues[kGpsAltitudeChannel]);
    QString text = QStringLiteral("Record %1\nReceived %2\n%3, %4, %5 km")
                       .arg(fix.record)
                       .arg(Latin1(record.RxTimestamp))
                       .arg(DegreesText(fix.latitude, 'N', 'S'))
                       .arg(DegreesText(fix.longitude, 'E', 'W'))
                       .arg(Latin1(altitude.value_or(std::string())));
    if (const auto value = ChannelValueText(channel_, fix.value)) {
        text += QStringLiteral("\n") + caption_ + QStringLiteral(": ") + Latin1(*value);
        if (!unit_.isEmpty()) text += QStringLiteral(" ") + unit_;
    }
    return text;
}

// Repaints only when the hovered point changes, so moving within reach of the same fix costs
// nothing.
void MapView::SetHover(int point) {
    if (point == hoverPoint_) return;
    hoverPoint_ = point;
    update();
}

// A tooltip over a fix shows the hover text and is consumed; anywhere else QWidget handles it.
bool MapView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (const int point = FixNear(help->pos()); point >= 0) {
            SetHover(point);
            QToolTip::showText(help->globalPos(), HoverText(point), this);
            return true;
        }
    }
    return QWidget::event(event);
}

// A new size changes the map area and the scale, so the centre is clamped again and the points are
// projected again.
void MapView::resizeEvent(QResizeEvent* /*event*/) {
    ViewChanged();
}

// angleDelta counts eighths of a degree, 120 to a standard notch, so a finer wheel's 60 zooms by
// 1.25^0.5 ≈ 1.118. A purely horizontal scroll has y = 0 and is ignored, so it passes on to the
// parent.
void MapView::wheelEvent(QWheelEvent* event) {
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0) return event->ignore();
    ZoomAt(std::pow(kZoomPerNotch, notches), event->position());
    event->accept();
}

// Only the left button starts a press. The centre is saved so that a drag can pan relative to
// where it began.
void MapView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressed_ = true;
    dragging_ = false;
    pressPos_ = event->position();
    pressCentre_ = centre_;
}

// Movement below the platform's drag distance leaves the press a click. The pan is computed from
// the press position and centre rather than step by step, so rounding errors do not add up. Moving
// the mouse down raises the latitude because screen y grows downward. Without a drag, the hover
// follows the mouse, and a tooltip already open is moved along with it.
void MapView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF pos = event->position();
    if (pressed_ && (event->buttons() & Qt::LeftButton)) {
        if (!dragging_ &&
            (pos - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
            dragging_ = true;
        }
        if (dragging_) {
            // The map follows the mouse.
            const QRectF area = MapArea();
            const double perDegree = std::min(area.width() / 360, area.height() / 180) * zoom_;
            centre_ = {pressCentre_.x() - (pos.x() - pressPos_.x()) / perDegree,
                       pressCentre_.y() + (pos.y() - pressPos_.y()) / perDegree};
            ViewChanged();
            return;
        }
    }
    const int point = FixNear(pos);
    SetHover(point);
    if (QToolTip::isVisible() && point >= 0) {
        QToolTip::showText(event->globalPosition().toPoint(), HoverText(point), this);
    }
}

// Only a release with no drag counts as a click, and it emits the record of the fix under the
// mouse, if there is one. Both flags are cleared first, so the next press starts fresh.
void MapView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(event);
    const bool click = !dragging_;
    pressed_ = false;
    dragging_ = false;
    if (!click) return;
    if (const int point = FixNear(event->position()); point >= 0) {
        emit RecordClicked(track_.points[static_cast<std::size_t>(point)].record);
    }
}

// A left double-click goes back to the whole world.
void MapView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    ResetView();
}

void MapView::leaveEvent(QEvent* /*event*/) {
    SetHover(-1);
}

// exec blocks until the menu closes, and the menu lives on the stack, so its actions' connections
// end with it.
void MapView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    connect(menu.addAction(QStringLiteral("Show the whole world")), &QAction::triggered, this,
            &MapView::ResetView);
    connect(menu.addAction(QStringLiteral("Save map as\u2026")), &QAction::triggered, this,
            &MapView::SaveMapAs);
    menu.exec(event->globalPos());
}

// A caller can set SaveNameChooser in place of the file dialog. An empty name saves nothing.
void MapView::SaveMapAs() {
    const QString path = SaveNameChooser
                             ? SaveNameChooser()
                             : QFileDialog::getSaveFileName(
                                   this, QStringLiteral("Save map as"), QString(),
                                   QStringLiteral("PNG image, name@2x.png for twice the size "
                                                  "(*.png);;SVG drawing (*.svg)"));
    if (!path.isEmpty()) SaveImage(path);
}

// The map is drawn through Draw at the widget's size and device pixel ratio. A status message is
// sent whether the save succeeded or failed.
bool MapView::SaveImage(const QString& path) {
    const SavedPicture saved = SavePicture(
        path, size(), QStringLiteral("Ground track"), QStringLiteral("map"),
        [this](QPainter& painter) { Draw(painter); }, devicePixelRatioF());
    emit StatusMessage(saved.StatusText());
    return saved.Saved();
}

}  // namespace kx
