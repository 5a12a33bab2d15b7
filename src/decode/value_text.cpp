/*
 * Turns a channel value into the record view's text according to the channel's table entry: dates
 * and transponder states get their own text, and numbers get the default number text, rounded for
 * the window to the places the channel's scaling carries.
 */
#include "decode/value_text.h"

#include <charconv>
#include <cmath>

#include "decode/channel_table.h"
#include "decode/clock.h"
#include "decode/number_text.h"

namespace kx {

std::optional<std::string> ChannelValueText(int channel, double value) {
    switch (kChannelTable.at(static_cast<std::size_t>(channel)).shownAs) {
        case ShownAs::DateText: return FormatUnixSeconds(value);
        case ShownAs::StateWord:
            // Only an exact 0, 1 or 2 gets a state text; 1.5 gives nothing.
            for (int state = 0; state < 3; ++state) {
                if (value == state) return kStateWordTexts[state];
            }
            return std::nullopt;
        case ShownAs::Number: break;
    }
    return DefaultNumberText(value);
}

double ExportedValue(double value) {
    char text[kDefaultNumberTextRoom + 1];
    // Written with "." so that from_chars, which reads only that separator, can parse it back.
    char* end = WriteDefaultNumberText(text, value, ".");
    double exported = value;
    // Whole numbers below 10,000, which most channels hold, read back as themselves.
    if (std::from_chars(text, end, exported).ec != std::errc()) return value;
    return exported;
}

int ChannelDecimalPlaces(int channel) {
    switch (kChannelTable.at(static_cast<std::size_t>(channel)).scaling) {
        case Scaling::Hundredths: return 2;
        case Scaling::Millionths: return 6;
        case Scaling::Raw:
        case Scaling::Magnetometer: break;
    }
    return 0;
}

std::optional<std::string> ShownValueText(int channel, double value) {
    if (kChannelTable.at(static_cast<std::size_t>(channel)).shownAs != ShownAs::Number) {
        return ChannelValueText(channel, value);
    }
    const double scale = std::pow(10.0, ChannelDecimalPlaces(channel));
    // Example: a hundredths channel's 689.999999999998 times 100 rounds to 69000, which becomes
    // 690 again; a tiny negative value such as -0.004 rounds to -0.0.
    const double rounded = std::round(value * scale) / scale;
    // -0.0 would show as "-0".
    return DefaultNumberText(rounded == 0 ? 0.0 : rounded);
}

}  // namespace kx
