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
        if (const std::string error = output_.Open(path, standardOutput); !error.empty()) {
            Fail("cannot write " + output_.Name() + ": " + error);
            return;
        }
        output_.Write(header);
    }

    bool Write(const ArchivedRecord& archived) override {
        if (!Error().empty()) return false;
        if (output_.WriteFormatted([&](std::string& text) { format_(text, archived); })) {
            return true;
        }
        return Fail("cannot write " + output_.Name() + ": " + output_.Commit());
    }

    bool Finish() override {
        if (!Error().empty()) return false;
        if (const std::string error = output_.Commit(); !error.empty()) {
            return Fail("cannot write " + output_.Name() + ": " + error);
        }
        return true;
    }

    void Abandon() override { output_.Discard(); }
    bool UsesFrame() const override { return false; }

private:
    Formatter format_;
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
    std::string error = output.Open(path_, standardOutput_);
    if (error.empty()) {
        output.Write(suggestion_.Text(source_));
        error = output.Commit();
    }
    return error.empty() || Fail("cannot write " + output.Name() + ": " + error);
}

bool TlmSink::Write(const ArchivedRecord& archived) {
    if (++seen_ == wanted_) kept_ = archived.record;
    return true;
}

bool TlmSink::Finish() {
    const RecordViewTexts view = kept_ ? ViewOfRecord(*kept_) : RecordViewTexts{};
    StreamedOutput output;
    std::string error = output.Open(path_, standardOutput_);
    if (error.empty()) {
        output.Write(TlmReportText(view));
        error = output.Commit();
    }
    return error.empty() || Fail("cannot write " + output.Name() + ": " + error);
}

}  // namespace kx
