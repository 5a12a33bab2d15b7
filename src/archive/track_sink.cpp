#include "archive/track_sink.h"

#include "archive/record_times.h"
#include "archive/streamed_output.h"

namespace kx {

namespace {

// The text is handed to the output in pieces of about this size.
constexpr std::size_t kPieceSize = 64 * 1024;

class TrackSink : public RecordSink {
public:
    TrackSink(const std::string& path, TrackFormat format, std::ostream* standardOutput)
        : document_(format) {
        if (Failure error = output_.Open(path, standardOutput)) {
            Fail(std::move(error));
        }
    }

    bool Write(const ArchivedRecord& archived) override {
        if (Failed()) return false;
        ++records_;
        if (auto fix = TrackFixOf(archived.record, records_)) document_.Add(std::move(*fix));
        return document_.Text().size() < kPieceSize || Pass();
    }

    bool Finish() override {
        if (Failed()) return false;
        document_.Finish();
        if (!Pass()) return false;
        if (Failure error = output_.Commit()) {
            return Fail(std::move(error));
        }
        return true;
    }

    void Abandon() override { output_.Discard(); }
    bool UsesFrame() const override { return false; }

private:
    // Hands the text written so far to the output.
    bool Pass() {
        std::string& text = document_.Text();
        const bool written = output_.Write(text);
        text.clear();
        return written || Fail(output_.Commit());
    }

    TrackDocument document_;
    StreamedOutput output_;
    long records_ = 0;
};

}  // namespace

std::optional<TrackFix> TrackFixOf(const TelemetryRecord& record, long number) {
    if (!HasFix(record)) return std::nullopt;
    return FixOf(record, number, TimeTextUnixMillis(record.RxTimestamp));
}

std::unique_ptr<RecordSink> MakeTrackSink(const std::string& path, TrackFormat format,
                                          std::ostream* standardOutput) {
    return std::make_unique<TrackSink>(path, format, standardOutput);
}

}  // namespace kx
