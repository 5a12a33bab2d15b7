// Channels files over any bytes: reading them (and compiling their formulas) must never crash;
// a file is either refused with its faults or gives channels, and a record evaluated by them
// has for each channel a finite value rounded to its decimals or none.

#include <cmath>
#include <limits>

#include "decode/derived_channels.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kx::ChannelsFileParse parse = kx::ParseChannelsFile(kx::fuzz::AsText(data, size));
    if ((parse.channels == nullptr) == parse.errors.empty()) __builtin_trap();
    if (!parse.channels) return 0;
    kx::TelemetryRecord record;
    // Ordinary values, then the values a record may hold where a channel has none.
    for (const double value : {1.5, -0.0, std::numeric_limits<double>::quiet_NaN()}) {
        record.ChannelValues.fill(value);
        parse.channels->Evaluate(record);
        if (record.DerivedValues.size() != parse.channels->List().size()) __builtin_trap();
        for (const double derived : record.DerivedValues) {
            if (std::isinf(derived)) __builtin_trap();
        }
    }
    return 0;
}
