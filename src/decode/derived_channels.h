#pragma once
// Derived channels: quantities the satellite does not send, computed from each record by
// formulas in a channels file in the style of conf.ini and the limits file:
//
//   [Mag Total]                                  a section per derived channel, by its name
//   formula = sqrt(magn_x^2 + magn_y^2 + magn_z^2)
//   unit = nT                                    optional
//   decimals = 1                                 optional, default 3
//   key = mag_total                              optional, default made from the name
//
// Formulas are muparser's (operators, "?:", sqrt, abs, min, max, sin, atan2, ...); their
// variables are the channels' keys and the keys of other derived channels, defined above or
// below. Each formula is compiled once; a record is then evaluated with plain doubles right
// after it is decoded, so that limits, exports and archives see derived values as they see
// channels. A file with any fault is refused as a whole.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "decode/record_store.h"
#include "util/failure.h"

namespace mu {
class Parser;
}

namespace kx {

inline constexpr int kDefaultDerivedDecimals = 3;
inline constexpr int kMostDerivedDecimals = 12;

struct DerivedChannel {
    std::string name;     // the section's name: the CSV heading, the window's caption
    std::string key;      // the name in formulas, databases and limit files
    std::string unit;     // as written; "" when none
    std::string formula;  // as written
    int decimals = kDefaultDerivedDecimals;
    int line = 0;  // the section's line in the file
};

// The compiled derived channels of one channels file. Not for two threads at once: each
// evaluation writes the formulas' variables.
class DerivedChannels {
public:
    ~DerivedChannels();
    DerivedChannels(const DerivedChannels&) = delete;
    DerivedChannels& operator=(const DerivedChannels&) = delete;

    // In the file's order, which is the order of the outputs' columns.
    const std::vector<DerivedChannel>& List() const { return channels_; }

    // Sets record.DerivedValues, one per channel of List(): the formula's result rounded to
    // the channel's decimals, or NaN (an empty value) where it has none: a result that is not
    // finite, a formula reading the transponder status when that is UNDEF (a state, no
    // number), or one reading a derived channel that has no value.
    void Evaluate(TelemetryRecord& record);

private:
    friend class ChannelsFileParser;
    DerivedChannels() = default;

    std::vector<DerivedChannel> channels_;
    // The formulas' variables: the 52 channels, then the derived channels. The parsers hold
    // their addresses, so the vector never grows after they are compiled.
    std::vector<double> variables_;
    std::vector<std::unique_ptr<mu::Parser>> parsers_;  // one per channel of List()
    // For each channel, the variables (indexes of variables_) its formula reads.
    std::vector<std::vector<std::size_t>> reads_;
    std::vector<double> scales_;      // 10^decimals, one per channel
    std::vector<std::size_t> order_;  // channels in an order where each follows what it reads
};

// The derived channel named `name`, by its key or its name in any letter case; -1 for none.
int FindDerivedChannel(const std::vector<DerivedChannel>& channels, std::string_view name);

// One fault of a channels file: the line (from 1), the column for a fault inside a formula (from
// 1; 0 for none) and what is wrong.
struct ChannelsFileError {
    int line;
    int column;
    std::string reason;
};

struct ChannelsFileParse {
    std::unique_ptr<DerivedChannels> channels;  // null when there are errors
    std::vector<ChannelsFileError> errors;      // every fault found, in line order
};

// Reads the text of a channels file.
ChannelsFileParse ParseChannelsFile(std::string_view text);

// Reads the channels file at `path` into `channels`. Returns what is wrong, nothing when it was
// read: "<path>: cannot read: <reason>", or each fault in line order with its line, and its
// column for a fault inside a formula ("<path>:<line>:<column>: <reason>"); `channels` is then
// left as it was.
std::vector<Failure> LoadChannelsFile(const std::string& path,
                                      std::unique_ptr<DerivedChannels>& channels);

// The decimals of each of `channels`.
std::vector<int> DerivedDecimals(const std::vector<DerivedChannel>& channels);

// The text the exports write for a derived value: the default number text with
// `decimalSeparator`, or "" for a record without a value.
void AppendDerivedValueText(std::string& out, double value, std::string_view decimalSeparator);

}  // namespace kx
