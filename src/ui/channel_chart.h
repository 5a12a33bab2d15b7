#pragma once
// The chart of one channel, or of a group of two or three, over all records: one row per
// record, one series per channel. Drawn with QPainter; at most one bar or one min-max segment
// per pixel column, so 10000 rows cost about what a few hundred do.

#include <QColor>
#include <QString>
#include <QWidget>
#include <vector>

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

    // One category label and one tick every `rows` rows; 0 means automatic labelling, which
    // thins the labels so that they never overlap.
    void SetLabelSpacing(int rows);

    // Bars or a line, with the pen width of series 1 (1 for bars, 30 for a line).
    void SetStyle(Style style, float penWidth);

    int RowCount() const { return rows_; }
    int SeriesCount() const { return series_; }
    double Value(int row, int series) const;  // row and series from 0
    QString RowLabel(int row) const;
    QString LegendText(int series) const;     // series from 0
    QColor SeriesColour(int series) const;    // series from 1
    int LabelSpacing() const { return labelSpacing_; }
    Style ChartStyle() const { return style_; }
    float PenWidth() const { return penWidth_; }

    // The rows (from 0) that get a category label at the widget's current size.
    std::vector<int> LabelledRows() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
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
