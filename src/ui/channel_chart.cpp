/*
 * Keeps a chart's data as a row-major grid of one to three series per record row, together with
 * row labels, legend texts and reception or on-board times. It places the rows on an x axis that
 * is either the record's slot or the record's time. BuildOrder fills order_ (position to row), xs_
 * (sorted x per position), positionOfRow_ (row to position, -1 for a row without time), the gap
 * markers and the per-series summaries; ExtendOrder extends them when appended rows stay in time
 * order. The view is a lo..hi range inside fullLo_..fullHi_, which a data change either keeps or
 * resets. Setters that change the drawing end in Redraw.
 */
#include "ui/channel_chart.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <numeric>

#include "decode/clock.h"
#include "ui/chart_layout.h"

namespace kx {

using namespace chart;

ChannelChart::ChannelChart(QWidget* parent) : QWidget(parent) {
    // Each chart starts with its own copy of the default colours, which SetSeriesColour may then
    // change.
    std::copy(std::begin(kSeriesColours), std::end(kSeriesColours), colours_);
    setMouseTracking(true);           // the cursor line follows the mouse
    setFocusPolicy(Qt::StrongFocus);  // zoom, pan and its menu work from the keyboard too
    // The drawing covers every pixel: the frame behind it is not painted again with it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

ChannelChart::~ChannelChart() = default;

void ChannelChart::SetData(int rows, int series, std::vector<double> grid,
                           std::vector<QString> rowLabels, std::vector<QString> legendTexts,
                           RecordTimes times) {
    // A negative row count, or fewer than one or more than three series, leaves an empty chart.
    if (rows < 0 || series < 1 || series > 3) rows = series = 0;
    const ViewBefore before = NoteView();
    rows_ = rows;
    series_ = series;
    grid_ = std::move(grid);
    // The grid is cut to, or padded with NaN up to, rows × series values; the labels and times
    // below are fitted to the row count the same way.
    grid_.resize(static_cast<size_t>(rows) * series, NotANumber());
    rowLabels_ = std::move(rowLabels);
    rowLabels_.resize(rows);
    legendTexts_ = std::move(legendTexts);
    legendTexts_.resize(series);
    times_ = std::move(times);
    times_.reception.resize(rows, NotANumber());
    times_.onBoard.resize(rows, NotANumber());
    units_.assign(static_cast<size_t>(series), QString());  // until SetSeriesUnits names them
    hoverRow_ = -1;
    BuildOrder();
    FollowDataChange(before);
}

void ChannelChart::AppendRows(int rows, const std::vector<double>& grid,
                              std::vector<QString> rowLabels, const RecordTimes& times) {
    // Nothing is appended before SetData has given the chart its series.
    if (rows <= 0 || series_ == 0) return;
    const ViewBefore before = NoteView();
    const int first = rows_;
    rows_ += rows;
    // Extra values are dropped and missing ones are padded: 2 rows of 3 series given 5 values keep
    // all 5 and add one NaN.
    const auto values = std::min(grid.size(), static_cast<std::size_t>(rows) * series_);
    grid_.insert(grid_.end(), grid.begin(), grid.begin() + static_cast<std::ptrdiff_t>(values));
    grid_.resize(static_cast<size_t>(rows_) * series_, NotANumber());
    rowLabels.resize(rows);
    std::move(rowLabels.begin(), rowLabels.end(), std::back_inserter(rowLabels_));
    const auto appendTimes = [&](std::vector<double>& to, const std::vector<double>& from) {
        to.insert(to.end(), from.begin(),
                  from.begin() + std::min<std::ptrdiff_t>(from.size(), rows));
        to.resize(rows_, NotANumber());
    };
    appendTimes(times_.reception, times.reception);
    appendTimes(times_.onBoard, times.onBoard);
    hoverRow_ = -1;
    // ExtendOrder adds the new rows in place; the whole order is rebuilt only when a new time is
    // earlier than the last one.
    if (!ExtendOrder(first)) BuildOrder();
    FollowDataChange(before);
}

ChannelChart::ViewBefore ChannelChart::NoteView() const {
    // The second field is true when the view's right edge reached the end of the data.
    return {rows_, viewHi_ >= fullHi_, viewLo_, viewHi_, zoomed_};
}

void ChannelChart::FollowDataChange(const ViewBefore& before) {
    // New records at the end of a view that showed the newest, or a smaller load, show all.
    const bool keepView = before.zoomed && rows_ >= before.rows &&
                          !(rows_ > before.rows && before.showedNewest) && before.lo < fullHi_ &&
                          before.hi > fullLo_;
    // Zoomed on 10..20 of 100 rows, with 5 rows arriving: the view did not show the newest, so
    // 10..20 stays; had it ended at 100, the chart would show all 105 rows.
    if (keepView) {
        SetView(before.lo, before.hi);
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
    // Series are numbered 1 to 3 here and in SeriesColour, but from 0 in Value and LegendText.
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
    // The grid is row-major: with three series, row 4 starts at index 12.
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
    // gapPositions_ holds positions along the axis, and order_ turns each one into its record row.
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

double ChannelChart::TimeOfRow(int row) const {
    const double reception = times_.reception[static_cast<std::size_t>(row)];
    // The reception time is preferred; the on-board time stands in only when the reception time is
    // not finite. row must lie in 0..rows_-1.
    return std::isfinite(reception) ? reception : times_.onBoard[static_cast<std::size_t>(row)];
}

void ChannelChart::BuildOrder() {
    order_.clear();
    xs_.clear();
    positionOfRow_.assign(static_cast<std::size_t>(rows_), -1);
    withoutTime_ = 0;
    if (timeAxis_) {
        std::vector<double> rowTimes(static_cast<std::size_t>(rows_));
        for (int r = 0; r < rows_; ++r) {
            const double time = TimeOfRow(r);
            rowTimes[static_cast<std::size_t>(r)] = time;
            if (std::isfinite(time)) {
                // A row with no finite time gets no position and is only counted in withoutTime_.
                order_.push_back(r);
            } else {
                ++withoutTime_;
            }
        }
        // stable_sort keeps record order among rows that share a time.
        std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
            return rowTimes[static_cast<std::size_t>(a)] < rowTimes[static_cast<std::size_t>(b)];
        });
        for (const int r : order_) xs_.push_back(rowTimes[static_cast<std::size_t>(r)]);
        spacings_ = TimeSpacings(xs_);
        PlaceGaps();
    } else {
        order_.resize(static_cast<std::size_t>(rows_));
        std::iota(order_.begin(), order_.end(), 0);
        // Record r takes the slot r..r+1 and sits at its middle, so 10 rows span 0..10.
        for (int r = 0; r < rows_; ++r) xs_.push_back(r + 0.5);
        gapBefore_.assign(order_.size(), false);
        gapPositions_.clear();
        medianSpacing_ = 1;
        fullLo_ = 0;
        // The end is at least 1, so an empty chart still has a range of nonzero width.
        fullHi_ = std::max(rows_, 1);
    }
    for (std::size_t i = 0; i < order_.size(); ++i) {
        positionOfRow_[static_cast<std::size_t>(order_[i])] = static_cast<int>(i);
    }
    summaries_.clear();
    std::vector<double> values(order_.size());
    for (int s = 0; s < series_; ++s) {
        for (std::size_t i = 0; i < order_.size(); ++i) values[i] = ValueAt(static_cast<int>(i), s);
        // One summary is built per series from its values in position order; ExtendOrder appends
        // to them in the same order.
        summaries_.emplace_back(values);
    }
}

bool ChannelChart::ExtendOrder(int first) {
    if (timeAxis_) {
        // Rows in time order after the last position keep the order stable_sort gives.
        double last = xs_.empty() ? -std::numeric_limits<double>::infinity() : xs_.back();
        for (int r = first; r < rows_; ++r) {
            const double time = TimeOfRow(r);
            if (!std::isfinite(time)) continue;
            // The whole tail is checked before anything changes, so a false return leaves the
            // order intact for BuildOrder to redo.
            if (time < last) return false;
            last = time;
        }
    }
    for (int r = first; r < rows_; ++r) {
        const double x = timeAxis_ ? TimeOfRow(r) : r + 0.5;
        if (!std::isfinite(x)) {
            positionOfRow_.push_back(-1);
            ++withoutTime_;
            continue;
        }
        // The spacing to the previous position is added as each new position is appended.
        if (timeAxis_ && !xs_.empty()) spacings_.Add(xs_.back(), x);
        positionOfRow_.push_back(static_cast<int>(order_.size()));
        order_.push_back(r);
        xs_.push_back(x);
        for (int s = 0; s < series_; ++s) {
            summaries_[static_cast<std::size_t>(s)].Append(
                grid_[static_cast<std::size_t>(r) * series_ + s]);
        }
    }
    if (timeAxis_) {
        // The gaps and the full range are worked out again over all positions, because the median
        // spacing may have moved.
        PlaceGaps();
    } else {
        gapBefore_.resize(order_.size(), false);
        fullHi_ = std::max(rows_, 1);
    }
    return true;
}

void ChannelChart::PlaceGaps() {
    gapBefore_ = spacings_.GapsBefore(xs_);
    medianSpacing_ = spacings_.Median();
    gapPositions_.clear();
    for (std::size_t i = 0; i < gapBefore_.size(); ++i) {
        if (gapBefore_[i]) gapPositions_.push_back(static_cast<int>(i));
    }
    // Half a spacing of room at both ends, as a record slot has; a minute when all
    // records share one time.
    const double pad = medianSpacing_ > 0 ? medianSpacing_ / 2 : 30;
    // Times 100 to 200 with a median spacing of 10 give a full range of 95..205.
    fullLo_ = xs_.empty() ? 0 : xs_.front() - pad;
    fullHi_ = xs_.empty() ? 1 : xs_.back() + pad;
}

int ChannelChart::PositionAt(double x) const {
    // Returns the first position whose x is at or after the given x, or xs_.size() when there is
    // none.
    return static_cast<int>(std::lower_bound(xs_.begin(), xs_.end(), x) - xs_.begin());
}

std::pair<int, int> ChannelChart::VisiblePositions() const {
    const int first = PositionAt(viewLo_);
    // upper_bound makes the end exclusive while still including a position that lies exactly on
    // viewHi_.
    const auto end = std::upper_bound(xs_.begin(), xs_.end(), viewHi_) - xs_.begin();
    return {first, static_cast<int>(end)};
}

double ChannelChart::ValueAt(int position, int series) const {
    return grid_[static_cast<std::size_t>(order_[static_cast<std::size_t>(position)]) * series_ +
                 series];
}

void ChannelChart::SetView(double lo, double hi) {
    const double span = std::min(hi - lo, fullHi_ - fullLo_);
    // The span is capped at the full range, then lo slides so that the view fits: a full range of
    // 0..100 and a request for 90..120 give 70..100.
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
    // The pointer's share of the plot width, kept within 0..1, sets which x stays under the
    // pointer.
    const double share = std::clamp((pixelX - plot.left()) / plot.width(), 0.0, 1.0);
    const double anchor = viewLo_ + share * span;
    const double fullSpan = fullHi_ - fullLo_;
    // At least two record slots, or two seconds, stay in view.
    const double newSpan = std::max(span / factor, std::min(2.0, fullSpan));
    if (newSpan >= fullSpan) {
        ResetZoom();
        return;
    }
    // The anchor keeps its share: a view of 0..100, a pointer a quarter across and a factor of 2
    // give a span of 50 and a view of 12.5..62.5, with x 25 still a quarter across.
    const double lo = anchor - share * newSpan;
    SetView(lo, lo + newSpan);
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
    // update() only schedules a paint, so several changes in a row lead to one repaint.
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
    // Converts the pixel to x by the view's scale; the search below is held to the visible
    // positions.
    const double x = viewLo_ + (pixelX - plot.left()) * (viewHi_ - viewLo_) / plot.width();
    const int after = std::clamp(PositionAt(x), first, end - 1);
    const int before = std::max(after - 1, first);
    const auto distance = [&](int position) {
        return std::abs(xs_[static_cast<std::size_t>(position)] - x);
    };
    // Of the two positions around x, the closer one wins, and the earlier one wins a tie; the row
    // is returned, not the position.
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
        // Only the first 19 characters of the on-board time text are kept.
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
            text = QString::fromLatin1(kStateWordTexts[static_cast<int>(v)]);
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
    // Returns an empty rect when there is no sibling, when it is hidden, or when it has another
    // parent.
    if (keepClearOf_ == nullptr || keepClearOf_->isHidden() ||
        keepClearOf_->parentWidget() != parentWidget()) {
        return {};
    }
    // Both geometries are in the shared parent's coordinates, so subtracting the chart's position
    // gives the rect in chart coordinates.
    return keepClearOf_->geometry().translated(-pos());
}

}  // namespace kx
