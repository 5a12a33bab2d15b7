// Painting the chart: axes, bars or lines, the legend, and the cursor line over the kept
// drawing.

#include <QFontMetrics>
#include <QLineF>
#include <QPaintEvent>
#include <QPainter>
#include <QPointF>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "ui/channel_chart.h"
#include "ui/chart_layout.h"

namespace kx {

using namespace chart;

namespace {

int Pixel(double x) {
    return static_cast<int>(std::lround(x));
}

// Fills column i (from x = `left`) for `heights[i]` pixel rows above (`up`) or below the row
// `base`, with one rectangle per step of the outline rather than one per column: the fill
// costs about as much per pixel row as per pixel, so hundreds of one-pixel columns are its
// dearest case. The same pixels either way.
void FillHistogram(QPainter& painter, int left, int base, bool up, const std::vector<int>& heights,
                   const QColor& colour) {
    struct Level {
        int height;
        int start;
    };
    std::vector<Level> open;  // heights rising; rows below each level's are filled already
    const auto fill = [&](int from, int to, int low, int high) {
        painter.fillRect(QRect(left + from, up ? base - high : base + low, to - from, high - low),
                         colour);
    };
    const int columns = static_cast<int>(heights.size());
    for (int x = 0; x <= columns; ++x) {
        const int height = x < columns ? heights[static_cast<std::size_t>(x)] : 0;
        int start = x;
        while (!open.empty() && open.back().height > height) {
            const Level level = open.back();
            open.pop_back();
            fill(level.start, x, std::max(height, open.empty() ? 0 : open.back().height),
                 level.height);
            start = level.start;
        }
        if (height > 0 && (open.empty() || open.back().height < height)) {
            open.push_back({height, start});
        }
    }
}

}  // namespace

void ChannelChart::paintEvent(QPaintEvent* /*event*/) {
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = size() * ratio;
    if (!drawingValid_ || drawing_.size() != pixels) {
        // A new drawing goes into the pixels of the last one while the size stays: fresh
        // memory for every drawing would cost the system a page mapping per 4 KiB of it.
        if (drawing_.size() != pixels) drawing_ = QPixmap(pixels);
        drawing_.setDevicePixelRatio(ratio);
        QPainter painter(&drawing_);
        DrawChart(painter);
        drawingValid_ = true;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, drawing_);
    DrawRecordMark(painter);
    DrawCursor(painter);
    if (hasFocus()) {
        // Over the drawing, not in it: saved and copied pictures never show it.
        painter.setPen(QPen(kAxisColour, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void ChannelChart::resizeEvent(QResizeEvent* /*event*/) {
    Redraw();
}

void ChannelChart::DrawChart(QPainter& painter) const {
    painter.fillRect(rect(), Qt::white);
    const Layout& layout = CurrentLayout();
    DrawGaps(painter, layout);
    DrawValueAxis(painter, layout);
    DrawLimitBands(painter, layout);
    painter.save();
    if (zoomed_) painter.setClipRect(layout.plot.adjusted(1, -3, 0, 3));  // data beyond the view
    if (style_ == Style::Bars) {
        DrawBars(painter, layout);
    } else {
        DrawLines(painter, layout);
    }
    DrawLimitLines(painter, layout);
    painter.restore();
    if (timeAxis_) {
        DrawTimeAxis(painter, layout);
    } else {
        DrawCategoryAxis(painter, layout);
    }
    DrawLegend(painter);
}

void ChannelChart::DrawValueAxis(QPainter& painter, const Layout& layout) const {
    const QRect& plot = layout.plot;
    const int right = plot.left() + plot.width();
    painter.setFont(layout.axisFont);
    const int textHeight = QFontMetrics(layout.axisFont).height();
    for (const auto& [tick, text] : layout.scale.ticks) {
        const int y = static_cast<int>(std::lround(layout.ValueY(tick)));
        painter.setPen(tick == 0 && kind_ == ValueKind::Number ? kZeroLineColour : kGridColour);
        if (y < layout.AxisY()) painter.drawLine(plot.left() + 1, y, right, y);
        painter.setPen(kAxisColour);
        painter.drawLine(plot.left() - kTickLength, y, plot.left(), y);
        painter.setPen(kTextColour);
        const QRect textBox(0, y - textHeight / 2, plot.left() - kTickLength - 3, textHeight);
        painter.drawText(textBox, Qt::AlignRight | Qt::AlignVCenter, text);
    }
    painter.setPen(kAxisColour);
    painter.drawLine(plot.left(), plot.top(), plot.left(), layout.AxisY());
}

// The empty time of a gap, shaded so that it reads as "no records" rather than as a flat line.
void ChannelChart::DrawGaps(QPainter& painter, const Layout& layout) const {
    const QRect& plot = layout.plot;
    for (const int position : gapPositions_) {
        const auto p = static_cast<std::size_t>(position);
        const double from = std::max(layout.X(xs_[p - 1]) + 1, double(plot.left() + 1));
        const double to = std::min(layout.X(xs_[p]) - 1, double(plot.left() + plot.width()));
        if (to > from)
            painter.fillRect(QRectF(from, plot.top(), to - from, plot.height()), kGapColour);
    }
}

void ChannelChart::DrawBars(QPainter& painter, const Layout& layout) const {
    const auto [first, end] = VisiblePositions();
    if (first >= end) return;
    const QRect& plot = layout.plot;
    const auto fillBar = [&](int x, int barWidth, double from, double to, int s) {
        const int y0 = static_cast<int>(std::lround(layout.ValueY(from)));
        const int y1 = static_cast<int>(std::lround(layout.ValueY(to)));
        painter.fillRect(QRect(x, std::min(y0, y1), barWidth, std::abs(y1 - y0)), SeriesPaint(s));
    };
    const int shown = end - first;

    if (static_cast<long long>(shown) * series_ <= plot.width()) {
        // Grouped bars, one per row and series, with a gap between groups once there is room.
        double slot = plot.width() / (layout.hi - layout.lo);
        if (timeAxis_) slot = std::min(double(plot.width()) / shown, medianSpacing_ * slot);
        const double groupWidth = slot >= 4 ? slot * 0.8 : slot;
        // Bars without gaps share their edges: each edge is worked out once from its position,
        // so that neighbours touch and a solid run shows no hairline.
        const bool touching = groupWidth == slot && !timeAxis_;
        const auto edge = [&](double position) {
            return Pixel(plot.left() + (position - layout.lo) * slot);
        };
        // One more on each side: a bar cut by the edge of a zoomed view.
        const int from = std::max(first - 1, 0);
        const int to = std::min(end + 1, static_cast<int>(order_.size()));
        for (int i = from; i < to; ++i) {
            const double x = xs_[static_cast<std::size_t>(i)];
            const double slotLeft =
                timeAxis_ ? layout.X(x) - slot / 2 : plot.left() + (x - 0.5 - layout.lo) * slot;
            const double groupLeft = slotLeft + (slot - groupWidth) / 2;
            for (int s = 0; s < series_; ++s) {
                const double v = ValueAt(i, s);
                if (!std::isfinite(v) || !BarPainted(v, v)) continue;
                const auto [x0, x1] =
                    touching ? std::pair(edge(x - 0.5 + double(s) / series_),
                                         edge(x - 0.5 + double(s + 1) / series_))
                             : std::pair(Pixel(groupLeft + s * groupWidth / series_),
                                         Pixel(groupLeft + (s + 1) * groupWidth / series_));
                fillBar(x0, std::max(1, x1 - x0), layout.baseline, v, s);
            }
        }
        return;
    }
    // More bars than pixels: each group of `series_` pixel columns stands for a run of rows,
    // one column per series spanning the base line and the lowest and highest value of the run.
    const int groups = plot.width() / series_;
    const auto startOf = [&](int g) { return PositionAtColumn(layout, g, groups); };
    int r1 = startOf(0);
    if (series_ == 1) {
        // Every bar reaches the base line: neighbours share the part up to the lower of them.
        const int base = Pixel(layout.ValueY(layout.baseline));
        std::vector<int> above(static_cast<std::size_t>(groups));
        std::vector<int> below(static_cast<std::size_t>(groups));
        for (int g = 0; g < groups; ++g) {
            const int r0 = r1;
            r1 = startOf(g + 1);
            const RangeSummary::Span span = summaries_[0].Range(r0, r1);
            const double lo = std::min(layout.baseline, span.lo);
            const double hi = std::max(layout.baseline, span.hi);
            if (!(lo < hi && BarPainted(span.lo, span.hi))) continue;
            above[static_cast<std::size_t>(g)] = base - Pixel(layout.ValueY(hi));
            below[static_cast<std::size_t>(g)] = Pixel(layout.ValueY(lo)) - base;
        }
        FillHistogram(painter, plot.left(), base, true, above, SeriesPaint(0));
        FillHistogram(painter, plot.left(), base, false, below, SeriesPaint(0));
        return;
    }
    for (int g = 0; g < groups; ++g) {
        const int r0 = r1;
        r1 = startOf(g + 1);
        for (int s = 0; s < series_; ++s) {
            const RangeSummary::Span span = summaries_[static_cast<std::size_t>(s)].Range(r0, r1);
            const double lo = std::min(layout.baseline, span.lo);
            const double hi = std::max(layout.baseline, span.hi);
            if (lo < hi && BarPainted(span.lo, span.hi))
                fillBar(plot.left() + g * series_ + s, 1, lo, hi, s);
        }
    }
}

int ChannelChart::PositionAtColumn(const Layout& layout, int column, int columns) const {
    const double x = layout.lo + column * (layout.hi - layout.lo) / columns;
    if (timeAxis_) return PositionAt(x);
    // Row r belongs to the column its left edge falls in.
    return std::clamp(static_cast<int>(std::floor(x)), 0, rows_);
}

void ChannelChart::DrawLines(QPainter& painter, const Layout& layout) const {
    const auto [first, end] = VisiblePositions();
    if (first >= end) return;
    for (int s = 0; s < series_; ++s) {
        // Square caps close the joins between separately drawn segments.
        QPen pen(SeriesPaint(s), PenPixels(s == 0 ? penWidth_ : kDefaultLinePenWidth));
        pen.setCapStyle(Qt::SquareCap);
        if (end - first > layout.plot.width()) {
            DrawDecimatedLine(painter, layout, s, pen.width());
        } else {
            DrawPolyline(painter, layout, s, pen);
        }
    }
}

void ChannelChart::DrawPolyline(QPainter& painter, const Layout& layout, int s,
                                const QPen& pen) const {
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(pen);
    std::vector<QPointF> run;
    const auto flush = [&] {
        if (run.size() == 1) {  // a lone value between gaps: a dot a little wider than the line
            QPen dot = pen;
            dot.setWidth(pen.width() + 3);
            painter.setPen(dot);
            painter.drawPoint(run.front());
            painter.setPen(pen);
        }
        if (run.size() > 1) {
            // Separate segments: stroking one long zigzag path is several times slower.
            std::vector<QLineF> segments;
            for (size_t i = 1; i < run.size(); ++i) segments.emplace_back(run[i - 1], run[i]);
            painter.drawLines(segments.data(), static_cast<int>(segments.size()));
        }
        run.clear();
    };
    // One more on each side, so that the line leaves a zoomed view at its edges.
    const auto [first, end] = VisiblePositions();
    const int from = std::max(first - 1, 0);
    const int to = std::min(end + 1, static_cast<int>(order_.size()));
    for (int i = from; i < to; ++i) {
        const double v = ValueAt(i, s);
        if (gapBefore_[static_cast<std::size_t>(i)]) flush();
        if (std::isfinite(v)) {
            run.emplace_back(layout.X(xs_[static_cast<std::size_t>(i)]), layout.ValueY(v));
        } else {
            flush();
        }
    }
    flush();
    painter.setRenderHint(QPainter::Antialiasing, false);
}

// More rows than pixel columns: each column gets one vertical stroke, as wide as the pen, from
// the lowest to the highest value of its rows, stretched to meet where the line left the
// previous column. Filled spans instead of a stroked path keep 10000 rows as cheap as 700.
void ChannelChart::DrawDecimatedLine(QPainter& painter, const Layout& layout, int s,
                                     int penPixels) const {
    const QRect& plot = layout.plot;
    const RangeSummary& summary = summaries_[static_cast<std::size_t>(s)];
    double previousY = NotANumber();  // where the line left the previous column
    int r1 = PositionAtColumn(layout, 0, plot.width());
    for (int column = 0; column < plot.width(); ++column) {
        const int r0 = r1;
        r1 = PositionAtColumn(layout, column + 1, plot.width());
        const int lastPosition = summary.LastFiniteBefore(r1);
        if (lastPosition < r0) {
            previousY = NotANumber();
            continue;
        }
        if (gapBefore_[static_cast<std::size_t>(r0)]) previousY = NotANumber();
        const RangeSummary::Span span = summary.Range(r0, r1);
        double top = layout.ValueY(span.hi);
        double bottom = layout.ValueY(span.lo);
        if (!std::isnan(previousY)) {
            top = std::min(top, previousY);
            bottom = std::max(bottom, previousY);
        }
        previousY = layout.ValueY(ValueAt(lastPosition, s));
        const int y0 = static_cast<int>(std::lround(top)) - penPixels / 2;
        const int y1 = static_cast<int>(std::lround(bottom)) + (penPixels + 1) / 2;
        const int x0 = plot.left() + column - (penPixels - 1) / 2;
        painter.fillRect(QRect(x0, y0, penPixels, y1 - y0), SeriesPaint(s));
    }
}

namespace {

// Places category labels left to right: moves a label out of the area it must keep clear of,
// and drops it when that would run it into the previous one.
class LabelRow {
public:
    explicit LabelRow(const QRect& keepClear) : keepClear_(keepClear) {}

    // `box` where the label would stand; false when it has to be left out.
    bool Place(QRectF& box) {
        if (!keepClear_.isEmpty() && box.intersects(QRectF(keepClear_))) {
            box.moveRight(keepClear_.left() - kLabelGap - 1.0);
        }
        if (box.left() < previousRight_ + kLabelGap) return false;
        previousRight_ = box.right();
        return true;
    }

private:
    QRect keepClear_;
    double previousRight_ = -1e9;
};

}  // namespace

void ChannelChart::DrawCategoryAxis(QPainter& painter, const Layout& layout) const {
    const QRect& plot = layout.plot;
    const int axisY = layout.AxisY();
    painter.setPen(kAxisColour);
    painter.drawLine(plot.left(), axisY, plot.left() + plot.width(), axisY);
    const auto [first, end] = VisiblePositions();
    const int every = layout.labels.tickEvery;
    for (int r = (first + every - 1) / every * every; r < end; r += every) {
        const int x = static_cast<int>(layout.X(r + 0.5));
        painter.drawLine(x, axisY, x, axisY + kTickLength);
    }

    painter.setFont(layout.labels.font);
    painter.setPen(kTextColour);
    const QFontMetrics metrics(layout.labels.font);
    const int labelTop = axisY + kTickLength + 3;
    LabelRow row(KeepClearRect());
    for (const int r : layout.labels.rows) {
        const QString& text = rowLabels_[r];
        const int textWidth = textWidths_.Of(layout.labels.font, text);
        const double x = layout.X(r + 0.5);
        if (layout.labels.rotated) {
            // Read from bottom to top, ending just under the tick.
            QRectF box(x - metrics.height() / 2.0, labelTop, metrics.height(), textWidth);
            if (!row.Place(box)) continue;
            painter.save();
            painter.translate(box.center().x(), labelTop);
            painter.rotate(-90);
            painter.drawText(
                QRectF(-textWidth, -metrics.height() / 2.0, textWidth, metrics.height()),
                Qt::AlignRight | Qt::AlignVCenter, text);
            painter.restore();
        } else {
            const double textLeft = std::clamp(
                x - textWidth / 2.0, 0.0, std::max(0.0, static_cast<double>(width() - textWidth)));
            QRectF box(textLeft, labelTop, textWidth, metrics.height());
            if (!row.Place(box)) continue;
            painter.drawText(box, Qt::AlignCenter, text);
        }
    }
}

// Round UTC times under their ticks; a second line names the date at the first tick and
// wherever it changes.
void ChannelChart::DrawTimeAxis(QPainter& painter, const Layout& layout) const {
    const QRect& plot = layout.plot;
    const int axisY = layout.AxisY();
    painter.setPen(kAxisColour);
    painter.drawLine(plot.left(), axisY, plot.left() + plot.width(), axisY);
    if (rows_ == 0) return;  // no times to name: no 00:00:00 of 1970
    painter.setFont(layout.axisFont);
    const QFontMetrics metrics(layout.axisFont);
    const int labelTop = axisY + kTickLength + 3;
    LabelRow timeRow(KeepClearRect());
    LabelRow dateRow(KeepClearRect());
    double previous = NotANumber();
    for (const double tick : TimeTicks(layout.lo, layout.hi, layout.timeStep)) {
        const double x = layout.X(tick);
        painter.setPen(kAxisColour);
        painter.drawLine(QPointF(x, axisY), QPointF(x, axisY + kTickLength));
        painter.setPen(kTextColour);
        const QString time = TickTimeText(tick, layout.timeStep);
        const int timeWidth = textWidths_.Of(layout.axisFont, time);
        QRectF timeBox(x - timeWidth / 2.0, labelTop, timeWidth, metrics.height());
        if (timeRow.Place(timeBox)) painter.drawText(timeBox, Qt::AlignCenter, time);
        if (std::isnan(previous) || DateLineChanges(previous, tick, layout.timeStep)) {
            const QString date = TickDateText(tick, layout.timeStep);
            const int dateWidth = textWidths_.Of(layout.axisFont, date);
            QRectF dateBox(std::max(0.0, x - dateWidth / 2.0), labelTop + metrics.height(),
                           dateWidth, metrics.height());
            if (!date.isEmpty() && dateRow.Place(dateBox)) {
                painter.drawText(dateBox, Qt::AlignCenter, date);
            }
        }
        previous = tick;
    }
}

void ChannelChart::DrawLegend(QPainter& painter) const {
    if (series_ == 0) return;
    const QFontMetrics metrics(font());
    constexpr int kSwatch = 12;
    constexpr int kSwatchGap = 5;
    constexpr int kEntryGap = 18;
    const int widestText = std::max(0, (width() - 16) / series_ - kSwatch - kSwatchGap - kEntryGap);
    std::vector<QString> texts;
    int total = 0;
    for (int s = 0; s < series_; ++s) {
        texts.push_back(metrics.elidedText(legendTexts_[s], Qt::ElideRight, widestText));
        total += kSwatch + kSwatchGap + metrics.horizontalAdvance(texts.back()) +
                 (s > 0 ? kEntryGap : 0);
    }
    // On the time axis, the records it had to leave out.
    QString note;
    if (timeAxis_ && withoutTime_ > 0) {
        note = QStringLiteral("%1 without time not shown").arg(withoutTime_);
        total += kEntryGap + metrics.horizontalAdvance(note);
    }

    painter.setFont(font());
    const int top = 4;
    const int midY = top + metrics.height() / 2;
    int x = std::max(0, (width() - total) / 2);
    for (int s = 0; s < series_; ++s) {
        if (style_ == Style::Bars) {
            painter.fillRect(QRect(x, midY - kSwatch / 2, kSwatch, kSwatch), colours_[s]);
        } else {
            const int pen = PenPixels(s == 0 ? penWidth_ : kDefaultLinePenWidth);
            painter.fillRect(QRect(x, midY - pen / 2, kSwatch, pen), colours_[s]);
        }
        x += kSwatch + kSwatchGap;
        const int textWidth = metrics.horizontalAdvance(texts[s]);
        painter.setPen(kTextColour);
        painter.drawText(QRect(x, top, textWidth, metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, texts[s]);
        x += textWidth + kEntryGap;
    }
    if (!note.isEmpty()) {
        painter.setPen(kNoteColour);
        painter.drawText(QRect(x, top, metrics.horizontalAdvance(note), metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, note);
    }
}

// A thin line through the record under the mouse, with a dot on each series' value.
void ChannelChart::MarkRecord(int record) {
    if (record == markedRecord_) return;
    markedRecord_ = record;
    update();
}

void ChannelChart::DrawRecordMark(QPainter& painter) const {
    const int row = markedRecord_ - 1;
    if (row < 0 || row >= rows_) return;
    const int position = positionOfRow_[static_cast<std::size_t>(row)];
    if (position < 0) return;
    const Layout& layout = CurrentLayout();
    const double x = std::round(layout.X(xs_[static_cast<std::size_t>(position)])) + 0.5;
    if (x < layout.plot.left() || x > layout.plot.left() + layout.plot.width()) return;
    // The map's marker colour, with a notch above the plot.
    const QColor mark(200, 0, 200);
    painter.save();
    painter.setPen(QPen(mark, 1, Qt::DashLine));
    painter.drawLine(QPointF(x, layout.plot.top()), QPointF(x, layout.AxisY()));
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(mark);
    const double top = layout.plot.top();
    painter.drawPolygon(
        QPolygonF({QPointF(x - 5, top - 6), QPointF(x + 5, top - 6), QPointF(x, top)}));
    painter.restore();
}

void ChannelChart::DrawCursor(QPainter& painter) const {
    if (hoverRow_ < 0 || hoverRow_ >= rows_) return;
    const int position = positionOfRow_[static_cast<std::size_t>(hoverRow_)];
    if (position < 0) return;
    const Layout& layout = CurrentLayout();
    const double x = std::round(layout.X(xs_[static_cast<std::size_t>(position)])) + 0.5;
    if (x < layout.plot.left() || x > layout.plot.left() + layout.plot.width()) return;
    painter.setPen(QPen(kAxisColour, 1));
    painter.drawLine(QPointF(x, layout.plot.top()), QPointF(x, layout.AxisY()));
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (int s = 0; s < series_; ++s) {
        const double v = Value(hoverRow_, s);
        if (!std::isfinite(v)) continue;
        painter.setPen(QPen(Qt::white, 1.5));
        painter.setBrush(colours_[s]);
        painter.drawEllipse(QPointF(x, layout.ValueY(v)), 3.5, 3.5);
    }
}

}  // namespace kx
