#include "decode/value_text.h"

#include "decode/channel_table.h"
#include "decode/clock.h"
#include "decode/number_text.h"

namespace kx {

std::optional<std::string> ChannelValueText(int channel, double value) {
    switch (kChannelTable.at(static_cast<std::size_t>(channel)).shownAs) {
        case ShownAs::DateText: return FormatUnixSeconds(value);
        case ShownAs::StateWord:
            for (int state = 0; state < 3; ++state) {
                if (value == state) return kStateWordTexts[state];
            }
            return std::nullopt;
        case ShownAs::Number: break;
    }
    return DefaultNumberText(value);
}

}  // namespace kx
