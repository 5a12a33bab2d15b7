#include "export/csv_export.h"

#include <algorithm>
#include <cmath>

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

// The record's derived values, each followed by ";"; a record without a value has an empty
// field.
void AppendDerivedValues(std::string& text, const TelemetryRecord& record,
                         const std::string& decimalSeparator) {
    for (const double value : record.DerivedValues) {
        AppendDerivedValueText(text, value, decimalSeparator);
        text += ';';
    }
}

}  // namespace

void AppendCsvRecordLine(std::string& text, const TelemetryRecord& record,
                         const std::string& decimalSeparator, std::span<const int> derivedPlaces) {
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
        AppendDerivedValues(text, record, decimalSeparator);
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
    if (!record.DerivedValues.empty()) {
        // The channels' texts and the derived values go into the line's room at once, each
        // value tried first with its channel's decimals, to which it is rounded.
        const std::size_t start = text.size();
        const std::size_t channels = static_cast<std::size_t>(end - values);
        text.resize(start + channels +
                    record.DerivedValues.size() * (kDefaultNumberTextRoom + kLongestSeparator + 1) +
                    2);
        char* out = std::copy(values, end, text.data() + start);
        for (std::size_t i = 0; i < record.DerivedValues.size(); ++i) {
            const double value = record.DerivedValues[i];
            const int places = i < derivedPlaces.size() ? std::min(derivedPlaces[i], 6) : 0;
            if (!std::isnan(value))
                out = WriteDefaultNumberText(out, value, decimalSeparator, places);
            *out++ = ';';
        }
        *out++ = '\r';
        *out++ = '\n';
        text.resize(static_cast<std::size_t>(out - text.data()));
        return;
    }
    *end++ = '\r';
    *end++ = '\n';
    text.append(values, static_cast<std::size_t>(end - values));
}

std::string CsvHeaderLine(const std::vector<DerivedChannel>& derived) {
    std::string text = "time;";
    for (const ChannelDef& channel : kChannelTable) {
        text += channel.caption;
        text += ';';
    }
    for (const DerivedChannel& channel : derived) {
        AppendCsvField(text, channel.name);
        text += ';';
    }
    text += "\r\n";
    return text;
}

std::string CsvExportText(const RecordStore& store, const std::vector<DerivedChannel>& derived) {
    std::string text;
    WriteCsvExport(
        store,
        [&text](std::string_view block) {
            text.append(block);
            return true;
        },
        derived);
    return text;
}

bool WriteCsvExport(const RecordStore& store, const WriteBytes& write,
                    const std::vector<DerivedChannel>& derived) {
    // One buffer, reused block after block: the pages of a whole export's text are never
    // touched.
    constexpr std::size_t kBlockBytes = 64 * 1024;
    constexpr std::size_t kLongestRecordLine = 64 + kChannelCount * 24;
    std::string block;
    block.reserve(kBlockBytes + kLongestRecordLine);
    block += CsvHeaderLine(derived);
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
        session, ExportPath(session.CurrentInputPath, ".csv"), [&session](const WriteBytes& write) {
            return WriteCsvExport(
                session.Store, write,
                session.Derived ? session.Derived->List() : std::vector<DerivedChannel>{});
        });
}

}  // namespace kx
