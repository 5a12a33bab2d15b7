/*
 * Turns one telemetry frame into the store's next record: each channel's field is read with its
 * table reader and scaled, the on-board time becomes text, and derived channels, when the session
 * has them, are evaluated last over the filled record. A full store refuses the frame before
 * anything else happens, so a refused frame gets no log line and no slot; it is only counted.
 */
#include "decode/telemetry_decoder.h"

#include <utility>

#include "decode/clock.h"
#include "decode/derived_channels.h"

namespace kx {

namespace {

// The raw field of one channel; every reader except the transponder rule reads at the channel's
// first byte.
inline double ReadRaw(const FrameBufferBytes& f, const ChannelDef& channel) {
    switch (channel.reader) {
        case FieldReader::U8: return ReadU8(f, channel.firstByte);
        case FieldReader::S8: return ReadS8(f, channel.firstByte);
        case FieldReader::U16BE: return ReadU16BE(f, channel.firstByte);
        case FieldReader::S16BE: return ReadS16BE(f, channel.firstByte);
        case FieldReader::U32BE: return ReadU32BE(f, channel.firstByte);
        case FieldReader::S32BE: return ReadS32BE(f, channel.firstByte);
        case FieldReader::TransponderRule: break;
    }
    // Transponder: defined when bit 14 of the status word is set.
    constexpr std::int16_t kStatusWordByte = 5;
    constexpr std::int16_t kSwStatusByte = 52;
    constexpr unsigned kTransponderDefinedBit = 1u << 14;
    // Example: status word 0x4000 has bit 14 set, so byte 52 = 0x03 gives 1 (ON); with bit 14
    // clear the channel is 2, which the record view shows as UNDEF.
    const auto status = static_cast<unsigned>(ReadU16BE(f, kStatusWordByte));
    if ((status & kTransponderDefinedBit) != 0) return ReadU8(f, kSwStatusByte) & 1;
    return 2;
}

// Channel I of the table, read and scaled. The table is known when compiling, so each
// channel becomes the few instructions of its own reader and scaling, without a branch on
// the kind of field.
template <std::size_t I>
double DecodeChannel(const FrameBufferBytes& f) {
    constexpr ChannelDef channel = kChannelTable[I];
    return ScaleRaw(ReadRaw(f, channel), channel);
}

// A fold over 0 to kChannelCount-1 that fills every value, channel 0 first.
template <std::size_t... I>
void DecodeChannels(const FrameBufferBytes& f, std::array<double, kChannelCount>& values,
                    std::index_sequence<I...>) {
    ((values[I] = DecodeChannel<I>(f)), ...);
}

}  // namespace

std::string RecordStoreFullText() {
    return "record store full: " + std::to_string(RecordStore::kCapacity) + " records";
}

std::string StoreFullCountText(const RecordStore& store) {
    return RecordStoreFullText() + ", " + std::to_string(store.FramesNotStored()) +
           " telemetry frames not decoded";
}

bool DecodeTelemetryFrame(Session& session, DecodeEvents& port, const CurrentFrame& frame) {
    RecordStore& store = session.Store;
    if (store.IsFull()) {
        store.CountNotStored();
        return false;
    }
    if (session.LogUse != SessionLogUse::Unused) {
        AppendSessionLog(session, port,
                         {frame.CurrentRxTimestamp, " | ", frame.CurrentFrameHex, "\r\n"});
    }
    TelemetryRecord& record = store.Append();
    record.RxTimestamp = frame.CurrentRxTimestamp;
    constexpr std::int16_t kOnBoardTimeByte = 9;
    FormatUnixSeconds(ReadU32BE(frame.FrameBuffer, kOnBoardTimeByte), record.ObcTimestamp);
    DecodeChannels(frame.FrameBuffer, record.ChannelValues,
                   std::make_index_sequence<kChannelCount>());
    // Runs after the channels and times are set, because it evaluates the filled record.
    if (session.Derived) session.Derived->Evaluate(record);
    return true;
}

}  // namespace kx
