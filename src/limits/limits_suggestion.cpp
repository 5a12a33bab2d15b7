/*
 * Gathers the values of each numeric channel record by record and writes a suggested limits file
 * from them. Add passes every record through Keep, which tracks the exact lowest and highest
 * values and keeps a bounded sample. Text then has Section sort each sample, take the warning
 * range from its quantiles, and take the critical range from the extremes widened by a margin.
 * Derived channels are sampled by their own count of records that carry a value.
 */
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
    // Nearest rank: with 1001 sorted values, q = 0.005 gives index lround(5) = 5 and q = 0.995
    // gives index 995; Section calls this only on a non-empty vector.
    const auto last = static_cast<double>(sorted.size() - 1);
    return sorted[static_cast<std::size_t>(std::lround(q * last))];
}

std::string Number(double value) {
    return DefaultNumberText(value, ".");
}

}  // namespace

LimitsSuggestion::LimitsSuggestion(std::vector<DerivedChannel> derived)
    : derived_(std::move(derived)), derivedValues_(derived_.size()) {}

void LimitsSuggestion::Keep(Gathered& gathered, double value, std::uint64_t slot) {
    gathered.lowest = std::min(gathered.lowest, value);
    gathered.highest = std::max(gathered.highest, value);
    // While the sample is filling, the slot equals the vector's size and the value is appended;
    // after that, a slot below kKeptValues replaces a kept value, and the extremes above take
    // every value either way.
    if (slot == gathered.values.size()) {
        gathered.values.push_back(value);
    } else if (slot < kKeptValues) {
        gathered.values[slot] = value;
    }
}

void LimitsSuggestion::Add(const TelemetryRecord& record) {
    ++records_;
    // Reservoir sampling: record n replaces a kept value with probability kKeptValues / n.
    const auto slotOf = [this](std::uint64_t n) {
        return n <= kKeptValues ? n - 1 : random_() % n;
    };
    // A single slot is drawn per record and serves every table channel, so their samples come from
    // the same records.
    const std::uint64_t slot = slotOf(static_cast<std::uint64_t>(records_));
    for (std::size_t i = 0; i < kChannelCount; ++i) {
        if (kChannelTable[i].shownAs != ShownAs::Number) continue;
        Keep(channels_[i], record.ChannelValues[i], slot);
    }
    // A derived channel samples the records where it has a value.
    const std::size_t derived = std::min(derivedValues_.size(), record.DerivedValues.size());
    for (std::size_t i = 0; i < derived; ++i) {
        const double value = record.DerivedValues[i];
        if (std::isnan(value)) continue;
        Gathered& gathered = derivedValues_[i];
        Keep(gathered, value, slotOf(++gathered.seen));
    }
}

std::string LimitsSuggestion::Section(const std::string& caption, const Gathered& gathered,
                                      int places) {
    std::vector<double> sorted = gathered.values;
    std::sort(sorted.begin(), sorted.end());
    // A channel with no values, or one whose values were all equal, gets a comment line instead of
    // a section, since it has no range to suggest.
    if (sorted.empty() || gathered.lowest == gathered.highest) {
        return "; " + caption + ": " +
               (sorted.empty() ? "no values" : "always " + Number(gathered.lowest)) +
               ", no suggestion\r\n";
    }
    const double scale = std::pow(10.0, places);
    const double margin = (gathered.highest - gathered.lowest) * kCriticalMargin;
    // Rounding outward to the channel's places keeps the critical range at least as wide as the
    // widened extremes: with 2 places, lowest 7.123 and highest 8.456 give a margin of 0.1333 and
    // the range 6.98..8.59.
    const double criticalLow = std::floor((gathered.lowest - margin) * scale) / scale;
    const double criticalHigh = std::ceil((gathered.highest + margin) * scale) / scale;
    return "[" + caption + "]\r\n" + "warning = " + Number(Quantile(sorted, kLowQuantile)) + ".." +
           Number(Quantile(sorted, kHighQuantile)) + "\r\n" + "critical = " + Number(criticalLow) +
           ".." + Number(criticalHigh) + "\r\n";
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
        text += Section(channel.caption, channels_[i], PlacesOf(channel));
    }
    for (std::size_t i = 0; i < derived_.size(); ++i) {
        text += "\r\n" + Section(derived_[i].name, derivedValues_[i], derived_[i].decimals);
    }
    return text;
}

}  // namespace kx
