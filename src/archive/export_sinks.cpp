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
             Formatter format)
        : format_(std::move(format)) {
        if (Failure error = output_.Open(path, standardOutput)) {
            Fail(std::move(error));
            return;
        }
        output_.Write(header);
    }

    bool Write(const ArchivedRecord& archived) override {
        if (Failed()) return false;
        if (output_.WriteFormatted([&](std::string& text) { format_(text, archived); })) {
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

    void Abandon() override { output_.Discard(); }
    bool UsesFrame() const override { return false; }

private:
    const Formatter format_;
    StreamedOutput output_;
};

}  // namespace

std::unique_ptr<RecordSink> MakeCsvSink(const std::string& path, std::ostream* standardOutput) {
    const std::string& separator = UserDecimalSeparator();
    return std::make_unique<LineSink>(
        path, standardOutput, CsvHeaderLine(),
        [&separator](std::string& text, const ArchivedRecord& archived) {
            AppendCsvRecordLine(text, archived.record, separator);
        });
}

std::unique_ptr<RecordSink> MakeMagSink(const std::string& path, std::ostream* standardOutput) {
    const std::string& separator = UserDecimalSeparator();
    return std::make_unique<LineSink>(
        path, standardOutput, kMagFileHeader,
        [&separator, dir = 0.0](std::string& text, const ArchivedRecord& archived) mutable {
            AppendMagFileLine(text, archived.record, dir, separator);
        });
}

std::unique_ptr<RecordSink> MakeAlarmsSink(const std::string& path, std::ostream* standardOutput) {
    const std::string& separator = UserDecimalSeparator();
    return std::make_unique<LineSink>(
        path, standardOutput, kAlarmHeaderLine,
        [&separator](std::string& text, const ArchivedRecord& archived) {
            for (const AlarmEvent& event : archived.alarms) {
                AppendAlarmLine(text, event, archived.record.RxTimestamp, separator);
            }
        });
}

bool SuggestedLimitsSink::Write(const ArchivedRecord& archived) {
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
    return !error || Fail(std::move(error));
}

bool TlmSink::Write(const ArchivedRecord& archived) {
    if (++seen_ == wanted_) kept_ = archived.record;
    return true;
}

bool TlmSink::Finish() {
    const RecordViewTexts view = kept_ ? ViewOfRecord(*kept_) : RecordViewTexts{};
    StreamedOutput output;
    Failure error = output.Open(path_, standardOutput_);
    if (!error) {
        output.Write(TlmReportText(view));
        error = output.Commit();
    }
    return !error || Fail(std::move(error));
}

}  // namespace kx
