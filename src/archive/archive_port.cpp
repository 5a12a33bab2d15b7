#include "archive/archive_port.h"

#include <algorithm>

#include "sources/frame_classifier.h"

namespace kx {

ArchivePort::ArchivePort(Session& session, std::vector<RecordSink*> sinks, StreamedOutput* log,
                         StreamedOutput* messages, std::optional<long> recordLimit)
    : session_(session),
      sinks_(std::move(sinks)),
      log_(log),
      messages_(messages),
      recordLimit_(recordLimit) {}

void ArchivePort::Check(StreamedOutput* output, bool written) {
    if (!written && error_.empty())
        error_ = "cannot write " + output->Name() + ": " + output->Commit();
}

void ArchivePort::OnSessionLogAppended(std::string_view text) {
    if (log_) Check(log_, log_->Write(text));
    // The text is on its way out; the session need not keep it.
    session_.SessionLog.clear();
}

void ArchivePort::OnDigipeaterMessageAdded() {
    auto& messages = session_.Digipeater.Messages;
    if (messages_) {
        for (const std::string& message : messages) {
            Check(messages_, messages_->Write(message) && messages_->Write("\r\n"));
        }
    }
    messages.clear();
}

void ArchivePort::HandOnRecord() {
    RecordStore& store = session_.Store;
    CurrentFrame& frame = session_.Frame;
    // The frame's bytes as the reader placed them: frame byte k at index k, as many bytes as
    // the hex text gives (two digits a byte, an odd last digit making one more).
    const std::size_t length = (frame.CurrentFrameHex.size() + 1) / 2;
    const std::string_view bytes(reinterpret_cast<const char*>(frame.FrameBuffer.data()) + 1,
                                 std::min(length, frame.FrameBuffer.size() - 1));
    if (store.RecordCount > 0 && !store.IsFull()) {
        const ArchivedRecord archived{store.At(store.RecordCount), bytes};
        for (RecordSink* sink : sinks_) {
            if (!sink->Write(archived) && error_.empty()) error_ = sink->Error();
        }
        ++records_;
        // The slot is free again, unless the records have reached the limit: then the store
        // counts as full and the decoder refuses the frames after it.
        store.RecordCount = recordLimit_ && records_ >= *recordLimit_ ? RecordStore::kCapacity : 0;
    } else if (!bytes.empty() && !HasDigipeaterMarker(bytes) &&
               store.FramesNotStored == notStoredBefore_) {
        ++skipped_;
    }
    // The readers set the hex text for every frame they hand over (and never for a timestamp
    // frame), so an empty text tells at the next call whether a frame came in between.
    frame.CurrentFrameHex.clear();
    notStoredBefore_ = store.FramesNotStored;
}

}  // namespace kx
