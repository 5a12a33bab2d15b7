#include "sources/digipeater_log.h"

#include <algorithm>

#include "sources/text_order.h"

namespace kx {

std::string_view DigipeaterSender(std::string_view text) {
    return text.substr(0, text.find('>'));
}

void AddDigipeaterMessage(Session& session, WindowPort& port, std::string_view text) {
    DigipeaterLists& lists = session.Digipeater;
    lists.Messages.push_back(session.Frame.CurrentRxTimestamp + "  " + std::string(text));

    const std::string sender(DigipeaterSender(text));
    auto& calls = lists.UniqueCalls;
    const bool listed =
        sender.empty() || std::find(calls.begin(), calls.end(), sender) != calls.end();
    if (!listed && sender != kSatelliteCall) {
        calls.insert(std::upper_bound(calls.begin(), calls.end(), sender, LessIgnoringCase),
                     sender);
    }
    port.OnDigipeaterMessageAdded();
}

}  // namespace kx
