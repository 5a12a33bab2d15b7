#include "archive/export_sinks.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "decode/number_text.h"
#include "export/csv_export.h"
#include "export/mag_export.h"
#include "export/tlm_report.h"

namespace kx {

namespace {

// Writes a header, then one line per record, into a streamed output. The lines are formatted
// and written by a thread of the sink's own, a batch of records at a time, while the next
// records are decoded.
class LineSink : public RecordSink {
public:
    using Formatter = std::function<void(std::string& text, const TelemetryRecord& record)>;

    LineSink(const std::string& path, std::ostream* standardOutput, std::string_view header,
             Formatter format)
        : format_(std::move(format)), filling_(kBatch), working_(kBatch) {
        if (const std::string error = output_.Open(path, standardOutput); !error.empty()) {
            Fail("cannot write " + output_.Name() + ": " + error);
            return;
        }
        output_.Write(header);
        worker_ = std::thread([this] { Run(); });
    }

    ~LineSink() override { Stop(); }

    bool Write(const ArchivedRecord& archived) override {
        if (!Error().empty()) return false;
        filling_[filled_++] = archived.record;
        return filled_ < kBatch || HandOver();
    }

    bool Finish() override {
        if (!Error().empty() || !HandOver()) {
            Abandon();
            return false;
        }
        Stop();
        if (!writeError_.empty()) return Fail(writeError_);
        if (const std::string error = output_.Commit(); !error.empty()) {
            return Fail("cannot write " + output_.Name() + ": " + error);
        }
        return true;
    }

    void Abandon() override {
        Stop();
        output_.Discard();
    }

private:
    static constexpr std::size_t kBatch = 1024;

    // Gives the filled batch to the thread once it is done with the one before.
    bool HandOver() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !busy_; });
        if (!writeError_.empty()) return Fail(writeError_);
        std::swap(filling_, working_);
        working_.resize(kBatch);
        workingCount_ = filled_;
        filled_ = 0;
        busy_ = true;
        changed_.notify_all();
        return true;
    }

    void Run() {
        std::string text;
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return busy_ || stopping_; });
            if (!busy_) return;
            lock.unlock();
            text.clear();
            for (std::size_t i = 0; i < workingCount_; ++i) format_(text, working_[i]);
            const bool written = output_.Write(text);
            lock.lock();
            if (!written) writeError_ = "cannot write " + output_.Name() + ": " + output_.Commit();
            busy_ = false;
            changed_.notify_all();
        }
    }

    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        if (worker_.joinable()) worker_.join();
    }

    Formatter format_;
    StreamedOutput output_;
    std::vector<TelemetryRecord> filling_, working_;
    std::size_t filled_ = 0, workingCount_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool busy_ = false, stopping_ = false;
    std::string writeError_;
    std::thread worker_;
};

}  // namespace

std::unique_ptr<RecordSink> MakeCsvSink(const std::string& path, std::ostream* standardOutput) {
    const std::string& separator = UserDecimalSeparator();
    return std::make_unique<LineSink>(
        path, standardOutput, CsvHeaderLine(),
        [&separator](std::string& text, const TelemetryRecord& record) {
            AppendCsvRecordLine(text, record, separator);
        });
}

std::unique_ptr<RecordSink> MakeMagSink(const std::string& path, std::ostream* standardOutput) {
    const std::string& separator = UserDecimalSeparator();
    return std::make_unique<LineSink>(
        path, standardOutput, kMagFileHeader,
        [&separator, dir = 0.0](std::string& text, const TelemetryRecord& record) mutable {
            AppendMagFileLine(text, record, dir, separator);
        });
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
