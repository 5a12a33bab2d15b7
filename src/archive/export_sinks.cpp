/*
 * Builds the outputs that turn records into text. LineSink serves the CSV, magnetometer and alarm
 * files: it opens a StreamedOutput, optionally writes the header, appends and delivers each
 * record's text, and commits in Finish, with the policy choosing header and delivery.
 * AlarmReportSink hands each alarm line to a callback instead. SuggestedLimitsSink and TlmSink
 * only gather as records pass and write their single text in Finish.
 */
#include "archive/export_sinks.h"

#include <functional>

#include "decode/number_text.h"
#include "export/csv_export.h"
#include "export/mag_export.h"
#include "export/tlm_report.h"
#include "limits/alarm_text.h"

namespace kx {

namespace {

// Writes a header, then one line per record, into a streamed output.
class LineSink : public RecordSink {
public:
    using Formatter = std::function<void(std::string& text, const ArchivedRecord& archived)>;
    LineSink(const std::string& path, std::ostream* standardOutput, std::string_view header,
             Formatter format, LinesPolicy policy = {})
        : format_(std::move(format)) {
        // A sink that failed to open stays failed: Write and Finish then return false without
        // touching the output.
        if (Failure error = output_.Open(path, standardOutput, policy.delivery)) {
            Fail(std::move(error));
            return;
        }
        // Delivered record by record, the file holds its header from the start.
        if (policy.header && !(output_.Write(header) && output_.Deliver())) {
            // Whichever step failed, the failure recorded is the one Commit returns.
            Fail(output_.Commit());
        }
    }

    bool Write(const ArchivedRecord& archived) override {
        if (Failed()) return false;
        // The formatter appends to the output's buffer. A record that adds nothing, such as a
        // record without alarms in the alarms file, is still delivered.
        if (output_.WriteFormatted([&](std::string& text) { format_(text, archived); }) &&
            output_.Deliver()) {
            return true;
        }
        return Fail(output_.Commit());
    }

    bool Finish() override {
        if (Failed()) return false;
        if (Failure error = output_.Commit()) {
            return Fail(std::move(error));
        }
        return true;
    }

    // Discards rather than commits, so an abandoned run does not finish the file.
    void Abandon() override { output_.Discard(); }
    bool UsesFrame() const override { return false; }

private:
    const Formatter format_;
    StreamedOutput output_;
};

}  // namespace

std::unique_ptr<RecordSink> MakeCsvSink(const std::string& path, std::ostream* standardOutput,
                                        LinesPolicy policy,
                                        const std::vector<DerivedChannel>& derived) {
    // The separator is kept by reference and the derived channels' decimal places are computed
    // once, when the sink is made, not for each record.
    const std::string& separator = UserDecimalSeparator();
    return std::make_unique<LineSink>(
        path, standardOutput, CsvHeaderLine(derived),
        [&separator, places = DerivedDecimals(derived)](std::string& text,
                                                        const ArchivedRecord& archived) {
            AppendCsvRecordLine(text, archived.record, separator, places);
        },
        policy);
}

std::unique_ptr<RecordSink> MakeMagSink(const std::string& path, std::ostream* standardOutput) {
    const std::string& separator = UserDecimalSeparator();
    return std::make_unique<LineSink>(
        path, standardOutput, kMagFileHeader,
        [&separator, dir = 0.0](std::string& text, const ArchivedRecord& archived) mutable {
            AppendMagFileLine(text, archived.record, dir, separator);
        });
}

std::unique_ptr<RecordSink> MakeAlarmsSink(const std::string& path, std::ostream* standardOutput,
                                           LinesPolicy policy) {
    const std::string& separator = UserDecimalSeparator();
    return std::make_unique<LineSink>(
        path, standardOutput, kAlarmHeaderLine,
        [&separator](std::string& text, const ArchivedRecord& archived) {
            // A record with several alarms gives several lines; one with none gives no line.
            for (const AlarmEvent& event : archived.alarms) {
                AppendAlarmLine(text, event, archived.record.RxTimestamp, separator);
            }
        },
        policy);
}

namespace {

class AlarmReportSink : public RecordSink {
public:
    explicit AlarmReportSink(std::function<void(const std::string&)> report)
        : report_(std::move(report)) {}

    bool Write(const ArchivedRecord& archived) override {
        for (const AlarmEvent& event : archived.alarms) {
            // The same string is reused for each event and restarted with the "alarm " prefix.
            line_ = "alarm ";
            AppendAlarmLine(line_, event, archived.record.RxTimestamp, separator_);
            line_.resize(line_.size() - 2);  // the CR LF of the file's line
            report_(line_);
        }
        // This sink has no way to fail.
        return true;
    }
    bool Finish() override { return true; }
    bool UsesFrame() const override { return false; }

private:
    std::function<void(const std::string&)> report_;
    // Bound once, when the sink is made.
    const std::string& separator_ = UserDecimalSeparator();
    std::string line_;
};

}  // namespace

std::unique_ptr<RecordSink> MakeAlarmReportSink(std::function<void(const std::string&)> report) {
    return std::make_unique<AlarmReportSink>(std::move(report));
}

bool SuggestedLimitsSink::Write(const ArchivedRecord& archived) {
    // Nothing is written here; the file appears only when Finish runs.
    suggestion_.Add(archived.record);
    return true;
}

bool SuggestedLimitsSink::Finish() {
    StreamedOutput output;
    Failure error = output.Open(path_, standardOutput_);
    if (!error) {
        output.Write(suggestion_.Text(source_));
        error = output.Commit();
    }
    // True when the open and the commit worked; otherwise the result of recording the failure.
    return !error || Fail(std::move(error));
}

bool TlmSink::Write(const ArchivedRecord& archived) {
    // seen_ counts records from 1. With wanted_ 3, the third Write makes seen_ 3 and keeps that
    // record; if fewer records arrive, kept_ stays empty.
    if (++seen_ == wanted_) kept_ = archived.record;
    return true;
}

bool TlmSink::Finish() {
    // Without a kept record, the report is still written, from an empty view.
    const RecordViewTexts view = kept_ ? ViewOfRecord(*kept_, derived_) : RecordViewTexts{};
    StreamedOutput output;
    Failure error = output.Open(path_, standardOutput_);
    if (!error) {
        output.Write(TlmReportText(view));
        error = output.Commit();
    }
    return !error || Fail(std::move(error));
}

}  // namespace kx
