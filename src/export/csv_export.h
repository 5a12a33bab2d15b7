#pragma once
// The semicolon-separated export of all loaded records.

#include <span>
#include <string>

#include "decode/derived_channels.h"
#include "decode/session.h"
#include "export/export_file.h"

namespace kx {

// Header "time;" + every caption + ";", then per record 1..RecordCount() its reception time
// and 52 values, each followed by ";". CR LF line ends. Derived channels in use (`derived`)
// follow the channels: headed by their names, an empty field where a record has no value.
std::string CsvExportText(const RecordStore& store,
                          const std::vector<DerivedChannel>& derived = {});
// The same text written through `write` a block of lines at a time, so that it never sits in
// memory whole; false when a write failed.
bool WriteCsvExport(const RecordStore& store, const WriteBytes& write,
                    const std::vector<DerivedChannel>& derived = {});

// The header line of that export, CR LF included.
std::string CsvHeaderLine(const std::vector<DerivedChannel>& derived = {});

// One record line of that export: reception time and 52 values, each followed by ";", then
// the record's derived values, each followed by ";", CR LF.
std::string CsvRecordLine(const TelemetryRecord& record, const std::string& decimalSeparator);
// `derivedPlaces`: the derived channels' decimals, which their values are rounded to (they are
// tried first); the text is the same without them.
void AppendCsvRecordLine(std::string& text, const TelemetryRecord& record,
                         const std::string& decimalSeparator,
                         std::span<const int> derivedPlaces = {});

// "Write CSV File": beside the input file, named "<stem>.csv".
ExportOutcome WriteCsvFile(const Session& session);

}  // namespace kx
