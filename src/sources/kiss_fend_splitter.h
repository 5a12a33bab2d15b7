#pragma once
// Splits a KISS byte stream at FEND, block by block: a .kss log read in blocks, or a TCP
// connection read as bytes arrive. A frame may be split over several blocks, and one block
// may hold several frames.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "sources/kiss.h"

namespace kx {

// A frame received from a server may not grow beyond this without a closing FEND, so that a
// server that never sends one cannot make the buffer grow without end.
inline constexpr std::size_t kMaxStreamFrame = 64 * 1024;

// The two rules in which a log file and a received stream differ.
struct KissSplitRules {
    bool skipEmpty = false;    // hand on no empty pieces (two FENDs side by side)
    std::size_t maxPiece = 0;  // drop longer pieces, and their bytes up to the next FEND; 0: none
};
// A log file: every piece, of any length (its reader reports empty and torn frames).
inline constexpr KissSplitRules kKissLogRules{};
// A received stream: no empty frames, none longer than kMaxStreamFrame.
inline constexpr KissSplitRules kKissStreamRules{true, kMaxStreamFrame};

// Hands on every piece between two neighbouring FENDs (still escaped, command byte included,
// FENDs left out), whatever the blocks the stream comes in: the pieces are the same as those
// of the whole stream split at once. Bytes before the first FEND are never a piece; bytes
// after the last wait for a FEND that may never come.
class KissFendSplitter {
public:
    explicit KissFendSplitter(KissSplitRules rules) : rules_(rules) {}

    // Calls onPiece(std::string_view) for each piece that `block` completes, in order. The
    // view lasts until the call returns.
    template <typename OnPiece>
    void Feed(std::string_view block, OnPiece&& onPiece) {
        std::size_t fend = block.find(kFend);
        if (fend == std::string_view::npos) {
            if (insideFrame_) Keep(block);
            return;
        }
        if (insideFrame_) {
            // The piece that began in an earlier block.
            if (partial_.empty()) {
                Hand(block.substr(0, fend), onPiece);
            } else if (Keep(block.substr(0, fend))) {
                Hand(std::string_view(partial_), onPiece);
            }
            partial_.clear();
        }
        insideFrame_ = true;
        for (;;) {
            const std::size_t next = block.find(kFend, fend + 1);
            if (next == std::string_view::npos) break;
            Hand(block.substr(fend + 1, next - fend - 1), onPiece);
            fend = next;
        }
        partial_.clear();
        Keep(block.substr(fend + 1));
    }

    // The pieces that `block` completes, as copies: for callers whose handling of a piece
    // may Reset the splitter.
    std::vector<std::string> Split(std::string_view block) {
        std::vector<std::string> pieces;
        Feed(block, [&](std::string_view piece) { pieces.emplace_back(piece); });
        return pieces;
    }

    // Forgets everything received so far, as for a new connection.
    void Reset() {
        partial_.clear();
        insideFrame_ = false;
    }

    // Bytes after the last FEND so far: a frame torn off, if the stream ends here.
    std::size_t Unfinished() const { return partial_.size(); }

private:
    template <typename OnPiece>
    void Hand(std::string_view piece, OnPiece& onPiece) {
        if (rules_.skipEmpty && piece.empty()) return;
        if (rules_.maxPiece != 0 && piece.size() > rules_.maxPiece) return;
        onPiece(piece);
    }

    // Holds bytes of the unfinished piece; false when that makes it too long, and it is
    // dropped up to the next FEND.
    bool Keep(std::string_view bytes) {
        if (rules_.maxPiece != 0 && partial_.size() + bytes.size() > rules_.maxPiece) {
            partial_.clear();
            insideFrame_ = false;
            return false;
        }
        partial_.append(bytes);
        return true;
    }

    KissSplitRules rules_;
    bool insideFrame_ = false;  // a FEND has opened the piece in partial_
    std::string partial_;
};

}  // namespace kx
