#pragma once
// The chart of one channel, or of a group of two or three, over all records: one row per
// record, one series per channel. Drawn with QPainter; at most one bar or one min-max segment
// per pixel column, so 10000 rows cost about what a few hundred do.

#include <QColor>
#include <QString>
#include <QWidget>
#include <vector>

class QPainter;
class QPen;

namespace kx {

class ChannelChart : public QWidget {
    Q_OBJECT

public:
    enum class Style { Bars, Line };

    explicit ChannelChart(QWidget* parent = nullptr);

    // Replaces the data: `grid` holds rows x series doubles, row-major (row r, series s at
    // r * series + s, both from 0); one label per row, one legend text per series (1 to 3).
    void SetData(int rows, int series, std::vector<double> grid, std::vector<QString> rowLabels,
                 std::vector<QString> legendTexts);

    // Fill colour of all points of series s (1 to 3). Kept until set again.
    void SetSeriesColour(int series, const QColor& colour);

    // One category label and one tick every `rows` rows, starting at the first row (rows 0, d,
    // 2d, ...); 0 means automatic labelling, which labels every k-th row for the smallest k at
    // which the labels do not overlap. Labels that would not fit even at a fixed spacing are
    // set in a smaller font, and thinned further only if that is not enough.
    void SetLabelSpacing(int rows);

    // Bars or a line, with the pen width of series 1 (1 for bars, 30 for a line). The width is in
    // twips, 15 to the pixel, so 30 draws a 2-pixel line; any width draws at least 1 pixel.
    // Series 2 and 3 take no width of their own and draw at 30. Bars are filled without an
    // outline, so the width matters to lines only.
    void SetStyle(Style style, float penWidth);

    int RowCount() const { return rows_; }
    int SeriesCount() const { return series_; }
    double Value(int row, int series) const;  // row and series from 0
    QString RowLabel(int row) const;
    QString LegendText(int series) const;   // series from 0
    QColor SeriesColour(int series) const;  // series from 1
    int LabelSpacing() const { return labelSpacing_; }
    Style ChartStyle() const { return style_; }
    float PenWidth() const { return penWidth_; }

    // The rows (from 0) that get a category label at the widget's current size.
    std::vector<int> LabelledRows() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Layout;  // where the plot, axes and labels sit at the current size

    Layout ComputeLayout() const;
    void DrawValueAxis(QPainter& painter, const Layout& layout) const;
    void DrawBars(QPainter& painter, const Layout& layout) const;
    void DrawLines(QPainter& painter, const Layout& layout) const;
    void DrawPolyline(QPainter& painter, const Layout& layout, int series, const QPen& pen) const;
    void DrawDecimatedLine(QPainter& painter, const Layout& layout, int series,
                           int penPixels) const;
    void DrawCategoryAxis(QPainter& painter, const Layout& layout) const;
    void DrawLegend(QPainter& painter) const;

    int rows_ = 0;
    int series_ = 0;
    std::vector<double> grid_;
    std::vector<QString> rowLabels_;
    std::vector<QString> legendTexts_;
    QColor colours_[3];
    int labelSpacing_ = 0;
    Style style_ = Style::Bars;
    float penWidth_ = 1;
};

}  // namespace kx
