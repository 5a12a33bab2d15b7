/*
 * Makes the ground track sink. Each record with a fix adds a point to a TrackDocument. The whole
 * document is written to the opened output and committed only at Finish, and Abandon discards the
 * output instead.
 */
#include "archive/track_sink.h"

#include "archive/record_times.h"
#include "archive/streamed_output.h"

namespace kx {

namespace {

class TrackSink : public RecordSink {
public:
    TrackSink(const std::string& path, TrackFormat format, std::ostream* standardOutput,
              std::int64_t passGapMillis)
        : document_(format, passGapMillis) {
        if (Failure error = output_.Open(path, standardOutput)) {
            Fail(std::move(error));
        }
    }

    bool Write(const ArchivedRecord& archived) override {
        if (Failed()) return false;
        // Every record is counted, with or without a fix, so a point's number is its record's
        // position in the run: the third record gives number 3.
        ++records_;
        if (auto fix = TrackFixOf(archived.record, records_)) document_.Add(std::move(*fix));
        return true;
    }

    bool Finish() override {
        if (Failed()) return false;
        // Hands each piece of the text to the output.
        const bool written = document_.Finish([this](std::string& text) {
            const bool taken = output_.Write(text);
            text.clear();
            return taken;
        });
        // Commit runs even when the output refused a piece; either that refusal or a commit error
        // fails the sink.
        if (Failure error = output_.Commit(); error || !written) {
            return Fail(std::move(error));
        }
        return true;
    }

    void Abandon() override { output_.Discard(); }
    // Only the record is read, never its frame, so a ThreadedSink in front of this sink does not
    // copy frames for it.
    bool UsesFrame() const override { return false; }

private:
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
                                          std::ostream* standardOutput,
                                          std::int64_t passGapMillis) {
    return std::make_unique<TrackSink>(path, format, standardOutput, passGapMillis);
}

}  // namespace kx
