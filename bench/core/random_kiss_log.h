#pragma once
// A log as the live client writes it: a text timestamp frame before every telemetry frame.
// The frame bytes are random, so escapes occur as often as in real data, and every channel
// takes values of all sizes and signs.

#include <cstdint>
#include <random>
#include <string>

#include "decode/clock.h"
#include "kiss_log_builder.h"
#include "sources/kiss_log_reader.h"

namespace kx::bench {

inline std::string RandomKissLog(int frames) {
    std::mt19937 random(20221109);
    std::string log;
    std::int64_t millis = 1668023446125;
    for (int n = 0; n < frames; ++n) {
        std::string frame(101, '\0');
        for (char& b : frame) b = static_cast<char>(random() & 0xFF);
        log += TimestampFrame(ReceptionTimestampText(UtcMillis{millis}));
        log += test::KissDataFrame(frame);
        millis += 8000;
    }
    return log;
}

}  // namespace kx::bench
