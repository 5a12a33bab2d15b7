#pragma once
// What every frame source hands to the frame router: one frame and when it was received.

#include <string_view>

namespace kx {

// Files and the live client differ in which frame lengths count as telemetry.
enum class SourceKind { File, Live };

struct ReceivedFrame {
    std::string_view bytes;        // frame bytes 1 to n, without the KISS command byte
    std::string_view rxTimestamp;  // the reception time text the record and the lists get
    SourceKind source = SourceKind::File;
    // The frame as its source wrote it in hex (a SatNOGS line); empty: made from `bytes`.
    std::string_view hexText = {};
    // The station that received it, when the source names one (SatNOGS DB's observer); empty:
    // the run's station.
    std::string_view station = {};
};

}  // namespace kx
