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
#include <numeric>

#include "decode/clock.h"
#include "decode/number_text.h"
#include "ui/chart_layout.h"
#include "ui/window_look.h"

namespace kx {

namespace {

using namespace chart;

// 1, 2 or 5 times a power of ten, at least `rough`.
double NiceStep(double rough) {
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    const double fraction = rough / power;
    if (fraction <= 1) return power;
    if (fraction <= 2) return 2 * power;
    if (fraction <= 5) return 5 * power;
    return 10 * power;
}

QString ValueText(double value) {
    return QString::fromStdString(DefaultNumberText(value));
}

// Round limits around the values from lo to hi (lo > hi: none); bars always reach down (or up)
// to zero. A grid line at every multiple of a round step.
ValueScale MakeNumberScale(double lo, double hi, bool withZero, int gridLines) {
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
    const double step = NiceStep((hi - lo) / std::max(gridLines, 1));
    scale.lo = std::floor(lo / step) * step;
    scale.hi = std::ceil(hi / step) * step;
    const double first = std::round(scale.lo / step);
    const double last = std::round(scale.hi / step);
    for (double k = first; k <= last; ++k) {
        const double tick = k * step + 0.0;  // no -0
        scale.ticks.emplace_back(tick, ValueText(tick));
    }
    return scale;
}

// Seconds since 1970 as dates, with round UTC ticks and a small margin around the values.
ValueScale MakeDateScale(double lo, double hi, int gridLines) {
    if (lo > hi) lo = hi = 0;
    const double margin = hi > lo ? (hi - lo) * kMarginShare : 86400;
    ValueScale scale;
    scale.lo = lo - margin;
    scale.hi = hi + margin;
    const TimeStep step = ChooseTimeStep(scale.hi - scale.lo, std::max(gridLines, 1));
    // As much of "yyyy-MM-dd HH:mm:ss" as the step needs.
    int length = 19;
    if (step.months >= 12) {
        length = 4;
    } else if (step.months > 0) {
        length = 7;
    } else if (step.seconds >= 86400) {
        length = 10;
    } else if (step.seconds >= 60) {
        length = 16;
    }
    for (const double tick : TimeTicks(scale.lo, scale.hi, step)) {
        scale.ticks.emplace_back(tick, UtcText(tick).left(length));
    }
    return scale;
}

// The three transponder states, with half a step of room around them.
ValueScale MakeStateScale(bool bars) {
    ValueScale scale;
    scale.lo = bars ? 0 : -0.5;
    scale.hi = 2.5;
    for (int state = 0; state < 3; ++state) {
        scale.ticks.emplace_back(state, QString::fromLatin1(kStateTexts[state]));
    }
    return scale;
}

// Chooses which rows from `first` to `end` are labelled, and whether the labels stand upright,
// so that no two of them overlap: horizontal when all candidate rows fit that way, otherwise
// whichever way labels more rows. A fixed spacing first shrinks the font before it gives up
// rows. Labelled rows are multiples of the step, so panning does not move them along.
// `guessFirst` starts the thinning from the first label's width instead of measuring every
// row: a zoomed view may show thousands of rows on every step of the wheel.
LabelPlan PlanCategoryLabels(const std::vector<QString>& labels, int spacing, double plotWidth,
                             double rowsShown, int first, int end, const QFont& font,
                             bool guessFirst = false) {
    LabelPlan plan;
    plan.font = font;
    const int base = spacing > 0 ? spacing : 1;
    plan.tickEvery = base;
    if (end <= first) return plan;
    const double pitch = plotWidth * base / rowsShown;  // pixels between candidate labels
    const auto labelsPerStep = [&](double extent) {
        return std::max(1, static_cast<int>(std::ceil((extent + kLabelGap) / pitch)));
    };
    const auto firstMultiple = [&](int every) { return (first + every - 1) / every * every; };

    // Horizontal: the widest labelled text decides, and thinning may narrow the widest.
    const QFontMetrics metrics(font);
    int horizontalStep = guessFirst ? labelsPerStep(metrics.horizontalAdvance(labels[first])) : 1;
    for (;;) {
        int widest = 0;
        const int every = horizontalStep * base;
        for (int r = firstMultiple(every); r < end; r += every) {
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
    for (int r = firstMultiple(step * base); r < end; r += step * base) plan.rows.push_back(r);
    if (spacing <= 0) plan.tickEvery = step;
    return plan;
}

}  // namespace

using namespace chart;

ChannelChart::ChannelChart(QWidget* parent) : QWidget(parent) {
    std::copy(std::begin(kDefaultColours), std::end(kDefaultColours), colours_);
    setMouseTracking(true);  // the cursor line follows the mouse
}

ChannelChart::~ChannelChart() = default;

void ChannelChart::SetData(int rows, int series, std::vector<double> grid,
                           std::vector<QString> rowLabels, std::vector<QString> legendTexts,
                           RecordTimes times) {
    if (rows < 0 || series < 1 || series > 3) rows = series = 0;
    const int oldRows = rows_;
    const bool showedNewest = viewHi_ >= fullHi_;
    const double oldLo = viewLo_;
    const double oldHi = viewHi_;
    const bool wasZoomed = zoomed_;

    rows_ = rows;
    series_ = series;
    grid_ = std::move(grid);
    grid_.resize(static_cast<size_t>(rows) * series, NotANumber());
    rowLabels_ = std::move(rowLabels);
    rowLabels_.resize(rows);
    legendTexts_ = std::move(legendTexts);
    legendTexts_.resize(series);
    times_ = std::move(times);
    times_.reception.resize(rows, NotANumber());
    times_.onBoard.resize(rows, NotANumber());
    units_.resize(series);
    hoverRow_ = -1;
    BuildOrder();

    // New records at the end of a view that showed the newest, or a smaller load, show all.
    const bool keepView = wasZoomed && rows_ >= oldRows && !(rows_ > oldRows && showedNewest) &&
                          oldLo < fullHi_ && oldHi > fullLo_;
    if (keepView) {
        SetView(oldLo, oldHi);
    } else {
        ResetZoom();
    }
}

void ChannelChart::SetSeriesUnits(std::vector<QString> units) {
    units_ = std::move(units);
    units_.resize(series_);
}

void ChannelChart::SetValueKind(ValueKind kind) {
    kind_ = kind;
    Redraw();
}

void ChannelChart::SetSeriesColour(int series, const QColor& colour) {
    if (series < 1 || series > 3) return;
    colours_[series - 1] = colour;
    Redraw();
}

void ChannelChart::SetLabelSpacing(int rows) {
    labelSpacing_ = std::max(rows, 0);
    Redraw();
}

void ChannelChart::SetStyle(Style style, float penWidth) {
    style_ = style;
    penWidth_ = penWidth;
    Redraw();
}

void ChannelChart::SetKeepClearOf(QWidget* sibling) {
    keepClearOf_ = sibling;
    Redraw();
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
    return CurrentLayout().labels.rows;
}

void ChannelChart::SetTimeAxis(bool on) {
    if (on == timeAxis_) return;
    timeAxis_ = on;
    hoverRow_ = -1;
    BuildOrder();
    ResetZoom();
}

std::vector<int> ChannelChart::RowsAfterGaps() const {
    std::vector<int> rows;
    for (const int position : gapPositions_) rows.push_back(order_[position]);
    return rows;
}

TimeStep ChannelChart::TimeAxisStep() const {
    return CurrentLayout().timeStep;
}

std::vector<double> ChannelChart::TimeAxisTicks() const {
    const Layout& layout = CurrentLayout();
    return TimeTicks(layout.lo, layout.hi, layout.timeStep);
}

std::vector<std::pair<double, QString>> ChannelChart::ValueAxisTicks() const {
    return CurrentLayout().scale.ticks;
}

void ChannelChart::BuildOrder() {
    order_.clear();
    xs_.clear();
    gapPositions_.clear();
    positionOfRow_.assign(static_cast<std::size_t>(rows_), -1);
    withoutTime_ = 0;
    if (timeAxis_) {
        std::vector<double> rowTimes(static_cast<std::size_t>(rows_));
        for (int r = 0; r < rows_; ++r) {
            const double reception = times_.reception[static_cast<std::size_t>(r)];
            const double time =
                std::isfinite(reception) ? reception : times_.onBoard[static_cast<std::size_t>(r)];
            rowTimes[static_cast<std::size_t>(r)] = time;
            if (std::isfinite(time)) {
                order_.push_back(r);
            } else {
                ++withoutTime_;
            }
        }
        std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
            return rowTimes[static_cast<std::size_t>(a)] < rowTimes[static_cast<std::size_t>(b)];
        });
        for (const int r : order_) xs_.push_back(rowTimes[static_cast<std::size_t>(r)]);
        gapBefore_ = GapsBefore(xs_);
        medianSpacing_ = MedianSpacing(xs_);
        for (std::size_t i = 0; i < gapBefore_.size(); ++i) {
            if (gapBefore_[i]) gapPositions_.push_back(static_cast<int>(i));
        }
        // Half a spacing of room at both ends, as a record slot has; a minute when all
        // records share one time.
        const double pad = medianSpacing_ > 0 ? medianSpacing_ / 2 : 30;
        fullLo_ = xs_.empty() ? 0 : xs_.front() - pad;
        fullHi_ = xs_.empty() ? 1 : xs_.back() + pad;
    } else {
        order_.resize(static_cast<std::size_t>(rows_));
        std::iota(order_.begin(), order_.end(), 0);
        for (int r = 0; r < rows_; ++r) xs_.push_back(r + 0.5);
        gapBefore_.assign(order_.size(), false);
        medianSpacing_ = 1;
        fullLo_ = 0;
        fullHi_ = std::max(rows_, 1);
    }
    for (std::size_t i = 0; i < order_.size(); ++i) {
        positionOfRow_[static_cast<std::size_t>(order_[i])] = static_cast<int>(i);
    }
    summaries_.clear();
    std::vector<double> values(order_.size());
    for (int s = 0; s < series_; ++s) {
        for (std::size_t i = 0; i < order_.size(); ++i) values[i] = ValueAt(static_cast<int>(i), s);
        summaries_.emplace_back(values);
    }
}

int ChannelChart::PositionAt(double x) const {
    return static_cast<int>(std::lower_bound(xs_.begin(), xs_.end(), x) - xs_.begin());
}

std::pair<int, int> ChannelChart::VisiblePositions() const {
    const int first = PositionAt(viewLo_);
    const auto end = std::upper_bound(xs_.begin(), xs_.end(), viewHi_) - xs_.begin();
    return {first, static_cast<int>(end)};
}

double ChannelChart::ValueAt(int position, int series) const {
    return grid_[static_cast<std::size_t>(order_[static_cast<std::size_t>(position)]) * series_ +
                 series];
}

void ChannelChart::SetView(double lo, double hi) {
    const double span = std::min(hi - lo, fullHi_ - fullLo_);
    lo = std::clamp(lo, fullLo_, fullHi_ - span);
    viewLo_ = lo;
    viewHi_ = lo + span;
    zoomed_ = viewLo_ > fullLo_ || viewHi_ < fullHi_;
    Redraw();
}

void ChannelChart::ZoomAt(double factor, double pixelX) {
    if (order_.empty() || !(factor > 0)) return;
    const QRect plot = PlotArea();
    const double span = viewHi_ - viewLo_;
    const double share = std::clamp((pixelX - plot.left()) / plot.width(), 0.0, 1.0);
    const double anchor = viewLo_ + share * span;
    const double fullSpan = fullHi_ - fullLo_;
    // At least two record slots, or two seconds, stay in view.
    const double newSpan = std::max(span / factor, std::min(2.0, fullSpan));
    if (newSpan >= fullSpan) {
        ResetZoom();
        return;
    }
    const double lo = anchor - share * newSpan;
    SetView(lo, lo + newSpan);
}

void ChannelChart::PanBy(double pixels) {
    const double shift = pixels * (viewHi_ - viewLo_) / PlotArea().width();
    SetView(viewLo_ + shift, viewHi_ + shift);
}

void ChannelChart::ResetZoom() {
    viewLo_ = fullLo_;
    viewHi_ = fullHi_;
    zoomed_ = false;
    Redraw();
}

void ChannelChart::Redraw() {
    drawingValid_ = false;
    layout_.reset();
    update();
}

QRect ChannelChart::PlotArea() const {
    return CurrentLayout().plot;
}

double ChannelChart::PixelOf(double x) const {
    return CurrentLayout().X(x);
}

int ChannelChart::NearestRow(double pixelX) const {
    const auto [first, end] = VisiblePositions();
    if (first >= end) return -1;
    const QRect plot = PlotArea();
    const double x = viewLo_ + (pixelX - plot.left()) * (viewHi_ - viewLo_) / plot.width();
    const int after = std::clamp(PositionAt(x), first, end - 1);
    const int before = std::max(after - 1, first);
    const auto distance = [&](int position) {
        return std::abs(xs_[static_cast<std::size_t>(position)] - x);
    };
    const int nearest = distance(before) <= distance(after) ? before : after;
    return order_[static_cast<std::size_t>(nearest)];
}

QString ChannelChart::ReadoutText(int row) const {
    if (row < 0 || row >= rows_) return {};
    const auto r = static_cast<std::size_t>(row);
    QStringList lines;
    lines << QStringLiteral("#%1").arg(row + 1);
    if (std::isfinite(times_.reception[r])) {
        lines << QStringLiteral("RX %1 UTC").arg(UtcText(times_.reception[r]));
    } else if (std::isfinite(times_.onBoard[r])) {
        lines << QStringLiteral("OBC %1 UTC").arg(UtcText(times_.onBoard[r]).left(19));
    } else {
        lines << QStringLiteral("no reception time");
    }
    for (int s = 0; s < series_; ++s) {
        const double v = Value(row, s);
        QString text = ValueText(v);
        if (kind_ == ValueKind::Date) {
            text = QString::fromStdString(FormatUnixSeconds(v));
        } else if (kind_ == ValueKind::State && (v == 0 || v == 1 || v == 2)) {
            text = QString::fromLatin1(kStateTexts[static_cast<int>(v)]);
        }
        QString line = legendTexts_[static_cast<std::size_t>(s)] + QStringLiteral(": ") + text;
        if (!units_[static_cast<std::size_t>(s)].isEmpty()) {
            line += QLatin1Char(' ') + units_[static_cast<std::size_t>(s)];
        }
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

QRect ChannelChart::KeepClearRect() const {
    if (keepClearOf_ == nullptr || keepClearOf_->isHidden() ||
        keepClearOf_->parentWidget() != parentWidget()) {
        return {};
    }
    return keepClearOf_->geometry().translated(-pos());
}

const ChannelChart::Layout& ChannelChart::CurrentLayout() const {
    // A hidden chart learns of a new size only when shown; the layout follows it at once.
    if (!layout_ || layout_->size != size()) layout_ = std::make_unique<Layout>(ComputeLayout());
    return *layout_;
}

ChannelChart::Layout ChannelChart::ComputeLayout() const {
    Layout layout;
    layout.size = size();
    layout.lo = viewLo_;
    layout.hi = viewHi_;
    layout.axisFont = font();
    layout.axisFont.setPixelSize(kAxisFontPixels);
    const QFontMetrics axisMetrics(layout.axisFont);
    const int top = 4 + QFontMetrics(font()).height() + 8;  // legend above the plot

    // The value range of what is in view.
    const auto [first, end] = VisiblePositions();
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (const RangeSummary& summary : summaries_) {
        const RangeSummary::Span span = summary.Range(first, end);
        lo = std::min(lo, span.lo);
        hi = std::max(hi, span.hi);
    }
    // The grid pitch only needs the plot height roughly: assume upright time labels.
    const int roughBottom =
        kTickLength + 4 + axisMetrics.horizontalAdvance(QStringLiteral("00:00:00"));
    const int gridLines = (height() - top - roughBottom) / kValueGridPitch;
    switch (kind_) {
        case ValueKind::Number:
            // Bars stand on zero; a zoomed view follows its values, bars stand on the axis.
            layout.scale = MakeNumberScale(lo, hi, style_ == Style::Bars && !zoomed_, gridLines);
            layout.baseline = std::clamp(0.0, layout.scale.lo, layout.scale.hi);
            break;
        case ValueKind::Date:
            layout.scale = MakeDateScale(lo, hi, gridLines);
            layout.baseline = layout.scale.lo;  // bars of dates rise from the bottom
            break;
        case ValueKind::State: layout.scale = MakeStateScale(style_ == Style::Bars); break;
    }
    int widestValue = 0;
    for (const auto& tick : layout.scale.ticks) {
        widestValue = std::max(widestValue, axisMetrics.horizontalAdvance(tick.second));
    }
    const int left = 6 + widestValue + 3 + kTickLength;
    const int right = 12;
    const int plotWidth = std::max(1, width() - left - right);

    int labelDepth = 0;
    if (timeAxis_) {
        const int pitch = axisMetrics.horizontalAdvance(QStringLiteral("00:00:00")) + kTimeLabelGap;
        layout.timeStep = ChooseTimeStep(viewHi_ - viewLo_, plotWidth / pitch);
        labelDepth = 2 * axisMetrics.height();  // the time, and the date where it changes
    } else {
        layout.labels = zoomed_ ? PlanCategoryLabels(rowLabels_, 0, plotWidth, viewHi_ - viewLo_,
                                                     first, end, layout.axisFont, true)
                                : PlanCategoryLabels(rowLabels_, labelSpacing_, plotWidth, rows_, 0,
                                                     rows_, layout.axisFont);
        const QFontMetrics labelMetrics(layout.labels.font);
        labelDepth = labelMetrics.height();
        if (layout.labels.rotated) {
            labelDepth = 0;
            for (const int r : layout.labels.rows) {
                labelDepth = std::max(labelDepth, labelMetrics.horizontalAdvance(rowLabels_[r]));
            }
        }
    }
    const int bottom = kTickLength + 3 + labelDepth + 4;
    layout.plot = QRect(left, top, plotWidth, std::max(1, height() - top - bottom));
    return layout;
}

}  // namespace kx
