#pragma once
// Frames heard again: the same transmission received by several stations reaches us as
// frames with equal bytes a second or so apart. The first one taken stands for all of them;
// a later one with equal bytes and a reception time at most the window away (before or
// after) is a copy.
//
// Kept per distinct frame: a 64-bit hash of its bytes (one bit of it says whether the frame
// was archived before this run) and its reception time, 16 bytes, in runs sorted by time:
// at most 32 bytes per distinct frame with the room the runs keep for growing, 48 for a moment
// while two runs are merged (a million frames in at most 48 MB). Equal hashes count as equal
// bytes: two different frames share a 63-bit hash about once in 10^7 runs of a million frames.
//
// Why runs sorted by time rather than a hash table: the frames of a file come in time order,
// and so do the look-ups of a second station's file; a look-up then starts where the one
// before it ended, in memory that is still in the cache, instead of a random place in a table
// of many megabytes. A file in time order is one run; frames out of order start a new run,
// and runs are merged as they grow, so that there are at most about log2(frames) of them.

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

    // `expectedFrames`: about how many frames the run will bring (room is made for them at
    // once; more are taken as well).
    explicit FrameDedupe(std::int64_t windowMillis, std::size_t expectedFrames = 0)
        : windowMillis_(windowMillis), expectedFrames_(expectedFrames) {}

    // The first frame with `bytes` within the window of `rxMillis`, if there is one (this frame
    // is then a copy and is counted); otherwise the frame is taken as a first one.
    std::optional<First> TakeOrFindFirst(std::string_view bytes, std::int64_t rxMillis);

    // A frame archived before this run.
    void AddStored(std::string_view bytes, std::int64_t rxMillis);

    // The copies found so far.
    long HeardAgain() const { return heardAgain_; }
    std::int64_t WindowMillis() const { return windowMillis_; }
    // The frames kept and the memory they take, for the tests and the bench.
    std::size_t Frames() const;
    std::size_t BytesUsed() const;

private:
    struct Entry {
        std::uint64_t key;  // the hash, its lowest bit set for a frame of the database
        std::int64_t rxMillis;
    };
    struct Run {
        std::vector<Entry> entries;  // by time; equal times in the order taken
        std::size_t finger = 0;      // where the last look-up began
    };

    static std::uint64_t HashOf(std::string_view bytes);
    std::optional<First> Find(std::uint64_t hash, std::int64_t rxMillis);
    void Insert(Entry entry);

    std::int64_t windowMillis_;
    std::size_t expectedFrames_;
    std::vector<Run> runs_;  // sizes decreasing, oldest first
    long heardAgain_ = 0;
};

}  // namespace kx
