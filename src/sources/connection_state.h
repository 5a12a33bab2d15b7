#pragma once
// The live client's connection state codes and how the window shows them: a text and a lamp
// colour.

#include <optional>
#include <string>

namespace kx {

enum ConnectionState : int {
    kStateClosed = 0,
    kStateOpen = 1,
    kStateListening = 2,
    kStateConnectionPending = 3,
    kStateResolvingHost = 4,
    kStateHostResolved = 5,
    kStateConnecting = 6,
    kStateConnected = 7,
    kStatePeerClosing = 8,
    kStateError = 9,
};

struct LampColour {
    int red = 0;
    int green = 0;
    int blue = 0;
    bool operator==(const LampColour&) const = default;
};

// "Closed", "Connected", ... for the codes 0 to 9; empty for any other code.
std::string StateText(int code);

// The lamp's colour for the codes 0 to 9; nothing (the lamp keeps its colour) for any other.
std::optional<LampColour> StateLampColour(int code);

}  // namespace kx
