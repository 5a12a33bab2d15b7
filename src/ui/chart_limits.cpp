// The limits of a single channel's chart: the room beyond them shaded under the data, the
// data beyond them painted again in the level's colour, and dashed lines at each end.

#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "ui/channel_chart.h"
#include "ui/chart_layout.h"

namespace kx {
namespace {

struct LevelLook {
    QColor band;  // the room beyond the limit
    QColor data;  // bars and lines beyond it
    QColor line;  // the dashed line
};
const LevelLook kWarningLook{QColor(255, 221, 51, 45), QColor(235, 170, 0), QColor(200, 140, 0)};
const LevelLook kCriticalLook{QColor(255, 90, 80, 45), QColor(215, 0, 0), QColor(200, 0, 0)};

struct LevelEnds {
    const LevelLook& look;
    std::optional<double> low, high;
};

std::vector<LevelEnds> EndsOf(const ChannelChart::LimitLines& lines) {
    return {{kWarningLook, lines.warningLow, lines.warningHigh},
            {kCriticalLook, lines.criticalLow, lines.criticalHigh}};
}

// The part of the plot beyond the ends, as a region: above the high end, below the low one;
// at most `depth` pixels deep beyond each.
QRegion BeyondEnds(const QRect& plot, double lowY, double highY, int depth = 1 << 20) {
    QRegion region;
    const int top = plot.top() - 3;
    const int bottom = plot.top() + plot.height() + 3;
    if (highY > top) {
        const int from = std::max(top, int(highY) - depth);
        region += QRect(plot.left(), from, plot.width() + 1, int(highY) - from);
    }
    if (lowY < bottom) {
        const int to = std::min(bottom, int(lowY) + 1 + depth);
        region += QRect(plot.left(), int(lowY) + 1, plot.width() + 1, to - int(lowY) - 1);
    }
    return region;
}

// Bars stand on zero, so the room below a low end is mostly the bars' own: a bar chart shades
// only a strip this deep beyond each end.
constexpr int kBarBandDepth = 8;
// A critical line this close to the warning line beside it is drawn this far out from it, so
// that both stay visible.
constexpr int kLinesApart = 3;

}  // namespace

void ChannelChart::SetLimitLines(std::optional<LimitLines> lines) {
    limitLines_ = lines;
    Redraw();
}

void ChannelChart::DrawLimitBands(QPainter& painter, const Layout& layout) const {
    if (!limitLines_ || series_ != 1) return;
    const QRect& plot = layout.plot;
    painter.save();
    painter.setClipRect(plot.adjusted(1, 0, 0, 0));
    for (const LevelEnds& ends : EndsOf(*limitLines_)) {
        const double lowY = ends.low ? layout.ValueY(*ends.low) : plot.top() + plot.height() + 3;
        const double highY = ends.high ? layout.ValueY(*ends.high) : plot.top() - 3;
        const int depth = style_ == Style::Bars ? kBarBandDepth : 1 << 20;
        for (const QRect& rect : BeyondEnds(plot, lowY, highY, depth))
            painter.fillRect(rect, ends.look.band);
    }
    painter.restore();
}

void ChannelChart::DrawLimitLines(QPainter& painter, const Layout& layout) const {
    if (!limitLines_ || series_ != 1) return;
    const QRect& plot = layout.plot;
    const int right = plot.left() + plot.width();
    // Where each level's lines are drawn: the warning ends first, the critical ones outside them.
    std::optional<int> warningLowY, warningHighY;
    for (const LevelEnds& ends : EndsOf(*limitLines_)) {
        const double lowY = ends.low ? layout.ValueY(*ends.low) : plot.top() + plot.height() + 3;
        const double highY = ends.high ? layout.ValueY(*ends.high) : plot.top() - 3;
        // The data again, in the level's colour: the bars of values beyond the ends whole, the
        // line where it runs beyond them.
        painter.save();
        paintOverride_ = ends.look.data;
        if (style_ == Style::Bars) {
            constexpr double kOpen = std::numeric_limits<double>::infinity();
            paintBeyond_ = {ends.low.value_or(-kOpen), ends.high.value_or(kOpen)};
            DrawBars(painter, layout);
            paintBeyond_.reset();
        } else {
            painter.setClipRegion(BeyondEnds(plot, lowY, highY), Qt::IntersectClip);
            DrawLines(painter, layout);
        }
        paintOverride_ = QColor();
        painter.restore();
        QPen pen(ends.look.line, 1, Qt::DashLine);
        painter.setPen(pen);
        const bool warning = &ends.look == &kWarningLook;
        for (const bool high : {false, true}) {
            const std::optional<double>& end = high ? ends.high : ends.low;
            if (!end || *end < layout.scale.lo || *end > layout.scale.hi) continue;
            int y = static_cast<int>(std::lround(layout.ValueY(*end)));
            std::optional<int>& warningY = high ? warningHighY : warningLowY;
            if (warning) {
                warningY = y;
            } else if (warningY) {
                y = high ? std::min(y, *warningY - kLinesApart)
                         : std::max(y, *warningY + kLinesApart);
            }
            painter.drawLine(plot.left() + 1, y, right, y);
        }
    }
}

}  // namespace kx
