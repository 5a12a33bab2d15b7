#pragma once
// The text report of the record on screen.

#include <array>
#include <string>
#include <vector>

#include "decode/derived_channels.h"
#include "decode/session.h"
#include "export/export_file.h"

namespace kx {

inline constexpr const char* kDefaultTlmInputPath = "kestralix.tlm";

// A derived channel's line of the report.
struct DerivedViewText {
    std::string name, value, unit;
};

// What the record view shows: the on-board timestamp line and the 52 value boxes, and the
// derived channels in use.
struct RecordViewTexts {
    std::string obcTimestampLine;  // "OBC Timestamp: ..." or empty
    std::array<std::string, kChannelCount> values;
    std::vector<DerivedViewText> derived;
};

// The view after the record view has shown `record`, with the derived channels `derived`.
RecordViewTexts ViewOfRecord(const TelemetryRecord& record,
                             const std::vector<DerivedChannel>& derived = {});

// The text a derived value is shown with: the default number text, "" for no value.
std::string DerivedValueShown(double value);

// Title, a rule of 55 "=", the on-board timestamp line and "caption: value unit" per channel,
// then the same per derived channel.
std::string TlmReportText(const RecordViewTexts& view);

// "Write TLM File": beside the input file, named "<stem>.tlm"; without an input file
// "kestralix.tlm" in the current folder.
ExportOutcome WriteTlmFile(const Session& session, const RecordViewTexts& view);

}  // namespace kx
