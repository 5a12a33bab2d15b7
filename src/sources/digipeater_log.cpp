#include "sources/digipeater_log.h"

#include <algorithm>

#include "sources/text_order.h"

namespace kx {

std::string_view DigipeaterSender(std::string_view text) {
    return text.substr(0, text.find('>'));
}

void AddDigipeaterMessage(Session& session, DecodeEvents& port, std::string_view rxTimestamp,
                          std::string_view text) {
    DigipeaterLists& lists = session.Digipeater;
    // The same message at the same time is the same reception seen again (a file loaded
    // twice): it is listed once.
    std::string line;
    line.reserve(rxTimestamp.size() + 2 + text.size());
    line.append(rxTimestamp).append("  ").append(text);
    if (!lists.Listed.insert(line).second) return;
    lists.Messages.push_back(std::move(line));

    const std::string sender(DigipeaterSender(text));
    auto& calls = lists.UniqueCalls;
    const bool listed =
        sender.empty() || std::find(calls.begin(), calls.end(), sender) != calls.end();
    if (!listed && sender != kSatelliteCall) {
        calls.insert(std::upper_bound(calls.begin(), calls.end(), sender, LessIgnoringCase),
                     sender);
    }
    port.OnMessageListed();
}

}  // namespace kx
