#pragma once
// The digipeater message list and the list of distinct senders.

#include <string>
#include <string_view>

#include "decode/session.h"

namespace kx {

// The satellite's own call, never counted as a sender.
inline constexpr std::string_view kSatelliteCall = "Kestralix";

// The text before the first ">", or the whole text.
std::string_view DigipeaterSender(std::string_view text);

// Lists `text` with its reception time, and its sender once among the unique calls. A message
// already listed with the same time and text is not listed again.
void AddDigipeaterMessage(Session& session, DecodeEvents& port, std::string_view rxTimestamp,
                          std::string_view text);

}  // namespace kx
