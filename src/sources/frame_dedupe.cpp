#include "sources/frame_dedupe.h"

#include <algorithm>
#include <functional>

namespace kx {

namespace {

constexpr std::uint64_t kStoredBit = 1;

// The first index from which entries are at `from` or later. Look-ups mostly come in time
// order: the answer is then at, or a few entries after, where the last one began (`finger`).
template <typename Entries>
std::size_t LowerBoundNear(const Entries& entries, std::size_t finger, std::int64_t from) {
    const auto before = [](const auto& entry, std::int64_t t) { return entry.rxMillis < t; };
    const auto first = entries.begin();
    std::size_t i = std::min(finger, entries.size());
    if (i > 0 && entries[i - 1].rxMillis >= from) {
        return static_cast<std::size_t>(
            std::lower_bound(first, first + static_cast<std::ptrdiff_t>(i), from, before) - first);
    }
    for (const std::size_t near = std::min(entries.size(), i + 8); i < near; ++i) {
        if (entries[i].rxMillis >= from) return i;
    }
    return static_cast<std::size_t>(
        std::lower_bound(first + static_cast<std::ptrdiff_t>(i), entries.end(), from, before) -
        first);
}

}  // namespace

std::uint64_t FrameDedupe::HashOf(std::string_view bytes) {
    return std::hash<std::string_view>{}(bytes) & ~kStoredBit;
}

std::optional<FrameDedupe::First> FrameDedupe::Find(std::uint64_t hash, std::int64_t rxMillis) {
    for (Run& run : runs_) {
        const auto& entries = run.entries;
        std::size_t i = LowerBoundNear(entries, run.finger, rxMillis - windowMillis_);
        run.finger = i;
        for (; i < entries.size() && entries[i].rxMillis - rxMillis <= windowMillis_; ++i) {
            if ((entries[i].key & ~kStoredBit) == hash) {
                return First{entries[i].rxMillis, (entries[i].key & kStoredBit) != 0};
            }
        }
    }
    return std::nullopt;
}

std::optional<FrameDedupe::First> FrameDedupe::TakeOrFindFirst(std::string_view bytes,
                                                               std::int64_t rxMillis) {
    const std::uint64_t hash = HashOf(bytes);
    if (auto first = Find(hash, rxMillis)) {
        ++heardAgain_;
        return first;
    }
    Insert({hash, rxMillis});
    return std::nullopt;
}

void FrameDedupe::AddStored(std::string_view bytes, std::int64_t rxMillis) {
    Insert({HashOf(bytes) | kStoredBit, rxMillis});
}

void FrameDedupe::Insert(Entry entry) {
    if (runs_.empty() || entry.rxMillis < runs_.back().entries.back().rxMillis) {
        runs_.emplace_back();
        // The frames of one file in time order all go to the first run.
        if (runs_.size() == 1) runs_.back().entries.reserve(expectedFrames_);
    }
    runs_.back().entries.push_back(entry);
    // A run as large as the one before it is merged into it: sizes keep halving, so there are
    // few runs, and each entry is merged about log2(frames) times at most.
    while (runs_.size() >= 2 &&
           runs_[runs_.size() - 2].entries.size() <= runs_.back().entries.size()) {
        std::vector<Entry>& older = runs_[runs_.size() - 2].entries;
        const std::vector<Entry>& newer = runs_.back().entries;
        std::vector<Entry> merged;
        merged.reserve(older.size() + newer.size());
        std::merge(older.begin(), older.end(), newer.begin(), newer.end(),
                   std::back_inserter(merged),
                   [](const Entry& a, const Entry& b) { return a.rxMillis < b.rxMillis; });
        older.swap(merged);
        runs_.pop_back();
        runs_.back().finger = 0;
    }
}

std::size_t FrameDedupe::Frames() const {
    std::size_t frames = 0;
    for (const Run& run : runs_) frames += run.entries.size();
    return frames;
}

std::size_t FrameDedupe::BytesUsed() const {
    std::size_t bytes = runs_.capacity() * sizeof(Run);
    for (const Run& run : runs_) bytes += run.entries.capacity() * sizeof(Entry);
    return bytes;
}

}  // namespace kx
