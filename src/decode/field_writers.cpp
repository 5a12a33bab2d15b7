/*
 * Writes a channel's raw value into its frame bytes, big-endian. The channel table gives the
 * field's first byte and reader, and ShapeOf turns that reader into a byte width and a signedness.
 */
#include "decode/field_writers.h"

#include <algorithm>
#include <stdexcept>

#include "decode/channel_table.h"

namespace kx {

namespace {

struct FieldShape {
    int width;
    bool isSigned;
};

FieldShape ShapeOf(FieldReader reader) {
    switch (reader) {
        case FieldReader::U8: return {1, false};
        case FieldReader::S8: return {1, true};
        case FieldReader::U16BE: return {2, false};
        case FieldReader::S16BE: return {2, true};
        case FieldReader::U32BE: return {4, false};
        case FieldReader::S32BE: return {4, true};
        // The transponder rule has no field, so it leaves the switch and reaches the throw below.
        case FieldReader::TransponderRule: break;
    }
    throw std::invalid_argument("the transponder channel has no field to write");
}

}  // namespace

void WriteChannelRaw(std::span<std::uint8_t> frame, int channel, std::int64_t raw) {
    const ChannelDef& def = kChannelTable.at(static_cast<std::size_t>(channel));
    const FieldShape shape = ShapeOf(def.reader);
    // firstByte counts from 1, so channel byte 5 is frame[4].
    const auto first = static_cast<std::size_t>(def.firstByte - 1);
    if (first + static_cast<std::size_t>(shape.width) > frame.size()) {
        throw std::out_of_range("channel field beyond the frame's end");
    }
    if (shape.isSigned) {
        const std::int64_t half = std::int64_t{1} << (8 * shape.width - 1);
        // Saturates signed fields: for width 2, half is 32768, so 40000 is written as 32767.
        raw = std::clamp(raw, -half, half - 1);
    }
    auto bits = static_cast<std::uint64_t>(raw);
    // Fills from the last byte back, so the low byte lands at the highest index. For an unsigned
    // field only the low bits stay: at width 1, 300 is written as 44.
    for (int k = shape.width - 1; k >= 0; --k) {
        frame[first + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(bits & 0xFF);
        bits >>= 8;
    }
}

}  // namespace kx
