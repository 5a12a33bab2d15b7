#include "ui/channel_chart.h"

#include <QFontMetrics>
#include <QLineF>
#include <QPaintEvent>
#include <QPainter>
#include <QPointF>
#include <QRect>
#include <algorithm>
#include <cmath>
#include <limits>

#include "decode/number_text.h"
#include "ui/window_look.h"

namespace kx {

namespace {

constexpr float kDefaultLinePenWidth = 30;  // series 2 and 3 have no pen width of their own
constexpr int kAxisFontPixels = 10;
constexpr int kSmallestLabelPixels = 8;
constexpr int kTickLength = 4;
constexpr int kLabelGap = 1;                 // free pixels between neighbouring category labels
constexpr int kValueGridPitch = 40;          // pixels aimed for between value grid lines
constexpr double kLargestMagnitude = 1e300;  // beyond this the axis is clipped, not stretched

const QColor kDefaultColours[3] = {{70, 130, 180}, {34, 139, 34}, {176, 48, 96}};
const QColor kAxisColour(90, 90, 90);
const QColor kGridColour(228, 228, 228);
const QColor kZeroLineColour(160, 160, 160);
const QColor kTextColour(40, 40, 40);

double NotANumber() {
    return std::numeric_limits<double>::quiet_NaN();
}

int PenPixels(float twips) {
    const double pixels = twips / double(kTwipsPerPixel);
    if (!(pixels >= 1)) return 1;  // also NaN
    return static_cast<int>(std::lround(std::min(pixels, 20.0)));
}

// The value axis: from lo to hi with a grid line every step, all multiples of the step.
struct ValueScale {
    double lo = 0;
    double hi = 1;
    double step = 0.2;

    std::vector<double> Ticks() const {
        std::vector<double> ticks;
        const double first = std::round(lo / step);
        const double last = std::round(hi / step);
        for (double k = first; k <= last; ++k) ticks.push_back(k * step + 0.0);  // no -0
        return ticks;
    }
};

// 1, 2 or 5 times a power of ten, at least `rough`.
double NiceStep(double rough) {
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    const double fraction = rough / power;
    if (fraction <= 1) return power;
    if (fraction <= 2) return 2 * power;
    if (fraction <= 5) return 5 * power;
    return 10 * power;
}

// Round limits around the finite values; bars always reach down (or up) to zero.
ValueScale MakeValueScale(const std::vector<double>& values, bool withZero, int gridLines) {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (const double v : values) {
        if (std::isfinite(v)) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    if (lo > hi) lo = hi = 0;  // no finite value at all
    lo = std::max(lo, -kLargestMagnitude);
    hi = std::min(hi, kLargestMagnitude);
    if (withZero) {
        lo = std::min(lo, 0.0);
        hi = std::max(hi, 0.0);
    }
    const double magnitude = std::max(std::abs(lo), std::abs(hi));
    if (hi - lo <= magnitude * 1e-9) {  // all values (nearly) equal: open a range around them
        const double pad = magnitude == 0 ? 1.0 : magnitude * 0.1;
        if (!withZero) lo -= pad;  // bars of zeros stand on the bottom axis
        hi += pad;
    }
    ValueScale scale;
    scale.step = NiceStep((hi - lo) / std::max(gridLines, 1));
    scale.lo = std::floor(lo / scale.step) * scale.step;
    scale.hi = std::ceil(hi / scale.step) * scale.step;
    return scale;
}

QString ValueText(double value) {
    return QString::fromStdString(DefaultNumberText(value));
}

struct LabelPlan {
    std::vector<int> rows;
    QFont font;
    bool rotated = false;
    int tickEvery = 1;
};

// Chooses which rows are labelled, and whether the labels stand upright, so that no two of
// them overlap: horizontal when all candidate rows fit that way, otherwise whichever way
// labels more rows. A fixed spacing first shrinks the font before it gives up rows.
LabelPlan PlanCategoryLabels(const std::vector<QString>& labels, int spacing, double plotWidth,
                             const QFont& font) {
    LabelPlan plan;
    plan.font = font;
    const int rows = static_cast<int>(labels.size());
    const int base = spacing > 0 ? spacing : 1;
    plan.tickEvery = base;
    if (rows == 0) return plan;
    const double pitch = plotWidth * base / rows;  // pixels between candidate labels
    const auto labelsPerStep = [&](double extent) {
        return std::max(1, static_cast<int>(std::ceil((extent + kLabelGap) / pitch)));
    };

    // Horizontal: the widest labelled text decides, and thinning may narrow the widest.
    const QFontMetrics metrics(font);
    int horizontalStep = 1;
    for (;;) {
        int widest = 0;
        for (int r = 0; r < rows; r += horizontalStep * base) {
            widest = std::max(widest, metrics.horizontalAdvance(labels[r]));
        }
        const int needed = labelsPerStep(widest);
        if (needed <= horizontalStep) break;
        horizontalStep = needed;
    }

    int step = horizontalStep;
    if (horizontalStep > 1) {
        QFont upright = font;
        if (spacing > 0) {
            while (upright.pixelSize() > kSmallestLabelPixels &&
                   QFontMetrics(upright).height() + kLabelGap > pitch) {
                upright.setPixelSize(upright.pixelSize() - 1);
            }
        }
        const int uprightStep = labelsPerStep(QFontMetrics(upright).height());
        if (uprightStep < horizontalStep) {
            plan.rotated = true;
            plan.font = upright;
            step = uprightStep;
        }
    }
    for (int r = 0; r < rows; r += step * base) plan.rows.push_back(r);
    if (spacing <= 0) plan.tickEvery = step;
    return plan;
}

}  // namespace

struct ChannelChart::Layout {
    QRect plot;  // the data area; the category axis runs just below it
    ValueScale scale;
    QFont axisFont;
    LabelPlan labels;

    int AxisY() const { return plot.top() + plot.height(); }

    double RowX(int row, int rows) const { return plot.left() + (row + 0.5) * plot.width() / rows; }

    double ValueY(double value) const {
        const double y = AxisY() - (value - scale.lo) / (scale.hi - scale.lo) * plot.height();
        return std::clamp(y, plot.top() - 2.0, AxisY() + 2.0);
    }
};

ChannelChart::ChannelChart(QWidget* parent) : QWidget(parent) {
    std::copy(std::begin(kDefaultColours), std::end(kDefaultColours), colours_);
}

void ChannelChart::SetData(int rows, int series, std::vector<double> grid,
                           std::vector<QString> rowLabels, std::vector<QString> legendTexts) {
    if (rows < 0 || series < 1 || series > 3) rows = series = 0;
    rows_ = rows;
    series_ = series;
    grid_ = std::move(grid);
    grid_.resize(static_cast<size_t>(rows) * series, NotANumber());
    rowLabels_ = std::move(rowLabels);
    rowLabels_.resize(rows);
    legendTexts_ = std::move(legendTexts);
    legendTexts_.resize(series);
    update();
}

void ChannelChart::SetSeriesColour(int series, const QColor& colour) {
    if (series < 1 || series > 3) return;
    colours_[series - 1] = colour;
    update();
}

void ChannelChart::SetLabelSpacing(int rows) {
    labelSpacing_ = std::max(rows, 0);
    update();
}

void ChannelChart::SetStyle(Style style, float penWidth) {
    style_ = style;
    penWidth_ = penWidth;
    update();
}

double ChannelChart::Value(int row, int series) const {
    if (row < 0 || row >= rows_ || series < 0 || series >= series_) return NotANumber();
    return grid_[static_cast<size_t>(row) * series_ + series];
}

QString ChannelChart::RowLabel(int row) const {
    return row >= 0 && row < rows_ ? rowLabels_[row] : QString();
}

QString ChannelChart::LegendText(int series) const {
    return series >= 0 && series < series_ ? legendTexts_[series] : QString();
}

QColor ChannelChart::SeriesColour(int series) const {
    return series >= 1 && series <= 3 ? colours_[series - 1] : QColor();
}

std::vector<int> ChannelChart::LabelledRows() const {
    return ComputeLayout().labels.rows;
}

ChannelChart::Layout ChannelChart::ComputeLayout() const {
    Layout layout;
    layout.axisFont = font();
    layout.axisFont.setPixelSize(kAxisFontPixels);
    const QFontMetrics axisMetrics(layout.axisFont);
    const int top = 4 + QFontMetrics(font()).height() + 8;  // legend above the plot

    // The grid pitch only needs the plot height roughly: assume upright time labels.
    const int roughBottom =
        kTickLength + 4 + axisMetrics.horizontalAdvance(QStringLiteral("00:00:00"));
    layout.scale = MakeValueScale(grid_, style_ == Style::Bars,
                                  (height() - top - roughBottom) / kValueGridPitch);
    int widestValue = 0;
    for (const double tick : layout.scale.Ticks()) {
        widestValue = std::max(widestValue, axisMetrics.horizontalAdvance(ValueText(tick)));
    }
    const int left = 6 + widestValue + 3 + kTickLength;
    const int right = 12;
    const int plotWidth = std::max(1, width() - left - right);

    layout.labels = PlanCategoryLabels(rowLabels_, labelSpacing_, plotWidth, layout.axisFont);
    const QFontMetrics labelMetrics(layout.labels.font);
    int labelDepth = labelMetrics.height();
    if (layout.labels.rotated) {
        labelDepth = 0;
        for (const int r : layout.labels.rows) {
            labelDepth = std::max(labelDepth, labelMetrics.horizontalAdvance(rowLabels_[r]));
        }
    }
    const int bottom = kTickLength + 3 + labelDepth + 4;
    layout.plot = QRect(left, top, plotWidth, std::max(1, height() - top - bottom));
    return layout;
}

void ChannelChart::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const Layout layout = ComputeLayout();
    DrawValueAxis(painter, layout);
    if (style_ == Style::Bars) {
        DrawBars(painter, layout);
    } else {
        DrawLines(painter, layout);
    }
    DrawCategoryAxis(painter, layout);
    DrawLegend(painter);
}

void ChannelChart::DrawValueAxis(QPainter& painter, const Layout& layout) const {
    const QRect& plot = layout.plot;
    const int right = plot.left() + plot.width();
    painter.setFont(layout.axisFont);
    const int textHeight = QFontMetrics(layout.axisFont).height();
    for (const double tick : layout.scale.Ticks()) {
        const int y = static_cast<int>(std::lround(layout.ValueY(tick)));
        painter.setPen(tick == 0 ? kZeroLineColour : kGridColour);
        if (y < layout.AxisY()) painter.drawLine(plot.left() + 1, y, right, y);
        painter.setPen(kAxisColour);
        painter.drawLine(plot.left() - kTickLength, y, plot.left(), y);
        painter.setPen(kTextColour);
        const QRect textBox(0, y - textHeight / 2, plot.left() - kTickLength - 3, textHeight);
        painter.drawText(textBox, Qt::AlignRight | Qt::AlignVCenter, ValueText(tick));
    }
    painter.setPen(kAxisColour);
    painter.drawLine(plot.left(), plot.top(), plot.left(), layout.AxisY());
}

void ChannelChart::DrawBars(QPainter& painter, const Layout& layout) const {
    if (rows_ == 0) return;
    const QRect& plot = layout.plot;
    const auto fillBar = [&](int x, int barWidth, double from, double to, int s) {
        const int y0 = static_cast<int>(std::lround(layout.ValueY(from)));
        const int y1 = static_cast<int>(std::lround(layout.ValueY(to)));
        painter.fillRect(QRect(x, std::min(y0, y1), barWidth, std::abs(y1 - y0)), colours_[s]);
    };

    if (static_cast<long long>(rows_) * series_ <= plot.width()) {
        // Grouped bars, one per row and series, with a gap between groups once there is room.
        const double slot = static_cast<double>(plot.width()) / rows_;
        const double groupWidth = slot >= 4 ? slot * 0.8 : slot;
        for (int r = 0; r < rows_; ++r) {
            const double groupLeft = plot.left() + r * slot + (slot - groupWidth) / 2;
            for (int s = 0; s < series_; ++s) {
                const double v = grid_[static_cast<size_t>(r) * series_ + s];
                if (!std::isfinite(v)) continue;
                const int x0 = static_cast<int>(std::lround(groupLeft + s * groupWidth / series_));
                const int x1 =
                    static_cast<int>(std::lround(groupLeft + (s + 1) * groupWidth / series_));
                fillBar(x0, std::max(1, x1 - x0), 0, v, s);
            }
        }
        return;
    }
    // More bars than pixels: each group of `series_` pixel columns stands for a run of rows,
    // one column per series spanning the zero line and the lowest and highest value of the run.
    const int groups = plot.width() / series_;
    for (int g = 0; g < groups; ++g) {
        const int r0 = static_cast<int>(static_cast<long long>(g) * rows_ / groups);
        const int r1 = static_cast<int>(static_cast<long long>(g + 1) * rows_ / groups);
        for (int s = 0; s < series_; ++s) {
            double lo = 0;
            double hi = 0;
            for (int r = r0; r < r1; ++r) {
                const double v = grid_[static_cast<size_t>(r) * series_ + s];
                if (!std::isfinite(v)) continue;
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
            if (lo < hi) fillBar(plot.left() + g * series_ + s, 1, lo, hi, s);
        }
    }
}

void ChannelChart::DrawLines(QPainter& painter, const Layout& layout) const {
    if (rows_ == 0) return;
    for (int s = 0; s < series_; ++s) {
        // Square caps close the joins between separately drawn segments.
        QPen pen(colours_[s], PenPixels(s == 0 ? penWidth_ : kDefaultLinePenWidth));
        pen.setCapStyle(Qt::SquareCap);
        if (rows_ > layout.plot.width()) {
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
    for (int r = 0; r < rows_; ++r) {
        const double v = grid_[static_cast<size_t>(r) * series_ + s];
        if (std::isfinite(v)) {
            run.emplace_back(layout.RowX(r, rows_), layout.ValueY(v));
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
    double previousY = NotANumber();  // where the line left the previous column
    for (int column = 0; column < plot.width(); ++column) {
        const int r0 = static_cast<int>(static_cast<long long>(column) * rows_ / plot.width());
        const int r1 = static_cast<int>(static_cast<long long>(column + 1) * rows_ / plot.width());
        double lo = std::numeric_limits<double>::infinity();
        double hi = -lo;
        double last = NotANumber();
        for (int r = r0; r < r1; ++r) {
            const double v = grid_[static_cast<size_t>(r) * series_ + s];
            if (!std::isfinite(v)) continue;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            last = v;
        }
        if (std::isnan(last)) {
            previousY = NotANumber();
            continue;
        }
        double top = layout.ValueY(hi);
        double bottom = layout.ValueY(lo);
        if (!std::isnan(previousY)) {
            top = std::min(top, previousY);
            bottom = std::max(bottom, previousY);
        }
        previousY = layout.ValueY(last);
        const int y0 = static_cast<int>(std::lround(top)) - penPixels / 2;
        const int y1 = static_cast<int>(std::lround(bottom)) + (penPixels + 1) / 2;
        const int x0 = plot.left() + column - (penPixels - 1) / 2;
        painter.fillRect(QRect(x0, y0, penPixels, y1 - y0), colours_[s]);
    }
}

void ChannelChart::DrawCategoryAxis(QPainter& painter, const Layout& layout) const {
    const QRect& plot = layout.plot;
    const int axisY = layout.AxisY();
    painter.setPen(kAxisColour);
    painter.drawLine(plot.left(), axisY, plot.left() + plot.width(), axisY);
    for (int r = 0; r < rows_; r += layout.labels.tickEvery) {
        const int x = static_cast<int>(layout.RowX(r, rows_));
        painter.drawLine(x, axisY, x, axisY + kTickLength);
    }

    painter.setFont(layout.labels.font);
    painter.setPen(kTextColour);
    const QFontMetrics metrics(layout.labels.font);
    const int labelTop = axisY + kTickLength + 3;
    for (const int r : layout.labels.rows) {
        const QString& text = rowLabels_[r];
        const int textWidth = metrics.horizontalAdvance(text);
        const double x = layout.RowX(r, rows_);
        if (layout.labels.rotated) {
            // Read from bottom to top, ending just under the tick.
            painter.save();
            painter.translate(x, labelTop);
            painter.rotate(-90);
            painter.drawText(
                QRectF(-textWidth, -metrics.height() / 2.0, textWidth, metrics.height()),
                Qt::AlignRight | Qt::AlignVCenter, text);
            painter.restore();
        } else {
            const double textLeft = std::clamp(
                x - textWidth / 2.0, 0.0, std::max(0.0, static_cast<double>(width() - textWidth)));
            painter.drawText(QRectF(textLeft, labelTop, textWidth, metrics.height()),
                             Qt::AlignCenter, text);
        }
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
}

}  // namespace kx
