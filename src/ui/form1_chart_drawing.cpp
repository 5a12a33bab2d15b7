// Charting one channel, or a group of two or three, over all records of the current load.

#include "ui/form1_chart_drawing.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <cmath>

#include "decode/channel_table.h"
#include "decode/clock.h"
#include "ui/alarm_panel.h"
#include "ui/channel_chart.h"
#include "ui/derived_panel.h"
#include "ui/form1.h"
#include "ui/map_view.h"
#include "ui/option_button.h"

namespace kx {
namespace {

constexpr float kBarPenWidth = 1;
constexpr float kLinePenWidth = 30;

// Characters 12 to 19 of the reception timestamp: the time of day.
QString RowLabel(const TelemetryRecord& record) {
    const std::string& text = record.RxTimestamp;
    if (text.size() <= 11) return {};
    const std::string timeOfDay = text.substr(11, 8);
    return QString::fromLatin1(timeOfDay.data(), static_cast<qsizetype>(timeOfDay.size()));
}

// The value of `channel` on `record`: a channel of the table, or from kChannelCount on a derived
// channel (NaN where the record has no value, which the chart leaves out).
double ChartValue(const TelemetryRecord& record, int channel) {
    if (channel < kChannelCount) return record.ChannelValues[static_cast<std::size_t>(channel)];
    return record.DerivedValue(static_cast<std::size_t>(channel - kChannelCount));
}

// How the value axis presents a single channel: dates for the GPS fix time, state words for
// the transponder; numbers for everything else and for groups.
ChannelChart::ValueKind KindOf(const std::vector<int>& channels) {
    if (channels.size() != 1 || channels.front() >= kChannelCount)
        return ChannelChart::ValueKind::Number;
    switch (kChannelTable[static_cast<std::size_t>(channels.front())].shownAs) {
        case ShownAs::DateText: return ChannelChart::ValueKind::Date;
        case ShownAs::StateWord: return ChannelChart::ValueKind::State;
        case ShownAs::Number: break;
    }
    return ChannelChart::ValueKind::Number;
}

// The limits a single channel's chart draws; nothing without limits, or for state words.
std::optional<ChannelChart::LimitLines> LimitLinesOf(const ChannelLimits* limits) {
    if (!limits) return std::nullopt;
    const auto& warning = limits->ranges[1];
    const auto& critical = limits->ranges[2];
    if (!warning && !critical) return std::nullopt;
    return ChannelChart::LimitLines{
        warning ? warning->low : std::nullopt, warning ? warning->high : std::nullopt,
        critical ? critical->low : std::nullopt, critical ? critical->high : std::nullopt};
}

}  // namespace

bool Form1::ChartHoldsRecordsOf(const std::vector<int>& channels) const {
    const int rows = chart_->RowCount();
    if (channels != chartedChannels_ || rows == 0 || rows > session_.Store.RecordCount())
        return false;
    // The last charted row is still that record: the store was not emptied and loaded again.
    const TelemetryRecord& record = session_.Store.At(rows);
    for (std::size_t s = 0; s < channels.size(); ++s) {
        const double charted = chart_->Value(rows - 1, static_cast<int>(s));
        const double stored = ChartValue(record, channels[s]);
        if (!(charted == stored || (std::isnan(charted) && std::isnan(stored)))) return false;
    }
    return chart_->RowLabel(rows - 1) == RowLabel(record);
}

void Form1::HandChartData(const std::vector<int>& channels) {
    const int rows = session_.Store.RecordCount();
    // A live frame adds its record to the rows the chart holds; anything else hands it all.
    const int first = appendLiveRecords_ && ChartHoldsRecordsOf(channels) ? chart_->RowCount() : 0;
    const int count = rows - first;
    const std::size_t series = channels.size();
    std::vector<double> grid(static_cast<std::size_t>(count) * series);
    std::vector<QString> labels(static_cast<std::size_t>(count));
    ChannelChart::RecordTimes times;
    times.reception.resize(static_cast<std::size_t>(count));
    times.onBoard.resize(static_cast<std::size_t>(count));
    for (int r = first + 1; r <= rows; ++r) {
        const TelemetryRecord& record = session_.Store.At(r);
        const auto row = static_cast<std::size_t>(r - 1 - first);
        for (std::size_t s = 0; s < series; ++s) {
            grid[row * series + s] = ChartValue(record, channels[s]);
        }
        labels[row] = RowLabel(record);
        times.reception[row] = TimeTextUnixSeconds(record.RxTimestamp);
        times.onBoard[row] = TimeTextUnixSeconds(record.ObcTimestamp);
    }
    std::vector<QString> legend;
    std::vector<QString> units;
    for (int channel : channels) {
        if (channel >= kChannelCount) {
            const DerivedChannel& derived =
                derived_->List()[static_cast<std::size_t>(channel - kChannelCount)];
            legend.push_back(QString::fromLatin1(derived.name.data(),
                                                 static_cast<qsizetype>(derived.name.size())));
            units.push_back(QString::fromLatin1(derived.unit.data(),
                                                static_cast<qsizetype>(derived.unit.size())));
            continue;
        }
        legend.push_back(channelButtons_[static_cast<std::size_t>(channel)]->text());
        units.push_back(unitLabels_[static_cast<std::size_t>(channel)]->text());
    }
    // The map colours its track by a channel of the table.
    if (channels.front() < kChannelCount)
        mapView_->SetTrack(session_.Store, channels.front(), legend.front(), units.front());
    chart_->SetValueKind(KindOf(channels));
    if (first > 0) {
        chart_->AppendRows(count, grid, std::move(labels), times);
    } else {
        chart_->SetData(rows, static_cast<int>(series), std::move(grid), std::move(labels),
                        std::move(legend), std::move(times));
        chart_->SetSeriesUnits(std::move(units));
        chartedChannels_ = channels;
    }
}

int CategorySpacing(int rows) {
    if (rows <= kAutomaticLabellingRows) return 0;
    const int quotient = rows / 50;
    const int remainder = rows % 50;
    if (remainder > 25 || (remainder == 25 && quotient % 2 == 1)) return quotient + 1;
    return quotient;
}

void Form1::DrawChannelChart(int channel) {
    chart_->SetLabelSpacing(CategorySpacing(session_.Store.RecordCount()));
    if (barsBox_->isChecked()) {
        chart_->SetStyle(ChannelChart::Style::Bars, kBarPenWidth);
    } else {
        chart_->SetStyle(ChannelChart::Style::Line, kLinePenWidth);
    }
    chart_->SetLimitLines(LimitLinesOf(alarms_->LimitsOf(channel)));
    HandChartData({channel});  // with no records an empty chart: nothing old stays on screen
    ShowRecordOnScreen();
}

void Form1::ChartDerivedChannel(int derived) {
    if (derived < 0 || derived >= static_cast<int>(derived_->List().size())) return;
    const DerivedChannel& channel = derived_->List()[static_cast<std::size_t>(derived)];
    const QString caption =
        QString::fromLatin1(channel.name.data(), static_cast<qsizetype>(channel.name.size()));
    const QString unit =
        QString::fromLatin1(channel.unit.data(), static_cast<qsizetype>(channel.unit.size()));
    chartFrame_->setTitle(unit.isEmpty() ? caption : caption + " (" + unit + ")");
    DrawChannelChart(kChannelCount + derived);
}

void Form1::DrawGroupChart(const std::vector<int>& channels) {
    chart_->SetLabelSpacing(CategorySpacing(session_.Store.RecordCount()));
    chart_->SetLimitLines(std::nullopt);
    HandChartData(channels);
    ShowRecordOnScreen();
}

}  // namespace kx
