#include "archive/archive_port.h"

#include <limits>

namespace kx {

ArchivePort::ArchivePort(Session& session, std::vector<RecordSink*> sinks, StreamedOutput* log,
                         StreamedOutput* messages, std::optional<long> recordLimit,
                         AlarmEvaluator* alarms)
    : session_(session),
      sinks_(std::move(sinks)),
      log_(log),
      messages_(messages),
      recordLimit_(recordLimit),
      alarms_(alarms) {
    session_.Store.SetLimit(recordLimit ? *recordLimit : std::numeric_limits<long long>::max());
}

void ArchivePort::Check(StreamedOutput* output, bool written) {
    if (!written && !error_) error_ = output->Commit();
}

void ArchivePort::OnSessionLogAppended(std::string_view text) {
    if (log_) Check(log_, log_->Write(text));
}

void ArchivePort::OnMessageListed() {
    auto& messages = session_.Digipeater.Messages;
    for (const std::string& message : messages) {
        if (messages_) Check(messages_, messages_->Write(message) && messages_->Write("\r\n"));
        if (show_) show_(message);
    }
    messages.clear();
}

void ArchivePort::OnRecordDecoded(const ReceivedFrame& frame, int recordCount) {
    RecordStore& store = session_.Store;
    const TelemetryRecord& record = store.At(recordCount);
    const ArchivedRecord archived{
        record, frame.bytes, alarms_ ? alarms_->Evaluate(record) : std::span<const AlarmEvent>{},
        frame.station};
    // A record goes no further than a sink that refused it: a live run prints no line of a
    // record its database did not take.
    for (RecordSink* sink : sinks_) {
        if (sink->Write(archived)) continue;
        if (!error_) error_ = sink->Error();
        break;
    }
    ++records_;
    // The slot is free again; the limit set on the store makes the decoder refuse the frames
    // after the last record written.
    store.Truncate(0);
}

void ArchivePort::OnFrameHeardAgain(const ReceivedFrame& frame, const FirstCopy& first) {
    // A relayed message heard again is simply not listed; a telemetry frame is another
    // reception of its record.
    if (!first.telemetry) return;
    for (RecordSink* sink : sinks_) {
        if (!sink->WriteHeardAgain({frame.bytes, frame.rxTimestamp, first, frame.station}) &&
            !error_)
            error_ = sink->Error();
    }
}

void ArchivePort::OnFrameReceived(const ReceivedFrame& frame) {
    for (RecordSink* sink : sinks_) {
        if (!sink->WriteReceivedFrame(frame) && !error_) error_ = sink->Error();
    }
}

void ArchivePort::OnFrameDropped(const ReceivedFrame& frame) {
    // A piece holding only a command byte is no frame.
    if (!frame.bytes.empty()) ++skipped_;
}

void ArchivePort::OnInputEndsInsideFrame(std::size_t bytes) {
    tornEnds_.push_back({session_.CurrentInputPath, bytes});
}

}  // namespace kx
