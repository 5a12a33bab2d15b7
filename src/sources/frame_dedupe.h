#pragma once
// Frames heard again: the same transmission received by several stations reaches us as
// frames with equal bytes a second or so apart. The first one taken stands for all of them;
// a later one with equal bytes and a reception time at most the window away (before or
// after) is a copy.
//
// Kept per distinct frame: a 64-bit hash of its bytes, its reception time and where it is
// archived, 24 bytes, in an open-addressing table that is between 3/8 and 3/4 full: 32 to 64
// bytes per distinct frame (a million frames in at most 64 MB). Equal hashes count as equal
// bytes: two different frames share a 64-bit hash about once in 10^7 runs of a million frames.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kx {

class FrameDedupe {
public:
    // What a copy was found to repeat: the first frame's reception time, and whether that
    // frame was archived before this run.
    struct First {
        std::int64_t rxMillis = 0;
        bool inDatabase = false;
    };

    explicit FrameDedupe(std::int64_t windowMillis) : windowMillis_(windowMillis) {}

    // The first frame with `bytes` within the window of `rxMillis`, if there is one (this frame
    // is then a copy and is counted); otherwise the frame is taken as a first one.
    std::optional<First> TakeOrFindFirst(std::string_view bytes, std::int64_t rxMillis);

    // A frame archived before this run.
    void AddStored(std::string_view bytes, std::int64_t rxMillis);

    // The copies found so far.
    long HeardAgain() const { return heardAgain_; }
    std::int64_t WindowMillis() const { return windowMillis_; }
    // The memory the table takes now, for the bench and the docs.
    std::size_t BytesUsed() const { return slots_.capacity() * sizeof(Slot); }
    std::size_t Frames() const { return used_; }

private:
    struct Slot {
        std::uint64_t hash = 0;  // 0: empty
        std::int64_t rxMillis = 0;
        bool inDatabase = false;
    };

    static std::uint64_t HashOf(std::string_view bytes);
    void Insert(const Slot& slot);
    void Grow();

    std::int64_t windowMillis_;
    std::vector<Slot> slots_;
    std::size_t used_ = 0;
    long heardAgain_ = 0;
};

}  // namespace kx
