#pragma once
// Storage for the arrays that grow with a run's frames (one entry per frame): allocations of
// half a megabyte and more are placed on 2 MB boundaries and marked for transparent huge
// pages, so that filling them takes one page fault per 2 MB rather than one per 4 KB. On a
// virtual machine a page fault can cost tens of microseconds: filling 2 MB of small pages
// then takes longer than decoding thousands of frames.

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

namespace kx {

template <typename T>
struct LargeArrayAllocator {
    using value_type = T;
    static constexpr std::size_t kHugePage = std::size_t{2} << 20;
    static constexpr std::size_t kLarge = kHugePage / 4;

    LargeArrayAllocator() = default;
    template <typename U>
    explicit LargeArrayAllocator(const LargeArrayAllocator<U>& /*other*/) {}

    T* allocate(std::size_t n) {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kLarge) return static_cast<T*>(::operator new(bytes));
        const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        void* memory = std::aligned_alloc(kHugePage, rounded);
        if (!memory) throw std::bad_alloc();
        ::madvise(memory, rounded, MADV_HUGEPAGE);  // only advice: small pages still work
        return static_cast<T*>(memory);
    }

    void deallocate(T* memory, std::size_t n) {
        if (n * sizeof(T) < kLarge) {
            ::operator delete(memory);
        } else {
            std::free(memory);
        }
    }

    template <typename U>
    bool operator==(const LargeArrayAllocator<U>& /*other*/) const {
        return true;
    }
};

template <typename T>
using LargeArray = std::vector<T, LargeArrayAllocator<T>>;

}  // namespace kx
