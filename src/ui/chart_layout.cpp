// Where the chart's plot, axes and labels sit at its current size: the value range of what is
// in view, the value axis' ticks, and which category labels fit.

#include "ui/chart_layout.h"

#include <QFontMetrics>
#include <algorithm>
#include <cmath>
#include <limits>

#include "ui/channel_chart.h"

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
        scale.ticks.emplace_back(state, QString::fromLatin1(kStateWordTexts[state]));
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
                             const TextWidths& widths, bool guessFirst = false) {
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
    int horizontalStep = guessFirst ? labelsPerStep(widths.Of(font, labels[first])) : 1;
    for (;;) {
        int widest = 0;
        const int every = horizontalStep * base;
        for (int r = firstMultiple(every); r < end; r += every) {
            widest = std::max(widest, widths.Of(font, labels[r]));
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
        kTickLength + 4 + textWidths_.Of(layout.axisFont, QStringLiteral("00:00:00"));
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
        widestValue = std::max(widestValue, textWidths_.Of(layout.axisFont, tick.second));
    }
    const int left = 6 + widestValue + 3 + kTickLength;
    const int right = 12;
    const int plotWidth = std::max(1, width() - left - right);

    int labelDepth = 0;
    if (timeAxis_) {
        const int pitch =
            textWidths_.Of(layout.axisFont, QStringLiteral("00:00:00")) + kTimeLabelGap;
        layout.timeStep = ChooseTimeStep(viewHi_ - viewLo_, plotWidth / pitch);
        labelDepth = 2 * axisMetrics.height();  // the time, and the date where it changes
    } else {
        layout.labels = zoomed_ ? PlanCategoryLabels(rowLabels_, 0, plotWidth, viewHi_ - viewLo_,
                                                     first, end, layout.axisFont, textWidths_, true)
                                : PlanCategoryLabels(rowLabels_, labelSpacing_, plotWidth, rows_, 0,
                                                     rows_, layout.axisFont, textWidths_);
        const QFontMetrics labelMetrics(layout.labels.font);
        labelDepth = labelMetrics.height();
        if (layout.labels.rotated) {
            labelDepth = 0;
            for (const int r : layout.labels.rows) {
                labelDepth =
                    std::max(labelDepth, textWidths_.Of(layout.labels.font, rowLabels_[r]));
            }
        }
    }
    const int bottom = kTickLength + 3 + labelDepth + 4;
    layout.plot = QRect(left, top, plotWidth, std::max(1, height() - top - bottom));
    return layout;
}

}  // namespace kx
