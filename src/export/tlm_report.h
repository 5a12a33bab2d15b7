#pragma once
// The text report of the record on screen.

#include <array>
#include <string>

#include "decode/session.h"
#include "export/export_file.h"

namespace kx {

inline constexpr const char* kDefaultTlmInputPath = "kestralix.tlm";

// What the record view shows: the on-board timestamp line and the 52 value boxes.
struct RecordViewTexts {
    std::string obcTimestampLine;  // "OBC Timestamp: ..." or empty
    std::array<std::string, kChannelCount> values;
};

// The view after the record view has shown `record`.
RecordViewTexts ViewOfRecord(const TelemetryRecord& record);

// Title, a rule of 55 "=", the on-board timestamp line and "caption: value unit" per channel.
std::string TlmReportText(const RecordViewTexts& view);

// "Write TLM File": beside the input file, named "<stem>.tlm"; without an input file
// "kestralix.tlm" in the current folder.
ExportOutcome WriteTlmFile(const Session& session, const RecordViewTexts& view);

}  // namespace kx
