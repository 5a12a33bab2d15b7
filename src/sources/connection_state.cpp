/*
 * Maps connection state codes to the text and lamp colour the window shows, through one table
 * indexed by code; a code outside the table gives an empty text and no colour.
 */
#include "sources/connection_state.h"

#include <array>

namespace kx {

namespace {

constexpr LampColour kSilver{192, 192, 192};
constexpr LampColour kYellow{255, 255, 0};
constexpr LampColour kGreen{0, 255, 0};
constexpr LampColour kRed{255, 0, 0};

struct StateShown {
    const char* text;
    LampColour lamp;
};

// Entry k describes code k, so the order must follow the ConnectionState values 0 to 9.
constexpr std::array<StateShown, 10> kStatesShown{{
    {"Closed", kSilver},
    {"Open", kYellow},
    {"Listening", kYellow},
    {"Connection pending", kYellow},
    {"Resolving host", kYellow},
    {"Host resolved", kYellow},
    {"Connecting", kYellow},
    {"Connected", kGreen},
    {"Peer is closing the connection", kYellow},
    {"Error", kRed},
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
