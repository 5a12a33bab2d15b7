#include "limits/alarm_text.h"

#include <algorithm>
#include <charconv>

#include "decode/number_text.h"
#include "util/csv_field.h"

namespace kx {

void AppendAlarmLine(std::string& out, const AlarmEvent& event, std::string_view rxTimestamp,
                     const std::string& decimalSeparator) {
    // Written in place at the end of `out`, which grows once per line: an --alarms file on
    // noisy data has a line for every few records.
    const std::string_view caption = event.Caption();
    const std::string_view level = AlarmLevelText(event.level);
    const std::string_view bound = AlarmBoundText(event.bound);
    // A reception time that is not a time (a SatNOGS line's own text) may need quoting.
    std::string quotedTime;
    if (!IsPlainCsvField(rxTimestamp)) {
        AppendCsvField(quotedTime, rxTimestamp);
        rxTimestamp = quotedTime;
    }
    constexpr std::size_t kRecordRoom = 20, kSeparatorsAndEnd = 7;
    const std::size_t start = out.size();
    out.resize(start + kRecordRoom + rxTimestamp.size() + caption.size() + kDefaultNumberTextRoom +
               decimalSeparator.size() + level.size() + bound.size() + kSeparatorsAndEnd);
    char* end =
        std::to_chars(out.data() + start, out.data() + start + kRecordRoom, event.record).ptr;
    const auto put = [&end](std::string_view text) {
        end = std::copy(text.begin(), text.end(), end);
    };
    *end++ = ';';
    put(rxTimestamp);
    *end++ = ';';
    put(caption);
    *end++ = ';';
    end = WriteDefaultNumberText(end, event.value, decimalSeparator);
    *end++ = ';';
    put(level);
    *end++ = ';';
    put(bound);
    put("\r\n");
    out.resize(static_cast<std::size_t>(end - out.data()));
}

}  // namespace kx
