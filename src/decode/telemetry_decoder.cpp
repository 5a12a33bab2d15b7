#include "decode/telemetry_decoder.h"

#include "decode/clock.h"

namespace kx {

namespace {

double ReadRaw(const FrameBufferBytes& f, const ChannelDef& channel) {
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
    const auto status = static_cast<unsigned>(ReadU16BE(f, kStatusWordByte));
    if ((status & 16384u) / 16384u == 1) return ReadU8(f, kSwStatusByte) & 1;
    return 2;
}

double Scale(double raw, const ChannelDef& channel) {
    switch (channel.scaling) {
        case Scaling::Raw: return raw;
        case Scaling::Hundredths: return raw / 100;
        case Scaling::Magnetometer: {
            double t = raw / 10;
            t = t - channel.offset;
            return 100 * t;
        }
        case Scaling::Millionths: return raw / 1000000;
    }
    return raw;
}

}  // namespace

std::string RecordStoreFullText() {
    return "record store full: " + std::to_string(RecordStore::kCapacity) + " records";
}

std::string StoreFullCountText(const RecordStore& store) {
    return RecordStoreFullText() + ", " + std::to_string(store.FramesNotStored) +
           " telemetry frames not decoded";
}

void DecodeTelemetryFrame(Session& session, WindowPort& port) {
    RecordStore& store = session.Store;
    const CurrentFrame& frame = session.Frame;
    if (store.IsFull()) {
        ++store.FramesNotStored;
        port.SetStatusText(RecordStoreFullText());
        return;
    }
    AppendSessionLog(session, port,
                     {frame.CurrentRxTimestamp, " | ", frame.CurrentFrameHex, "\r\n"});
    const int n = ++store.RecordCount;
    port.SetScrollMaximum(n);

    TelemetryRecord& record = store.At(n);
    record.RxTimestamp = frame.CurrentRxTimestamp;
    constexpr std::int16_t kOnBoardTimeByte = 9;
    record.ObcTimestamp = FormatUnixSeconds(ReadU32BE(frame.FrameBuffer, kOnBoardTimeByte));
    for (const ChannelDef& channel : kChannelTable) {
        record.ChannelValues[static_cast<std::size_t>(channel.index)] =
            Scale(ReadRaw(frame.FrameBuffer, channel), channel);
    }
}

}  // namespace kx
