#include "archive/archive_port.h"

namespace kx {

ArchivePort::ArchivePort(Session& session, std::vector<RecordSink*> sinks, StreamedOutput* log,
                         StreamedOutput* messages, std::optional<long> recordLimit,
                         AlarmEvaluator* alarms)
    : session_(session),
      sinks_(std::move(sinks)),
      log_(log),
      messages_(messages),
      recordLimit_(recordLimit),
      alarms_(alarms) {}

void ArchivePort::Check(StreamedOutput* output, bool written) {
    if (!written && error_.empty())
        error_ = "cannot write " + output->Name() + ": " + output->Commit();
}

void ArchivePort::OnSessionLogAppended(std::string_view text) {
    if (log_) Check(log_, log_->Write(text));
    // The text is on its way out; the session need not keep it.
    session_.SessionLog.clear();
}

void ArchivePort::OnMessageListed() {
    auto& messages = session_.Digipeater.Messages;
    if (messages_) {
        for (const std::string& message : messages) {
            Check(messages_, messages_->Write(message) && messages_->Write("\r\n"));
        }
    }
    messages.clear();
}

void ArchivePort::OnRecordDecoded(const ReceivedFrame& frame, int recordCount) {
    RecordStore& store = session_.Store;
    const TelemetryRecord& record = store.At(recordCount);
    const ArchivedRecord archived{
        record, frame.bytes, alarms_ ? alarms_->Evaluate(record) : std::span<const AlarmEvent>{}};
    for (RecordSink* sink : sinks_) {
        if (!sink->Write(archived) && error_.empty()) error_ = sink->Error();
    }
    ++records_;
    // The slot is free again, unless the records have reached the limit: then the store counts
    // as full and the decoder refuses the frames after it.
    store.RecordCount = recordLimit_ && records_ >= *recordLimit_ ? RecordStore::kCapacity : 0;
}

void ArchivePort::OnFrameDropped(const ReceivedFrame& frame) {
    // A piece holding only a command byte is no frame.
    if (!frame.bytes.empty()) ++skipped_;
}

void ArchivePort::OnInputEndsInsideFrame(std::size_t bytes) {
    tornEnds_.push_back({session_.CurrentInputPath, bytes});
}

}  // namespace kx
