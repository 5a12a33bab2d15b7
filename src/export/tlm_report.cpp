/*
 * Turns one record into the texts of the record view and writes them as a plain text report.
 * ViewOfRecord formats the on-board timestamp, each table channel's value and each derived
 * channel's value. TlmReportText lays that view out as lines ending in CR LF. WriteTlmFile saves
 * the report beside the input file with the ".tlm" extension.
 */
#include "export/tlm_report.h"

#include <cmath>

#include "decode/number_text.h"
#include "decode/value_text.h"

namespace kx {

// Formats with the user's decimal separator, so the report matches what the record view shows.
std::string DerivedValueShown(double value) {
    std::string text;
    AppendDerivedValueText(text, value, UserDecimalSeparator());
    return text;
}

RecordViewTexts ViewOfRecord(const TelemetryRecord& record,
                             const std::vector<DerivedChannel>& derived) {
    RecordViewTexts view;
    // Value i is taken from the record by position, so `derived` must be in the same order as the
    // record's derived values.
    for (std::size_t i = 0; i < derived.size(); ++i) {
        view.derived.push_back(
            {derived[i].name, DerivedValueShown(record.DerivedValue(i)), derived[i].unit});
    }
    view.obcTimestampLine = "OBC Timestamp: " + record.ObcTimestamp;
    for (int i = 0; i < kChannelCount; ++i) {
        // A channel whose value has no text gets an empty box rather than a missing entry.
        view.values[static_cast<std::size_t>(i)] =
            ChannelValueText(i, record.ChannelValues[static_cast<std::size_t>(i)]).value_or("");
    }
    return view;
}

std::string TlmReportText(const RecordViewTexts& view) {
    std::string text = "KESTRALIX Telemetry Decoder   by QX4ZT\r\n";
    text += std::string(55, '=') + "\r\n";
    text += "\r\n";
    text += view.obcTimestampLine + "\r\n";
    text += "\r\n";
    // Lines follow the table's order, and each value is looked up by the channel's index.
    for (const ChannelDef& channel : kChannelTable) {
        text += channel.caption;
        text += ": ";
        text += view.values[static_cast<std::size_t>(channel.index)];
        text += ' ';
        text += channel.unit;
        text += "\r\n";
    }
    for (const DerivedViewText& channel : view.derived) {
        text += channel.name + ": " + channel.value + " " + channel.unit + "\r\n";
    }
    return text;
}

ExportOutcome WriteTlmFile(const Session& session, const RecordViewTexts& view) {
    // With no input path open, the report falls back to the default name.
    const std::string_view input = session.CurrentInputPath.empty()
                                       ? kDefaultTlmInputPath
                                       : std::string_view(session.CurrentInputPath);
    return WriteExportBesideInput(session, ExportPath(input, ".tlm"), TlmReportText(view));
}

}  // namespace kx
