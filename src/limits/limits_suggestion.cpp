#include "limits/limits_suggestion.h"

#include <algorithm>
#include <cmath>

#include "decode/number_text.h"

namespace kx {

namespace {

constexpr double kLowQuantile = 0.005;
constexpr double kHighQuantile = 0.995;
constexpr double kCriticalMargin = 0.1;  // of the range between minimum and maximum

// The decimal places of a channel's values.
int PlacesOf(const ChannelDef& channel) {
    return channel.scaling == Scaling::Hundredths   ? 2
           : channel.scaling == Scaling::Millionths ? 6
                                                    : 0;
}

// The value at quantile `q` of the sorted `values` (nearest rank).
double Quantile(const std::vector<double>& sorted, double q) {
    const auto last = static_cast<double>(sorted.size() - 1);
    return sorted[static_cast<std::size_t>(std::lround(q * last))];
}

std::string Number(double value) {
    return DefaultNumberText(value, ".");
}

}  // namespace

void LimitsSuggestion::Add(const TelemetryRecord& record) {
    if (records_ == 0) {
        lowest_.fill(std::numeric_limits<double>::infinity());
        highest_.fill(-std::numeric_limits<double>::infinity());
    }
    ++records_;
    // Reservoir sampling: record n replaces a kept value with probability kKeptValues / n.
    const auto records = static_cast<std::uint64_t>(records_);
    const std::uint64_t slot = records <= kKeptValues ? records - 1 : random_() % records;
    for (std::size_t i = 0; i < kChannelCount; ++i) {
        if (kChannelTable[i].shownAs != ShownAs::Number) continue;
        const double value = record.ChannelValues[i];
        lowest_[i] = std::min(lowest_[i], value);
        highest_[i] = std::max(highest_[i], value);
        if (slot == values_[i].size()) {
            values_[i].push_back(value);
        } else if (slot < kKeptValues) {
            values_[i][slot] = value;
        }
    }
}

std::string LimitsSuggestion::Text(const std::string& source) const {
    std::string text =
        "; Limits suggested by kestralix-decode --suggest-limits from " + std::to_string(records_) +
        " records of " + source +
        "\r\n"
        "; warning: outside the 0.5 % and 99.5 % quantiles of each channel;\r\n"
        "; critical: outside its minimum and maximum, widened by a tenth of the range.\r\n"
        "; A starting point: check each range against what the satellite should do.\r\n";
    for (std::size_t i = 0; i < kChannelCount; ++i) {
        const ChannelDef& channel = kChannelTable[i];
        text += "\r\n";
        if (channel.shownAs != ShownAs::Number) {
            text += std::string("; ") + channel.caption + ": no suggestion for " +
                    (channel.shownAs == ShownAs::StateWord ? "state words" : "a date") + "\r\n";
            continue;
        }
        std::vector<double> sorted = values_[i];
        std::sort(sorted.begin(), sorted.end());
        if (sorted.empty() || lowest_[i] == highest_[i]) {
            text += std::string("; ") + channel.caption + ": " +
                    (sorted.empty() ? "no values" : "always " + Number(lowest_[i])) +
                    ", no suggestion\r\n";
            continue;
        }
        const double scale = std::pow(10.0, PlacesOf(channel));
        const double margin = (highest_[i] - lowest_[i]) * kCriticalMargin;
        const double criticalLow = std::floor((lowest_[i] - margin) * scale) / scale;
        const double criticalHigh = std::ceil((highest_[i] + margin) * scale) / scale;
        text += std::string("[") + channel.caption + "]\r\n";
        text += "warning = " + Number(Quantile(sorted, kLowQuantile)) + ".." +
                Number(Quantile(sorted, kHighQuantile)) + "\r\n";
        text += "critical = " + Number(criticalLow) + ".." + Number(criticalHigh) + "\r\n";
    }
    return text;
}

}  // namespace kx
