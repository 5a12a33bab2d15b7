#pragma once
// Takes each record out of the session the moment the frame router has decoded it and hands
// it to the sinks, so that the session never holds more than one record, one frame's log text
// and one digipeater message.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "archive/record_sink.h"
#include "archive/streamed_output.h"
#include "decode/session.h"

namespace kx {

class ArchivePort : public FrameEvents {
public:
    // `recordLimit`: decode at most this many records, as the window's store does; the
    // telemetry frames after that are counted in the store, not decoded. `log` and `messages` may
    // be null.
    // `alarms`, when limits are in use, evaluates each record before the sinks get it.
    ArchivePort(Session& session, std::vector<RecordSink*> sinks, StreamedOutput* log,
                StreamedOutput* messages, std::optional<long> recordLimit,
                AlarmEvaluator* alarms = nullptr);

    // Each relayed message is also handed to `show` as the message list shows it (a live run
    // prints it on standard error).
    void ShowMessages(std::function<void(const std::string&)> show) { show_ = std::move(show); }

    void OnSessionLogAppended(std::string_view text) override;
    void OnMessageListed() override;
    void OnRecordDecoded(const ReceivedFrame& frame, int recordCount) override;
    void OnFrameDropped(const ReceivedFrame& frame) override;
    void OnFrameReceived(const ReceivedFrame& frame) override;
    void OnFrameHeardAgain(const ReceivedFrame& frame, const FirstCopy& first) override;
    void OnInputEndsInsideFrame(std::size_t bytes) override;

    long Records() const { return records_; }
    // Frames that were neither decoded, nor refused by a full store, nor listed as a relayed
    // message: torn frames, or frames of other satellites.
    long Skipped() const { return skipped_; }
    // The inputs that ended inside a frame, with the bytes skipped at their end, in order.
    struct TornEnd {
        std::string file;
        std::size_t bytes;
    };
    const std::vector<TornEnd>& TornEnds() const { return tornEnds_; }
    // A sink or output that failed, with its reason; empty while all is well.
    const Failure& Error() const { return error_; }

private:
    void Check(StreamedOutput* output, bool written);

    Session& session_;
    std::vector<RecordSink*> sinks_;
    StreamedOutput* log_;
    StreamedOutput* messages_;
    std::function<void(const std::string&)> show_;
    std::optional<long> recordLimit_;
    AlarmEvaluator* alarms_;
    long records_ = 0;
    long skipped_ = 0;
    std::vector<TornEnd> tornEnds_;
    Failure error_;
};

}  // namespace kx
