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

#include "decode/record_store.h"

namespace kx {

class LimitsSuggestion {
public:
    static constexpr std::size_t kKeptValues = 50000;

    void Add(const TelemetryRecord& record);

    // The file's text (CR LF line ends), with a comment saying how it was made from `source`
    // (the files read). Channels that never changed, the GPS fix time and state channels get
    // a comment instead of a section.
    std::string Text(const std::string& source) const;

    long Records() const { return records_; }

private:
    std::array<std::vector<double>, kChannelCount> values_;  // all, or the sample
    std::array<double, kChannelCount> lowest_, highest_;
    long records_ = 0;
    std::mt19937_64 random_{20221109};  // the same files give the same file
};

}  // namespace kx
