#include "export/csv_export.h"

#include "decode/number_text.h"
#include "util/csv_field.h"

namespace kx {

namespace {

// The decimal places of the channels scaled to hundredths and millionths, 0 for the others:
// their values are tried with that many places first.
constexpr auto kLikelyPlaces = [] {
    std::array<int, kChannelCount> places{};
    for (std::size_t i = 0; i < kChannelCount; ++i) {
        const Scaling scaling = kChannelTable[i].scaling;
        places[i] = scaling == Scaling::Hundredths ? 2 : scaling == Scaling::Millionths ? 6 : 0;
    }
    return places;
}();

}  // namespace

void AppendCsvRecordLine(std::string& text, const TelemetryRecord& record,
                         const std::string& decimalSeparator) {
    AppendCsvField(text, record.RxTimestamp);
    text += ';';
    // The 52 values are formatted into one buffer and appended at once: appending them one
    // by one costs more than formatting them. Separators are a few bytes in every locale.
    constexpr std::size_t kLongestSeparator = 16;
    if (decimalSeparator.size() > kLongestSeparator) {
        for (double value : record.ChannelValues) {
            AppendDefaultNumberText(text, value, decimalSeparator);
            text += ';';
        }
        text += "\r\n";
        return;
    }
    char values[kChannelCount * (kDefaultNumberTextRoom + kLongestSeparator + 1) + 2];
    char* end = values;
    for (std::size_t i = 0; i < kChannelCount; ++i) {
        end = WriteDefaultNumberText(end, record.ChannelValues[i], decimalSeparator,
                                     kLikelyPlaces[i]);
        *end++ = ';';
    }
    *end++ = '\r';
    *end++ = '\n';
    text.append(values, static_cast<std::size_t>(end - values));
}

std::string CsvHeaderLine() {
    std::string text = "time;";
    for (const ChannelDef& channel : kChannelTable) {
        text += channel.caption;
        text += ';';
    }
    text += "\r\n";
    return text;
}

std::string CsvExportText(const RecordStore& store) {
    std::string text;
    WriteCsvExport(store, [&text](std::string_view block) {
        text.append(block);
        return true;
    });
    return text;
}

bool WriteCsvExport(const RecordStore& store, const WriteBytes& write) {
    // One buffer, reused block after block: the pages of a whole export's text are never
    // touched.
    constexpr std::size_t kBlockBytes = 64 * 1024;
    constexpr std::size_t kLongestRecordLine = 64 + kChannelCount * 24;
    std::string block;
    block.reserve(kBlockBytes + kLongestRecordLine);
    block += CsvHeaderLine();
    const std::string& separator = UserDecimalSeparator();
    for (int n = 1; n <= store.RecordCount(); ++n) {
        AppendCsvRecordLine(block, store.At(n), separator);
        if (block.size() < kBlockBytes) continue;
        if (!write(block)) return false;
        block.clear();
    }
    return write(block);
}

std::string CsvRecordLine(const TelemetryRecord& record, const std::string& decimalSeparator) {
    std::string line;
    AppendCsvRecordLine(line, record, decimalSeparator);
    return line;
}

ExportOutcome WriteCsvFile(const Session& session) {
    if (session.CurrentInputPath.empty()) return NoInputFile();
    return WriteExportBesideInput(
        session, ExportPath(session.CurrentInputPath, ".csv"),
        [&session](const WriteBytes& write) { return WriteCsvExport(session.Store, write); });
}

}  // namespace kx
