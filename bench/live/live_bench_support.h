#pragma once
// Frames and a full-sized session for the live benchmarks.

#include <cstdint>
#include <random>
#include <string>

#include "decode/clock.h"
#include "decode/session.h"
#include "kiss_log_builder.h"
#include "sources/kiss_log_reader.h"

namespace kx::bench {

// Random telemetry frame bytes, so escapes occur as often as in real data.
inline std::string RandomTelemetry(std::mt19937& random) {
    std::string frame(101, '\0');
    for (char& b : frame) b = static_cast<char>(random() & 0xFF);
    return frame;
}

// A log as the live client writes it, of `frames` telemetry frames 8 s apart.
inline std::string MakeLiveLog(int frames, std::uint32_t seed = 20221109) {
    std::mt19937 random(seed);
    std::string log;
    std::int64_t millis = 1668023446125;
    for (int n = 0; n < frames; ++n) {
        log += TimestampFrame(ReceptionTimestampText(UtcMillis{millis}));
        log += test::KissDataFrame(RandomTelemetry(random));
        millis += 8000;
    }
    return log;
}

}  // namespace kx::bench
