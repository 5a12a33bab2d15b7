// Drawing the map: sea and land, the graticule, the track coloured by value with its scale,
// and the marks of the record in view and of the fix under the mouse.

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>

#include "decode/value_text.h"
#include "ui/map_view.h"
#include "ui/window_look.h"

namespace kx {

namespace {

const QColor kSeaColour(170, 205, 230);
const QColor kLandColour(236, 231, 214);
const QColor kCoastColour(140, 140, 128);
const QColor kGraticuleColour(120, 150, 180);
const QColor kMarkerColour(255, 0, 255);
constexpr int kGraticuleStep = 30;  // degrees
constexpr int kColourSteps = 32;    // the track's colours, lowest value to highest
constexpr double kTrackWidth = 2.5;
constexpr double kShortestSegment = 1.5 * 1.5;  // squared pixels

// The colour scale, lowest to highest: blue, cyan, green, yellow, red.
const std::array<QColor, 5> kScaleStops = {QColor(49, 54, 149), QColor(69, 170, 220),
                                           QColor(90, 180, 80), QColor(250, 210, 60),
                                           QColor(200, 30, 30)};

// Linear blend between neighbouring stops. For example t = 0.6 gives at = 2.4, low = 2 and f =
// 0.4, which is 40% of the way from green to yellow. For t = 1, at = 4 is capped to 3.999, so low
// = 3 and f = 1.0 gives pure red, and low + 1 stays inside the array.
QColor ScaleColour(double t) {
    const double at = std::clamp(t, 0.0, 1.0) * (kScaleStops.size() - 1);
    const auto low = static_cast<std::size_t>(std::min(at, kScaleStops.size() - 1.001));
    const double f = at - static_cast<double>(low);
    const QColor& a = kScaleStops[low];
    const QColor& b = kScaleStops[low + 1];
    return QColor::fromRgbF(static_cast<float>(a.redF() + f * (b.redF() - a.redF())),
                            static_cast<float>(a.greenF() + f * (b.greenF() - a.greenF())),
                            static_cast<float>(a.blueF() + f * (b.blueF() - a.blueF())));
}

// The step (0 to kColourSteps - 1) of a value within the track's range.
int ColourStep(const MapTrack& track, double value) {
    // For example, with a range of 10 to 20, the value 15 gives t = 0.5 and step 16. The value 20
    // gives 32, clamped to 31. A range with no span puts every value on step 16.
    const double span = track.maxValue - track.minValue;
    const double t = span > 0 ? (value - track.minValue) / span : 0.5;
    return std::clamp(static_cast<int>(t * kColourSteps), 0, kColourSteps - 1);
}

// Whether an edge of a land outline is where the data cut the land apart (along the prime
// meridian, the antimeridian or the South Pole's parallel) rather than a coast.
bool IsCut(const GeoPoint& a, const GeoPoint& b) {
    // The test uses exact equality of the coordinates, so only edges lying exactly on those lines
    // count as cuts.
    const bool sameMeridian =
        a.longitude == b.longitude && (a.longitude == 0 || std::fabs(a.longitude) == 180);
    return sameMeridian || (a.latitude == -90 && b.latitude == -90);
}

QString ValueLabel(int channel, double value) {
    // Channels without a text form of their values are labelled with the plain number.
    const auto text = ChannelValueText(channel, value);
    return text ? QString::fromLatin1(text->data(), static_cast<qsizetype>(text->size()))
                : QString::number(value);
}

}  // namespace

void MapView::paintEvent(QPaintEvent* /*event*/) {
    // The base layers are cached in a pixmap at device pixel size. It is redrawn only when
    // invalidated or when the size or pixel ratio changes, while the marks are drawn over it on
    // every paint, so a mouse move does not redraw land and track.
    RebuildIfNeeded();
    const qreal ratio = devicePixelRatioF();
    if (!drawingValid_ || drawing_.size() != size() * ratio) {
        drawing_ = QPixmap(size() * ratio);
        drawing_.setDevicePixelRatio(ratio);
        QPainter painter(&drawing_);
        DrawBase(painter);
        drawingValid_ = true;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, drawing_);
    DrawMarks(painter);
}

void MapView::Draw(QPainter& painter) {
    // The same layers straight onto the given painter, without the cached pixmap.
    RebuildIfNeeded();
    DrawBase(painter);
    DrawMarks(painter);
}

void MapView::DrawBase(QPainter& painter) const {
    painter.fillRect(rect(), kWindowColour);
    painter.save();
    painter.setClipRect(MapArea());
    // The map area is first filled darker than the window, and that shade shows wherever no world
    // copy covers it.
    painter.fillRect(MapArea(), kWindowColour.darker(110));
    // One world's width around the centre, from copies of the world where it reaches across
    // the antimeridian.
    painter.setClipRect(OneWorldAroundCentre());
    // Each offset shifts one copy of the world horizontally, and all layers are drawn once per
    // copy.
    for (const double offset : CopyOffsets()) {
        painter.save();
        painter.translate(offset, 0);
        painter.fillRect(WorldRect(), kSeaColour);
        DrawLand(painter);
        DrawGraticule(painter);
        DrawTrack(painter);
        painter.restore();
    }
    painter.restore();
    // The message appears only when records exist but none gave a fix; an empty store shows the
    // bare map.
    if (store_ && store_->RecordCount() > 0 && track_.fixes == 0) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(MapArea(), Qt::AlignCenter, QStringLiteral("no GPS fixes"));
    }
    painter.setPen(kCoastColour);
    painter.drawRect(MapArea().adjusted(0, 0, -1, -1));
    DrawColourScale(painter);
}

void MapView::DrawLand(QPainter& painter) const {
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The map's area in the coordinates of the world copy being drawn.
    const QRectF area = painter.transform().inverted().mapRect(QRectF(MapArea()));
    QPolygonF polygon;
    std::vector<QLineF> coast;
    for (const std::vector<GeoPoint>& ring : coastlines_.rings) {
        // The polygon is reused from ring to ring, and resized rather than rebuilt.
        polygon.resize(static_cast<qsizetype>(ring.size()));
        for (std::size_t i = 0; i < ring.size(); ++i) {
            polygon[static_cast<qsizetype>(i)] = PixelOf(ring[i].longitude, ring[i].latitude);
        }
        // Rings outside the area are skipped for both the fill and the coast edges.
        if (!polygon.boundingRect().intersects(area)) continue;
        painter.setPen(Qt::NoPen);
        painter.setBrush(kLandColour);
        painter.drawPolygon(polygon);
        for (std::size_t i = 0; i < ring.size(); ++i) {
            // The modulo closes the ring with the edge from its last point back to its first.
            const std::size_t next = (i + 1) % ring.size();
            // Cut edges are filled as land but not outlined, so the data's cuts do not show as
            // coast.
            if (IsCut(ring[i], ring[next])) continue;
            coast.emplace_back(polygon[static_cast<qsizetype>(i)],
                               polygon[static_cast<qsizetype>(next)]);
        }
    }
    painter.setBrush(Qt::NoBrush);
    // A width of 0 gives a cosmetic pen one device pixel wide, whatever the transform.
    painter.setPen(QPen(kCoastColour, 0));
    painter.drawLines(coast.data(), static_cast<int>(coast.size()));
    if (!coastlines_.error.empty()) {
        painter.setPen(ReadableOn(kGreyText, kSeaColour));
        painter.drawText(area.adjusted(6, 0, -6, -4), Qt::AlignLeft | Qt::AlignBottom,
                         QString::fromStdString(coastlines_.error));
    }
}

void MapView::DrawGraticule(QPainter& painter) const {
    QColor line = kGraticuleColour;
    line.setAlpha(110);
    painter.setPen(QPen(line, 0, Qt::DashLine));
    const QRectF world = WorldRect();
    // Meridians every 30 degrees from -180 to 180 inclusive: 13 lines, and 7 parallels below.
    for (int longitude = -180; longitude <= 180; longitude += kGraticuleStep) {
        const double x = PixelOf(longitude, 0).x();
        painter.drawLine(QPointF(x, world.top()), QPointF(x, world.bottom()));
    }
    for (int latitude = -90; latitude <= 90; latitude += kGraticuleStep) {
        const double y = PixelOf(0, latitude).y();
        painter.drawLine(QPointF(world.left(), y), QPointF(world.right(), y));
    }
    // Degrees along the map's left and bottom edges.
    const QRectF area = MapArea();
    QFont small = font();
    small.setPointSizeF(font().pointSizeF() * 0.85);
    painter.setFont(small);
    painter.setPen(kGraticuleColour.darker(160));
    // Only -60 to 60 are labelled, so no labels stand on the poles' parallels at the world's top
    // and bottom edges.
    for (int latitude = -60; latitude <= 60; latitude += kGraticuleStep) {
        const double y = PixelOf(0, latitude).y();
        const QString text = latitude == 0 ? QStringLiteral("0\u00B0")
                                           : QStringLiteral("%1\u00B0%2")
                                                 .arg(std::abs(latitude))
                                                 .arg(latitude < 0 ? 'S' : 'N');
        // The larger of the two left edges keeps the label inside both the map and the world when
        // the world is narrower than the map.
        painter.drawText(QPointF(std::max(area.left(), world.left()) + 3, y - 2), text);
    }
    for (int longitude = -150; longitude <= 150; longitude += kGraticuleStep) {
        const double x = PixelOf(longitude, 0).x();
        if (x < area.left()) continue;  // the label would stand half outside the map
        const QString text = longitude == 0 ? QStringLiteral("0\u00B0")
                                            : QStringLiteral("%1\u00B0%2")
                                                  .arg(std::abs(longitude))
                                                  .arg(longitude < 0 ? 'W' : 'E');
        painter.drawText(QPointF(x + 2, std::min(area.bottom(), world.bottom()) - 3), text);
    }
}

void MapView::DrawTrack(QPainter& painter) const {
    // Segments gathered by colour, so that each colour is one call; a segment takes the colour
    // of its later end.
    std::array<std::vector<QLineF>, kColourSteps> segments;
    std::array<std::vector<QPointF>, kColourSteps> dots;
    // The area is widened by 4 pixels, so segments with an end just outside, whose wide pen
    // reaches in, are still drawn.
    const QRectF visible =
        painter.transform().inverted().mapRect(QRectF(MapArea())).adjusted(-4, -4, 4, 4);
    for (std::size_t line = 0; line < track_.lineStarts.size(); ++line) {
        const int begin = track_.lineStarts[line];
        const int end = track_.LineEnd(line);
        // A line of a single point cannot be drawn as a segment, so it becomes a dot of radius 3
        // in its value's colour.
        if (end - begin == 1) {
            const auto i = static_cast<std::size_t>(begin);
            dots[static_cast<std::size_t>(ColourStep(track_, track_.points[i].value))].push_back(
                pixels_[i]);
            continue;
        }
        // Fixes closer than a pixel and a half to the last one drawn are passed over (the
        // line's last point never is): at the whole world's size a pass's fixes lie about a
        // pixel apart, and drawing each one would cost without showing more.
        QPointF from = pixels_[static_cast<std::size_t>(begin)];
        for (int i = begin + 1; i < end; ++i) {
            const QPointF& to = pixels_[static_cast<std::size_t>(i)];
            const QPointF step = to - from;
            // The distance is compared squared, without a square root: a step of (1, 1) gives 2,
            // below 2.25, and is skipped unless it reaches the line's last point.
            if (i + 1 < end && step.x() * step.x() + step.y() * step.y() < kShortestSegment) {
                continue;
            }
            // A segment is kept when either of its ends lies in the widened area.
            if (visible.contains(from) || visible.contains(to)) {
                const int colour =
                    ColourStep(track_, track_.points[static_cast<std::size_t>(i)].value);
                segments[static_cast<std::size_t>(colour)].emplace_back(from, to);
            }
            // from moves on even for segments left out, so the next segment starts at the right
            // point.
            from = to;
        }
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (int step = 0; step < kColourSteps; ++step) {
        // Each step takes the colour at its middle: step 0 uses t = 0.5 / 32.
        const QColor colour = ScaleColour((step + 0.5) / kColourSteps);
        const auto s = static_cast<std::size_t>(step);
        if (!segments[s].empty()) {
            painter.setPen(QPen(colour, kTrackWidth, Qt::SolidLine, Qt::RoundCap));
            painter.drawLines(segments[s].data(), static_cast<int>(segments[s].size()));
        }
        if (!dots[s].empty()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            for (const QPointF& dot : dots[s]) painter.drawEllipse(dot, 3.0, 3.0);
            painter.setBrush(Qt::NoBrush);
        }
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
}

void MapView::DrawColourScale(QPainter& painter) const {
    const QRect area = MapArea();
    // The strip starts 12 pixels right of the map and runs to 2 pixels short of the widget's right
    // edge.
    const QRect strip(area.right() + 12, area.top(), rect().right() - area.right() - 14,
                      area.height());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    // Pen and font are set before this return, and without fixes no title, bar or labels are
    // drawn.
    if (track_.fixes == 0) {
        return;  // the map says "no GPS fixes" when there are records
    }
    const QString title =
        unit_.isEmpty() ? caption_ : caption_ + QStringLiteral(" (") + unit_ + ')';
    const QRect titleRect =
        painter.boundingRect(strip, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, title);
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, title);
    const int line = painter.fontMetrics().height();
    // The bar starts one text line below the title and stops one line short of the bottom, leaving
    // room for the minimum's label.
    const QRect bar(strip.left(), titleRect.bottom() + line, 14,
                    strip.bottom() - titleRect.bottom() - 2 * line);
    // The gradient runs from bottom to top, so the lowest value sits at the bottom as in
    // ScaleColour.
    QLinearGradient gradient(bar.bottomLeft(), bar.topLeft());
    for (std::size_t i = 0; i < kScaleStops.size(); ++i) {
        gradient.setColorAt(static_cast<double>(i) / (kScaleStops.size() - 1), kScaleStops[i]);
    }
    painter.fillRect(bar, gradient);
    painter.drawRect(bar.adjusted(0, 0, -1, -1));
    // The labels' rectangle reaches half a line above and below the bar, so the maximum's label
    // centres on the bar's top and the minimum's label on its bottom.
    const QRect labels(bar.right() + 4, bar.top() - line / 2, strip.right() - bar.right() - 4,
                       bar.height() + line);
    painter.drawText(labels, Qt::AlignLeft | Qt::AlignTop, ValueLabel(channel_, track_.maxValue));
    painter.drawText(labels, Qt::AlignLeft | Qt::AlignBottom,
                     ValueLabel(channel_, track_.minValue));
}

void MapView::DrawMarks(QPainter& painter) const {
    painter.save();
    painter.setClipRect(MapArea());
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Clipped to both the map area and one world's width, as for the base layers.
    painter.setClipRect(OneWorldAroundCentre(), Qt::IntersectClip);
    for (const double offset : CopyOffsets()) {
        // An index outside pixels_, such as a negative one, draws no ring.
        if (hoverPoint_ >= 0 && hoverPoint_ < static_cast<int>(pixels_.size())) {
            painter.setPen(QPen(Qt::black, 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(pixels_[static_cast<std::size_t>(hoverPoint_)] + QPointF(offset, 0),
                                7.0, 7.0);
        }
        // The marked point is drawn after the hover ring, so its filled dot lies on top.
        if (markedPoint_ >= 0 && markedPoint_ < static_cast<int>(pixels_.size())) {
            const QPointF at = pixels_[static_cast<std::size_t>(markedPoint_)] + QPointF(offset, 0);
            painter.setPen(QPen(Qt::black, 1.5));
            painter.setBrush(kMarkerColour);
            painter.drawEllipse(at, 5.5, 5.5);
        }
    }
    painter.restore();
}

}  // namespace kx
