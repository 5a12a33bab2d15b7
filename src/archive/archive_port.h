#pragma once
// Takes each record out of the session the moment the readers have decoded it and hands it
// to the sinks, so that the session never holds more than one record, one frame's log text
// and one digipeater message. The readers call the port before every frame (the yield) and
// at the end of every file; by then the frame of the last record is still in the session.

#include <optional>
#include <vector>

#include "archive/record_sink.h"
#include "archive/streamed_output.h"
#include "decode/session.h"

namespace kx {

class ArchivePort : public WindowPort {
public:
    // `recordLimit`: decode at most this many records, as the window's store does; the
    // telemetry frames after that are counted in the store, not decoded. `log` and `messages` may
    // be null.
    ArchivePort(Session& session, std::vector<RecordSink*> sinks, StreamedOutput* log,
                StreamedOutput* messages, std::optional<long> recordLimit);

    void OnSessionLogAppended(std::string_view text) override;
    void OnDigipeaterMessageAdded() override;
    void YieldToEvents() override { HandOnRecord(); }
    void FinishLoad() override { HandOnRecord(); }

    long Records() const { return records_; }
    // Frames handed over that were neither decoded, nor refused by a full store, nor listed as
    // a relayed message: torn frames, or frames of other satellites.
    long Skipped() const { return skipped_; }
    // A sink or output that failed, with its reason; empty while all is well.
    const std::string& Error() const { return error_; }

private:
    void HandOnRecord();
    void Check(StreamedOutput* output, bool written);

    Session& session_;
    std::vector<RecordSink*> sinks_;
    StreamedOutput* log_;
    StreamedOutput* messages_;
    std::optional<long> recordLimit_;
    long records_ = 0;
    long skipped_ = 0;
    long long notStoredBefore_ = 0;  // the store's count of refused frames then
    std::string error_;
};

}  // namespace kx
