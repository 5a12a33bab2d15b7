#pragma once
// The lines of the --alarms file: one per change of a channel's alarm level, fields
// separated by ";", CR LF line ends, as the other exports write them.

#include <string>
#include <string_view>

#include "limits/alarm_evaluator.h"

namespace kx {

inline constexpr std::string_view kAlarmHeaderLine = "record;rx_time;channel;value;level;bound\r\n";

// "42;2022-11-09 07:55:01.120 UTC;Battery Volt;6412;critical;low" and CR LF: the reception
// time and the value as the CSV export writes them, the channel's caption.
void AppendAlarmLine(std::string& out, const AlarmEvent& event, std::string_view rxTimestamp,
                     const std::string& decimalSeparator);

}  // namespace kx
