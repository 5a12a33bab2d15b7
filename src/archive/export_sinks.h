#pragma once
// The headless command's exports written as the records come in: the CSV export, the
// magnetometer file and the TLM report of one record (the same bytes as the exports of a
// loaded store), the --alarms lines and the suggested limits file.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "archive/record_sink.h"
#include "archive/streamed_output.h"
#include "decode/derived_channels.h"
#include "limits/limits_suggestion.h"

namespace kx {

// How a sink of lines writes: all together when the run succeeds or record by record, and
// with its header line or without (a live run's standard output carries the lines alone).
struct LinesPolicy {
    Delivery delivery = Delivery::AtTheEnd;
    bool header = true;
};

// Opens `path` ("-" is `standardOutput`); a sink that could not open it has failed already.
// With derived channels in use (`derived`), their values follow the channels'.
std::unique_ptr<RecordSink> MakeCsvSink(const std::string& path, std::ostream* standardOutput,
                                        LinesPolicy policy = {},
                                        const std::vector<DerivedChannel>& derived = {});
std::unique_ptr<RecordSink> MakeMagSink(const std::string& path, std::ostream* standardOutput);
// The header and a line for each change of an alarm level the records bring.
std::unique_ptr<RecordSink> MakeAlarmsSink(const std::string& path, std::ostream* standardOutput,
                                           LinesPolicy policy = {});
// Each change of an alarm level as "alarm " and its --alarms line (without the line end),
// handed to `report` the moment it happens.
std::unique_ptr<RecordSink> MakeAlarmReportSink(std::function<void(const std::string&)> report);

// Gathers every channel's values and writes the limits they suggest at the end; `source`
// names the files read, for the file's comment.
class SuggestedLimitsSink : public RecordSink {
public:
    SuggestedLimitsSink(std::string path, std::string source, std::ostream* standardOutput,
                        std::vector<DerivedChannel> derived = {})
        : path_(std::move(path)),
          source_(std::move(source)),
          standardOutput_(standardOutput),
          suggestion_(std::move(derived)) {}

    bool Write(const ArchivedRecord& archived) override;
    bool Finish() override;
    bool UsesFrame() const override { return false; }

private:
    std::string path_;
    std::string source_;
    std::ostream* standardOutput_;
    LimitsSuggestion suggestion_;
};

// Keeps record `recordNumber` (counted from 1) and writes its report at the end; with no
// such record the report of an empty view is written, as for an empty load.
class TlmSink : public RecordSink {
public:
    // The report lists the derived channels `derived` below the channels.
    TlmSink(std::string path, long recordNumber, std::ostream* standardOutput,
            std::vector<DerivedChannel> derived = {})
        : path_(std::move(path)),
          wanted_(recordNumber),
          standardOutput_(standardOutput),
          derived_(std::move(derived)) {}

    bool Write(const ArchivedRecord& archived) override;
    bool Finish() override;

    // How many records went past.
    long Seen() const { return seen_; }

private:
    std::string path_;
    long wanted_;
    std::ostream* standardOutput_;
    std::vector<DerivedChannel> derived_;
    long seen_ = 0;
    std::optional<TelemetryRecord> kept_;
};

}  // namespace kx
