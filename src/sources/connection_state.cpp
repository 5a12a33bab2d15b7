#include "sources/connection_state.h"

#include <array>

namespace kx {

namespace {

struct StateShown {
    const char* text;
    LampColour lamp;
};

constexpr std::array<StateShown, 10> kStatesShown{{
    {"Closed", kLampSilver},
    {"Open", kLampYellow},
    {"Listening", kLampYellow},
    {"Connection pending", kLampYellow},
    {"Resolving host", kLampYellow},
    {"Host resolved", kLampYellow},
    {"Connecting", kLampYellow},
    {"Connected", kLampGreen},
    {"Peer is closing the connection", kLampYellow},
    {"Error", kLampRed},
}};

bool IsKnown(int code) {
    return code >= 0 && code < static_cast<int>(kStatesShown.size());
}

}  // namespace

std::string StateText(int code) {
    return IsKnown(code) ? kStatesShown[static_cast<std::size_t>(code)].text : "";
}

std::optional<LampColour> StateLampColour(int code) {
    if (!IsKnown(code)) return std::nullopt;
    return kStatesShown[static_cast<std::size_t>(code)].lamp;
}

}  // namespace kx
