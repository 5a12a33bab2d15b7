#pragma once
// A starting limits file made from recorded data: warning at the 0.5 % and 99.5 % quantiles
// of each channel, critical at its minimum and maximum widened by a tenth of its range.

#include <array>
#include <string>
#include <vector>

#include "decode/record_store.h"

namespace kx {

class LimitsSuggestion {
public:
    void Add(const TelemetryRecord& record);

    // The file's text (CR LF line ends), with a comment saying how it was made from `source`
    // (the files read). Channels that never changed, the GPS fix time and state channels get
    // a comment instead of a section.
    std::string Text(const std::string& source) const;

    long Records() const { return records_; }

private:
    std::array<std::vector<double>, kChannelCount> values_;
    long records_ = 0;
};

}  // namespace kx
