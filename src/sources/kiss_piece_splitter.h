#pragma once
// Splits a .kss byte stream at FEND, block by block.

#include <string>
#include <string_view>

#include "sources/kiss.h"

namespace kx {

// Hands on every piece between two neighbouring FENDs, whatever the blocks the stream comes
// in: the pieces are the same as those of the whole stream split at once. Bytes before the
// first FEND are never a piece; bytes after the last wait for a FEND that may never come.
class KissPieceSplitter {
public:
    // Calls onPiece(std::string_view) for each piece that `block` completes, in order.
    template <typename OnPiece>
    void Feed(std::string_view block, OnPiece&& onPiece) {
        std::size_t fend = block.find(kFend);
        if (fend == std::string_view::npos) {
            if (seenFend_) partial_.append(block);
            return;
        }
        if (seenFend_) {
            // The piece that began in an earlier block.
            if (partial_.empty()) {
                onPiece(block.substr(0, fend));
            } else {
                partial_.append(block.substr(0, fend));
                onPiece(std::string_view(partial_));
                partial_.clear();
            }
        }
        seenFend_ = true;
        for (;;) {
            const std::size_t next = block.find(kFend, fend + 1);
            if (next == std::string_view::npos) break;
            onPiece(block.substr(fend + 1, next - fend - 1));
            fend = next;
        }
        partial_.assign(block.substr(fend + 1));
    }

    // Bytes after the last FEND so far: a frame torn off, if the stream ends here.
    std::size_t Unfinished() const { return partial_.size(); }

private:
    bool seenFend_ = false;
    std::string partial_;
};

}  // namespace kx
