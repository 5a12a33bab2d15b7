#pragma once

#include "decode/channel_table.h"
#include "decode/session.h"

namespace kx {

// The stored value of channel `channel` whose field holds `raw`.
inline double ScaleRaw(double raw, const ChannelDef& channel) {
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

// Status-line text when a telemetry frame finds every slot of the store taken.
std::string RecordStoreFullText();
// The same, with the number of telemetry frames that were not decoded because of it.
std::string StoreFullCountText(const RecordStore& store);

// Turns the telemetry frame `frame` into the next record of the store. The frame router has
// already decided that the frame is telemetry (101 or 105 frame bytes).
//
// Frame layout, byte k counted from 1 after the KISS command byte, multi-byte fields
// big-endian:
//
//   1   2   3   4   5   6   7   8   9  10  11  12  13 ............................ 101 (102-105)
//  +---------------+-------+-------+---------------+---------------------------------+ - - - - +
//  |   not read    |status |  not  | on-board time |  channels 0..50, see the        | not read |
//  |               | word  | read  | s since 1970  |  channel table                  |          |
//  +---------------+-------+-------+---------------+---------------------------------+ - - - - +
//
// Bit 14 of the status word says whether channel 51 (transponder) is defined; when it is,
// the channel is the lowest bit of byte 52, otherwise 2 ("UNDEF").
// Returns false, and counts the frame in FramesNotStored, when the store is full.
bool DecodeTelemetryFrame(Session& session, DecodeEvents& port, const CurrentFrame& frame);

}  // namespace kx
