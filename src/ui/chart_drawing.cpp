// Charting one channel, or a group of two or three, over all records of the current load.

#include "ui/chart_drawing.h"

#include <QCheckBox>
#include <QRadioButton>

#include "ui/channel_chart.h"
#include "ui/form1.h"
#include "ui/option_button.h"

namespace kx {
namespace {

// Pen widths in twips, as SetStyle takes them: 30 draws a 2-pixel line, while bars are filled
// without an outline, so their width is not used.
constexpr float kBarPenWidth = 1;
constexpr float kLinePenWidth = 30;

// Characters 12 to 19 of the reception timestamp: the time of day.
QString RowLabel(const TelemetryRecord& record) {
    const std::string& text = record.RxTimestamp;
    // A timestamp of 11 characters or fewer yields an empty label; one shorter than 19 gives
    // substr fewer than 8 characters, not an error.
    if (text.size() <= 11) return {};
    const std::string timeOfDay = text.substr(11, 8);
    return QString::fromLatin1(timeOfDay.data(), static_cast<qsizetype>(timeOfDay.size()));
}

}  // namespace

// Aims at about 50 labels: rows / 50 rounded to the nearest, with an exact half going to the even
// quotient. For 1280 rows the remainder is 30, giving 26; for 1275 it is 25 with an odd quotient,
// giving 26; for 1325 it is 25 with an even quotient, so 26 stays. At or below
// kAutomaticLabellingRows the result is 0, which is automatic labelling.
int CategorySpacing(int rows) {
    if (rows <= kAutomaticLabellingRows) return 0;
    const int quotient = rows / 50;
    const int remainder = rows % 50;
    if (remainder > 25 || (remainder == 25 && quotient % 2 == 1)) return quotient + 1;
    return quotient;
}

QColor GroupSeriesColour(int series) {
    static const QColor kColours[] = {QColor(70, 130, 180), QColor(34, 139, 34),
                                      QColor(176, 48, 96)};
    // Series count from 1, so series 1 takes the first colour.
    return kColours[series - 1];
}

void Form1::DrawChannelChart(int channel) {
    const int rows = session_.Store.RecordCount;
    if (rows == 0) return;  // the previous chart stays
    MSChart1->SetLabelSpacing(CategorySpacing(rows));
    if (Check1->isChecked()) {
        MSChart1->SetStyle(ChannelChart::Style::Bars, kBarPenWidth);
    } else {
        MSChart1->SetStyle(ChannelChart::Style::Line, kLinePenWidth);
    }
    // One series, so the grid holds one value per row; store records count from 1 and grid rows
    // from 0.
    std::vector<double> grid(static_cast<std::size_t>(rows));
    std::vector<QString> labels(static_cast<std::size_t>(rows));
    for (int r = 1; r <= rows; ++r) {
        const TelemetryRecord& record = session_.Store.At(r);
        grid[static_cast<std::size_t>(r - 1)] =
            record.ChannelValues[static_cast<std::size_t>(channel)];
        labels[static_cast<std::size_t>(r - 1)] = RowLabel(record);
    }
    MSChart1->SetData(rows, 1, std::move(grid), std::move(labels),
                      {Option1[static_cast<std::size_t>(channel)]->text()});
    ShowRecord(1);
}

void Form1::DrawGroupChart(const std::vector<int>& channels) {
    const int rows = session_.Store.RecordCount;
    const int series = static_cast<int>(channels.size());
    // With no records the two-channel chart ends before it changes anything; the
    // three-channel one sets its colours and still shows record 1. Neither hands data over.
    if (rows == 0 && series == 2) return;
    MSChart1->SetLabelSpacing(CategorySpacing(rows));
    for (int s = 1; s <= series; ++s) MSChart1->SetSeriesColour(s, GroupSeriesColour(s));
    if (rows > 0) {
        // Row-major, as SetData expects: record r's channel s lands at (r - 1) * series + s. With
        // 3 series, record 2 starts at index 3.
        std::vector<double> grid(static_cast<std::size_t>(rows * series));
        std::vector<QString> labels(static_cast<std::size_t>(rows));
        for (int r = 1; r <= rows; ++r) {
            const TelemetryRecord& record = session_.Store.At(r);
            for (int s = 0; s < series; ++s) {
                grid[static_cast<std::size_t>((r - 1) * series + s)] =
                    record.ChannelValues[static_cast<std::size_t>(channels[s])];
            }
            labels[static_cast<std::size_t>(r - 1)] = RowLabel(record);
        }
        std::vector<QString> legend;
        // The legend follows the order of `channels`, so series s, coloured by
        // GroupSeriesColour(s), is channels[s - 1].
        for (int channel : channels) legend.push_back(Option1[channel]->text());
        MSChart1->SetData(rows, series, std::move(grid), std::move(labels), std::move(legend));
    }
    ShowRecord(1);
}

}  // namespace kx
