#pragma once
// What the chart's layout and its painting share: the measures and colours of the axes, and
// where the plot, the axes and their labels sit at the chart's current size.

#include <QColor>
#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "decode/number_text.h"
#include "decode/value_text.h"
#include "ui/channel_chart.h"
#include "ui/chart_time.h"
#include "ui/window_look.h"

namespace kx::chart {

inline constexpr float kDefaultLinePenWidth = 30;  // series 2 and 3 have no pen width of their own
inline constexpr int kAxisFontPixels = 10;
inline constexpr int kSmallestLabelPixels = 8;
inline constexpr int kTickLength = 4;
inline constexpr int kLabelGap = 1;         // free pixels between neighbouring category labels
inline constexpr int kTimeLabelGap = 12;    // free pixels between time-axis labels
inline constexpr int kValueGridPitch = 40;  // pixels aimed for between value grid lines
inline constexpr double kLargestMagnitude =
    1e300;                                    // beyond this the axis is clipped, not stretched
inline constexpr double kMarginShare = 0.05;  // room above and below dates on the value axis

// Series 1 to 3, in a single channel's chart and in a group chart.
inline const QColor kSeriesColours[3] = {{70, 130, 180}, {34, 139, 34}, {176, 48, 96}};
inline const QColor kAxisColour(90, 90, 90);
inline const QColor kGridColour(228, 228, 228);
inline const QColor kZeroLineColour(160, 160, 160);
inline const QColor kTextColour(40, 40, 40);
inline const QColor kGapColour(246, 246, 246);
inline const QColor kNoteColour(128, 128, 128);

inline QString ValueText(double value) {
    return QString::fromStdString(DefaultNumberText(value));
}

inline double NotANumber() {
    return std::numeric_limits<double>::quiet_NaN();
}

inline int PenPixels(float twips) {
    const double pixels = twips / double(kTwipsPerPixel);
    if (!(pixels >= 1)) return 1;  // also NaN
    return static_cast<int>(std::lround(std::min(pixels, 20.0)));
}

// The value axis: from lo to hi, with its ticks and their texts.
struct ValueScale {
    double lo = 0;
    double hi = 1;
    std::vector<std::pair<double, QString>> ticks;
};

struct LabelPlan {
    std::vector<int> rows;
    QFont font;
    bool rotated = false;
    int tickEvery = 1;
};

}  // namespace kx::chart

namespace kx {

struct ChannelChart::Layout {
    QSize size;  // the chart's size this layout was made for
    QRect plot;  // the data area; the category axis runs just below it
    chart::ValueScale scale;
    double baseline = 0;  // where bars start
    QFont axisFont;
    chart::LabelPlan labels;  // the category axis
    TimeStep timeStep;        // the time axis
    double lo = 0;            // the view along x
    double hi = 1;

    int AxisY() const { return plot.top() + plot.height(); }

    double X(double x) const { return plot.left() + (x - lo) * plot.width() / (hi - lo); }

    double ValueY(double value) const {
        const double y = AxisY() - (value - scale.lo) / (scale.hi - scale.lo) * plot.height();
        return std::clamp(y, plot.top() - 2.0, AxisY() + 2.0);
    }
};

}  // namespace kx
