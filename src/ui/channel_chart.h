#pragma once
// The chart of one channel, or of a group of two or three, over all records: one row per
// record, one series per channel. Drawn with QPainter; at most one bar or one min-max segment
// per pixel column, so 10000 rows cost about what a few hundred do.
//
// On top of that: an x axis of reception time (UTC) instead of one slot per record, zoom and
// pan along x, a readout of the record under the mouse, a click that picks a record, and
// saving or copying the picture. The drawing is kept in a pixmap, so moving the mouse only
// adds the cursor line.

#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "ui/chart_summary.h"
#include "ui/chart_time.h"
#include "ui/text_widths.h"

class QPainter;
class QPen;

namespace kx {

class ChannelChart : public QWidget {
    Q_OBJECT

public:
    enum class Style { Bars, Line };
    // How the value axis and the readout present the values: plain numbers, seconds since
    // 1970 as dates, or the transponder states 0, 1, 2 as OFF, ON, UNDEF.
    enum class ValueKind { Number, Date, State };

    explicit ChannelChart(QWidget* parent = nullptr);
    ~ChannelChart() override;

    // Replaces the data: `grid` holds rows x series doubles, row-major (row r, series s at
    // r * series + s, both from 0); one label per row, one legend text per series (1 to 3).
    // A zoomed view is kept, unless rows were added while it showed the newest record or
    // the new rows do not reach into it.
    // Per row, `times` holds the reception time and the on-board time in seconds since 1970
    // (UTC), NaN when the record has none; the time axis uses the first, or else the second.
    struct RecordTimes {
        std::vector<double> reception;
        std::vector<double> onBoard;
    };
    void SetData(int rows, int series, std::vector<double> grid, std::vector<QString> rowLabels,
                 std::vector<QString> legendTexts, RecordTimes times = {});
    // Adds `rows` rows after the last, laid out as SetData's (rows x SeriesCount() values in
    // `grid`, one label and one pair of times per row); legend, units and settings stay. The
    // chart then shows what SetData of all rows would show, at a cost that grows with the new
    // rows only (a live frame at 10000 records): unless, on the time axis, a new row's time
    // comes before an earlier row's, which orders all rows anew.
    void AppendRows(int rows, const std::vector<double>& grid, std::vector<QString> rowLabels,
                    const RecordTimes& times);
    // Per series: the unit shown in the readout (may be empty).
    void SetSeriesUnits(std::vector<QString> units);
    void SetValueKind(ValueKind kind);

    // Fill colour of all points of series s (1 to 3). Kept until set again.
    void SetSeriesColour(int series, const QColor& colour);

    // The limits of a single channel's chart: dashed lines at each end in view, the room
    // beyond them shaded, and the parts of the bars or the line beyond them coloured by
    // level. An open end has none. Nothing (the default) for no limits; a group chart shows
    // none.
    struct LimitLines {
        std::optional<double> warningLow, warningHigh, criticalLow, criticalHigh;
    };
    void SetLimitLines(std::optional<LimitLines> lines);
    const std::optional<LimitLines>& Limits() const { return limitLines_; }

    // One category label and one tick every `rows` rows, starting at the first row (rows 0, d,
    // 2d, ...); 0 means automatic labelling, which labels every k-th row for the smallest k at
    // which the labels do not overlap. Labels that would not fit even at a fixed spacing are
    // set in a smaller font, and thinned further only if that is not enough. A zoomed view
    // labels automatically.
    void SetLabelSpacing(int rows);

    // Bars or a line, with the pen width of series 1 (1 for bars, 30 for a line). The width is in
    // twips, 15 to the pixel, so 30 draws a 2-pixel line; any width draws at least 1 pixel.
    // Series 2 and 3 take no width of their own and draw at 30. Bars are filled without an
    // outline, so the width matters to lines only.
    void SetStyle(Style style, float penWidth);

    // Category labels are kept out of this sibling (the "B" check box over the chart's corner).
    void SetKeepClearOf(QWidget* sibling);

    int RowCount() const { return rows_; }
    int SeriesCount() const { return series_; }
    double Value(int row, int series) const;  // row and series from 0
    QString RowLabel(int row) const;
    QString LegendText(int series) const;  // series from 0
    // The title line of saved and copied pictures, e.g. "Magn X, Magn Y, Magn Z (nT)".
    QString SavedTitle() const { return PictureTitle(); }
    QColor SeriesColour(int series) const;  // series from 1
    int LabelSpacing() const { return labelSpacing_; }
    Style ChartStyle() const { return style_; }
    float PenWidth() const { return penWidth_; }
    ValueKind Kind() const { return kind_; }

    // The rows (from 0) that get a category label at the widget's current size.
    std::vector<int> LabelledRows() const;

    // The x axis: one slot per record (off, the default) or reception time in UTC. Kept for
    // the session; switching shows everything.
    void SetTimeAxis(bool on);
    bool TimeAxis() const { return timeAxis_; }
    // Records the time axis leaves out because they carry no time at all.
    int RecordsWithoutTime() const { return withoutTime_; }
    // Rows (from 0) whose time follows a gap of more than 5 times the median spacing.
    std::vector<int> RowsAfterGaps() const;
    // The step and the tick times of the time axis at the current view and size.
    TimeStep TimeAxisStep() const;
    std::vector<double> TimeAxisTicks() const;
    // The value axis' ticks with their texts.
    std::vector<std::pair<double, QString>> ValueAxisTicks() const;

    // The visible stretch of x: rows (row r spans r to r + 1) or seconds since 1970.
    double ViewStart() const { return viewLo_; }
    double ViewEnd() const { return viewHi_; }
    bool IsZoomed() const { return zoomed_; }
    // Zooms by `factor` (above 1 magnifies) keeping x under the pixel column `pixelX` in place.
    void ZoomAt(double factor, double pixelX);
    void ResetZoom();
    // Zooms to the records whose x lies from `first` to `last` (a pass's times on the time
    // axis), with the room of half a record's spacing at both ends as the full view has.
    void ShowSpan(double first, double last);

    // The data area at the current size, in the widget's coordinates.
    QRect PlotArea() const;
    // The pixel column of x (a row's middle is row + 0.5; times in seconds).
    double PixelOf(double x) const;
    // The row (from 0) nearest to the pixel column among those in view, or -1 when none is.
    int NearestRow(double pixelX) const;
    // Record number, reception time and every series' caption, value and unit.
    QString ReadoutText(int row) const;
    // The row under the cursor line, or -1.
    int HoveredRow() const { return hoverRow_; }
    // The record in view (from 1; 0 for none), marked by a line on the chart as the map marks
    // it; on screen only, never in saved pictures.
    void MarkRecord(int record);
    int MarkedRecord() const { return markedRecord_; }

    // Writes the chart as PNG or SVG, chosen by the name's extension (none: ".png" is added).
    // A PNG named "…@2x.png" (up to @8x) is drawn that many times larger. Reports the outcome
    // through StatusMessage and returns whether the file was written.
    bool SaveImage(const QString& path);
    // Puts the chart on the clipboard as a PNG picture.
    void CopyImage();
    // Asks for the file name of "Save chart as…"; empty means cancelled. Shows a file dialog
    // unless set otherwise.
    std::function<QString()> SaveNameChooser;

signals:
    // A click without dragging picked record `record` (from 1).
    void RecordClicked(int record);
    // The outcome of saving or copying, for the status line.
    void StatusMessage(const QString& text);
    // A double click reset the zoom; its first click had already picked a record.
    void ZoomResetByDoubleClick();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // With the focus: + and - zoom at the middle, the arrows pan, 0 resets the zoom, the menu
    // key opens the chart's menu.
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct Layout;  // where the plot, axes and labels sit at the current size

    Layout ComputeLayout() const;
    const Layout& CurrentLayout() const;  // computed once per drawing
    void DrawChart(QPainter& painter) const;
    void DrawValueAxis(QPainter& painter, const Layout& layout) const;
    void DrawGaps(QPainter& painter, const Layout& layout) const;
    void DrawBars(QPainter& painter, const Layout& layout) const;
    void DrawLines(QPainter& painter, const Layout& layout) const;
    void DrawPolyline(QPainter& painter, const Layout& layout, int series, const QPen& pen) const;
    void DrawDecimatedLine(QPainter& painter, const Layout& layout, int series,
                           int penPixels) const;
    void DrawCategoryAxis(QPainter& painter, const Layout& layout) const;
    void DrawTimeAxis(QPainter& painter, const Layout& layout) const;
    void DrawLegend(QPainter& painter) const;
    void DrawCursor(QPainter& painter) const;
    void DrawRecordMark(QPainter& painter) const;
    // chart_limits.cpp: the shading beyond the limits (under the data), and the data beyond
    // them coloured with the dashed lines (over it).
    void DrawLimitBands(QPainter& painter, const Layout& layout) const;
    void DrawLimitLines(QPainter& painter, const Layout& layout) const;
    // The colour series s (from 0) is painted in: its own, or the level's beyond a limit.
    QColor SeriesPaint(int s) const {
        return paintOverride_.isValid() ? paintOverride_ : colours_[s];
    }
    // Whether bars reaching from `lo` to `hi` are painted: all of them, or while DrawLimitLines
    // paints them again, those beyond the limits.
    bool BarPainted(double lo, double hi) const {
        return !paintBeyond_ || lo < paintBeyond_->first || hi > paintBeyond_->second;
    }
    // The chart as saved or copied: a title line above the drawing, which names the series
    // with their unit and, with the time axis, its time zone, so that the picture reads alone.
    QString PictureTitle() const;
    int PictureTitleHeight() const;
    QSize PictureSize() const { return size() + QSize(0, PictureTitleHeight()); }
    void DrawPicture(QPainter& painter) const;

    // Rebuilds the drawing order, the gaps and the summaries after the data or the axis changed.
    void BuildOrder();
    // Adds rows `first` to rows_ - 1 to the drawing order, the gaps and the summaries; false
    // when they do not all belong after the rows before them (the time axis needs BuildOrder).
    bool ExtendOrder(int first);
    // The time axis: where the positions' gaps are and how far the axis reaches, from xs_.
    void PlaceGaps();
    // The view before the data changed, and the view after it: kept when zoomed, unless rows
    // were added while it showed the newest record or the data no longer reaches into it.
    struct ViewBefore {
        int rows;
        bool showedNewest;
        double lo;
        double hi;
        bool zoomed;
    };
    ViewBefore NoteView() const;
    void FollowDataChange(const ViewBefore& before);
    // Positions in drawing order from the first at or after x.
    int PositionAt(double x) const;
    // The first position drawn in pixel column `column` of `columns` across the plot.
    int PositionAtColumn(const Layout& layout, int column, int columns) const;
    // The positions whose x lies in the view.
    std::pair<int, int> VisiblePositions() const;
    double ValueAt(int position, int series) const;
    // The time row r is drawn at: its reception time, or else its on-board time (NaN: none).
    double TimeOfRow(int row) const;
    void SetView(double lo, double hi);
    void Redraw();  // the data or the view changed: draw the pixmap anew
    QRect KeepClearRect() const;
    void SetHover(int row);
    void SaveChartAs();

    int rows_ = 0;
    int series_ = 0;
    std::vector<double> grid_;
    std::vector<QString> rowLabels_;
    std::vector<QString> legendTexts_;
    std::vector<QString> units_;
    RecordTimes times_;
    QColor colours_[3];
    std::optional<LimitLines> limitLines_;
    mutable QColor paintOverride_;  // set only while DrawLimitLines paints the data again
    mutable std::optional<std::pair<double, double>> paintBeyond_;  // and the range it skips
    int labelSpacing_ = 0;
    Style style_ = Style::Bars;
    float penWidth_ = 1;
    ValueKind kind_ = ValueKind::Number;
    QPointer<QWidget> keepClearOf_;
    TextWidths textWidths_;  // of the axis fonts

    // Drawing order: rows by time on the time axis, all rows in their order otherwise.
    bool timeAxis_ = false;
    std::vector<int> order_;               // row of each position
    std::vector<double> xs_;               // x of each position
    std::vector<bool> gapBefore_;          // a gap opens before the position (time axis)
    std::vector<int> gapPositions_;        // the positions where gapBefore_ is set
    std::vector<int> positionOfRow_;       // -1 for rows left out
    TimeSpacings spacings_;                // of xs_ (time axis)
    std::vector<RangeSummary> summaries_;  // per series, over positions
    double medianSpacing_ = 1;
    int withoutTime_ = 0;
    double fullLo_ = 0;
    double fullHi_ = 1;
    double viewLo_ = 0;
    double viewHi_ = 1;
    bool zoomed_ = false;

    // The finished drawing, and where its plot lies.
    QPixmap drawing_;
    bool drawingValid_ = false;
    mutable std::unique_ptr<Layout> layout_;

    // Mouse: the row under the cursor line, and a left-button press that may become a drag.
    int hoverRow_ = -1;
    int markedRecord_ = 0;
    bool pressed_ = false;
    bool dragging_ = false;
    QPointF pressPos_;
    double pressViewLo_ = 0;
    double pressViewHi_ = 0;
};

}  // namespace kx
