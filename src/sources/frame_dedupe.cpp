#include "sources/frame_dedupe.h"

#include <functional>

namespace kx {

std::uint64_t FrameDedupe::HashOf(std::string_view bytes) {
    const std::uint64_t hash = std::hash<std::string_view>{}(bytes);
    return hash == 0 ? 1 : hash;  // 0 marks an empty slot
}

std::optional<FrameDedupe::First> FrameDedupe::TakeOrFindFirst(std::string_view bytes,
                                                               std::int64_t rxMillis) {
    const std::uint64_t hash = HashOf(bytes);
    if (!slots_.empty()) {
        // Equal bytes at distant times (an on-board clock that stood still) sit in the same
        // run of slots: every one of them is looked at.
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask; slots_[i].hash != 0; i = (i + 1) & mask) {
            const Slot& slot = slots_[i];
            const std::int64_t apart =
                slot.rxMillis > rxMillis ? slot.rxMillis - rxMillis : rxMillis - slot.rxMillis;
            if (slot.hash == hash && apart <= windowMillis_) {
                ++heardAgain_;
                return First{slot.rxMillis, slot.inDatabase};
            }
        }
    }
    Insert({hash, rxMillis, false});
    return std::nullopt;
}

void FrameDedupe::AddStored(std::string_view bytes, std::int64_t rxMillis) {
    Insert({HashOf(bytes), rxMillis, true});
}

void FrameDedupe::Insert(const Slot& slot) {
    if ((used_ + 1) * 4 > slots_.size() * 3) Grow();
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = slot.hash & mask;
    while (slots_[i].hash != 0) i = (i + 1) & mask;
    slots_[i] = slot;
    ++used_;
}

void FrameDedupe::Grow() {
    std::vector<Slot> old(slots_.empty() ? 1024 : slots_.size() * 2);
    old.swap(slots_);
    used_ = 0;
    for (const Slot& slot : old) {
        if (slot.hash != 0) Insert(slot);
    }
}

}  // namespace kx
