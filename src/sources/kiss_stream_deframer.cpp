/*
 * Cuts a KISS byte stream into frames at FEND across calls: bytes after the last FEND wait in
 * partial_ for a later call. Bytes before the first FEND and empty frames are never returned.
 */
#include "sources/kiss_stream_deframer.h"

#include "sources/kiss.h"

namespace kx {

std::vector<std::string> KissStreamDeframer::Feed(std::string_view bytes) {
    std::vector<std::string> frames;
    while (!bytes.empty()) {
        const std::size_t fend = bytes.find(kFend);
        const std::string_view before = bytes.substr(0, fend);
        if (insideFrame_ && partial_.size() + before.size() > kMaxPartialFrame) {
            // Too long to be a frame: drop it and start afresh at the next FEND.
            partial_.clear();
            insideFrame_ = false;
        }
        if (insideFrame_) partial_.append(before);
        if (fend == std::string_view::npos) break;
        if (insideFrame_ && !partial_.empty()) frames.push_back(std::move(partial_));
        // A moved-from string's content is unspecified, so it is cleared here.
        partial_.clear();
        insideFrame_ = true;
        bytes.remove_prefix(fend + 1);
    }
    return frames;
}

void KissStreamDeframer::Reset() {
    partial_.clear();
    insideFrame_ = false;
}

}  // namespace kx
