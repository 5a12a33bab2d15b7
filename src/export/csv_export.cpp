#include "export/csv_export.h"

#include "decode/number_text.h"

namespace kx {

std::string CsvExportText(const RecordStore& store) {
    std::string text = "time;";
    for (const ChannelDef& channel : kChannelTable) {
        text += channel.caption;
        text += ';';
    }
    text += "\r\n";
    const std::string& separator = UserDecimalSeparator();
    for (int n = 1; n <= store.RecordCount; ++n) {
        const TelemetryRecord& record = store.At(n);
        text += record.RxTimestamp;
        text += ';';
        for (double value : record.ChannelValues) {
            text += DefaultNumberText(value, separator);
            text += ';';
        }
        text += "\r\n";
    }
    return text;
}

ExportOutcome WriteCsvFile(const Session& session) {
    if (session.CurrentInputPath.empty()) return {false, {}, kNoInputFileText};
    return WriteExport(ExportPath(session.CurrentInputPath, ".csv"), CsvExportText(session.Store));
}

}  // namespace kx
