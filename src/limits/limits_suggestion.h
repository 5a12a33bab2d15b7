#pragma once
// A starting limits file made from recorded data: warning at the 0.5 % and 99.5 % quantiles
// of each channel, critical at its minimum and maximum widened by a tenth of its range. Memory
// stays bounded on any number of records: beyond kKeptValues records the quantiles come from
// a uniform sample of that many values per channel; minimum and maximum are always exact.

#include <array>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "decode/derived_channels.h"
#include "decode/record_store.h"

namespace kx {

class LimitsSuggestion {
public:
    static constexpr std::size_t kKeptValues = 50000;

    // Also the derived channels `derived`, whose values the records carry.
    explicit LimitsSuggestion(std::vector<DerivedChannel> derived = {});

    void Add(const TelemetryRecord& record);

    // The file's text (CR LF line ends), with a comment saying how it was made from `source`
    // (the files read). Channels that never changed, the GPS fix time and state channels get
    // a comment instead of a section. The derived channels follow the channels.
    std::string Text(const std::string& source) const;

    long Records() const { return records_; }

private:
    // One channel's values: all, or the sample, and the exact minimum and maximum.
    struct Gathered {
        std::vector<double> values;
        double lowest = std::numeric_limits<double>::infinity();
        double highest = -std::numeric_limits<double>::infinity();
        std::uint64_t seen = 0;  // a derived channel's records with a value
    };
    static void Keep(Gathered& gathered, double value, std::uint64_t slot);
    // The section of the channel `caption` whose values carry `places` decimals.
    static std::string Section(const std::string& caption, const Gathered& gathered, int places);

    std::array<Gathered, kChannelCount> channels_;
    std::vector<DerivedChannel> derived_;
    std::vector<Gathered> derivedValues_;
    long records_ = 0;
    std::mt19937_64 random_{20221109};  // the same files give the same file
};

}  // namespace kx
