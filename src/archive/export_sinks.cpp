#include "archive/export_sinks.h"

#include "decode/number_text.h"
#include "export/csv_export.h"
#include "export/mag_export.h"
#include "export/tlm_report.h"

namespace kx {

namespace {

// Writes a header, then one line per record, into a streamed output.
class LineSink : public RecordSink {
public:
    LineSink(const std::string& path, std::ostream* standardOutput, std::string_view header) {
        if (const std::string error = output_.Open(path, standardOutput); !error.empty()) {
            Fail("cannot write " + output_.Name() + ": " + error);
            return;
        }
        output_.Write(header);
    }

    bool Write(const ArchivedRecord& archived) override {
        if (!Error().empty()) return false;
        line_.clear();
        AppendLine(line_, archived.record);
        if (!output_.Write(line_))
            return Fail("cannot write " + output_.Name() + ": " + output_.Commit());
        return true;
    }

    bool Finish() override {
        if (!Error().empty()) return false;
        if (const std::string error = output_.Commit(); !error.empty()) {
            return Fail("cannot write " + output_.Name() + ": " + error);
        }
        return true;
    }

    void Abandon() override { output_.Discard(); }

protected:
    virtual void AppendLine(std::string& line, const TelemetryRecord& record) = 0;

    const std::string& separator_ = UserDecimalSeparator();

private:
    StreamedOutput output_;
    std::string line_;
};

class CsvSink : public LineSink {
public:
    CsvSink(const std::string& path, std::ostream* standardOutput)
        : LineSink(path, standardOutput, CsvHeaderLine()) {}

private:
    void AppendLine(std::string& line, const TelemetryRecord& record) override {
        AppendCsvRecordLine(line, record, separator_);
    }
};

class MagSink : public LineSink {
public:
    MagSink(const std::string& path, std::ostream* standardOutput)
        : LineSink(path, standardOutput, kMagFileHeader) {}

private:
    void AppendLine(std::string& line, const TelemetryRecord& record) override {
        AppendMagFileLine(line, record, dir_, separator_);
    }

    double dir_ = 0;
};

}  // namespace

std::unique_ptr<RecordSink> MakeCsvSink(const std::string& path, std::ostream* standardOutput) {
    return std::make_unique<CsvSink>(path, standardOutput);
}

std::unique_ptr<RecordSink> MakeMagSink(const std::string& path, std::ostream* standardOutput) {
    return std::make_unique<MagSink>(path, standardOutput);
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
