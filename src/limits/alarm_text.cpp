#include "limits/alarm_text.h"

#include "decode/number_text.h"

namespace kx {

void AppendAlarmLine(std::string& out, const AlarmEvent& event, std::string_view rxTimestamp,
                     const std::string& decimalSeparator) {
    out += std::to_string(event.record);
    out += ';';
    out += rxTimestamp;
    out += ';';
    out += kChannelTable[static_cast<std::size_t>(event.channel)].caption;
    out += ';';
    AppendDefaultNumberText(out, event.value, decimalSeparator);
    out += ';';
    out += AlarmLevelText(event.level);
    out += ';';
    out += AlarmBoundText(event.bound);
    out += "\r\n";
}

}  // namespace kx
