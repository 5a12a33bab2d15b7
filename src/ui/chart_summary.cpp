/*
 * Answers the lowest and highest finite value of any run of positions with a sparse table over
 * blocks of kBlock positions, where level k holds, for each starting block, the extremes of the
 * 2^k blocks from there. The constructor builds every level at once. Append keeps the same shape
 * by widening the last block and letting ExtendLevels redo only the last entry of each level.
 * Range reads the partial blocks at both ends with Scan and covers the whole blocks between them
 * with two overlapping entries of one level. Non-finite inputs are stored as NaN so that every
 * comparison passes over them, and lastFinite_ gives, for each position, the nearest finite
 * position at or before it.
 */
#include "ui/chart_summary.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace kx {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

RangeSummary::RangeSummary(const std::vector<double>& values) {
    const std::size_t n = values.size();
    values_.resize(n);
    lastFinite_.resize(n);
    // last is the newest finite position seen so far, -1 until one appears; inputs 3, inf, 5 give
    // lastFinite_ 0, 0, 2.
    int last = -1;
    for (std::size_t i = 0; i < n; ++i) {
        const bool finite = std::isfinite(values[i]);
        values_[i] = finite ? values[i] : kNaN;
        if (finite) last = static_cast<int>(i);
        lastFinite_[i] = last;
    }
    // Rounds up so a final partial block counts: 33 values give 3 blocks.
    const std::size_t blocks = (n + kBlock - 1) / kBlock;
    std::vector<double> lows(blocks);
    std::vector<double> highs(blocks);
    for (std::size_t b = 0; b < blocks; ++b) {
        const auto first = static_cast<int>(b * kBlock);
        const Span span = Scan(first, std::min(first + kBlock, static_cast<int>(n)));
        lows[b] = span.lo;
        highs[b] = span.hi;
    }
    // Level 0 is pushed even when there are no values, so Append can always index lows_[0] on an
    // empty summary.
    lows_.push_back(std::move(lows));
    highs_.push_back(std::move(highs));
    // Level by level at once; Append adds to each level what this builds.
    for (std::size_t width = 2; width <= blocks; width *= 2) {
        const std::vector<double>& lowBelow = lows_.back();
        const std::vector<double>& highBelow = highs_.back();
        // Only starts whose run of width blocks fits inside are kept; entry i joins the two
        // half-width runs at i and i + width / 2.
        const std::size_t count = blocks - width + 1;
        std::vector<double> lowLevel(count);
        std::vector<double> highLevel(count);
        for (std::size_t i = 0; i < count; ++i) {
            lowLevel[i] = std::min(lowBelow[i], lowBelow[i + width / 2]);
            highLevel[i] = std::max(highBelow[i], highBelow[i + width / 2]);
        }
        lows_.push_back(std::move(lowLevel));
        highs_.push_back(std::move(highLevel));
    }
}

void RangeSummary::Append(double value) {
    const bool finite = std::isfinite(value);
    // The new value's position is the size before the push.
    const int last = finite ? static_cast<int>(lastFinite_.size())
                            : (lastFinite_.empty() ? -1 : lastFinite_.back());
    lastFinite_.push_back(last);
    values_.push_back(finite ? value : kNaN);
    // The new position begins a block or joins the last one.
    if ((values_.size() - 1) % kBlock == 0) {
        // A new block starts at +inf and -inf so the first finite value replaces both; a block
        // holding only non-finite values stays empty.
        lows_[0].push_back(kInf);
        highs_[0].push_back(-kInf);
    }
    if (finite) {
        lows_[0].back() = std::min(lows_[0].back(), value);
        highs_[0].back() = std::max(highs_[0].back(), value);
    }
    ExtendLevels();
}

void RangeSummary::ExtendLevels() {
    // Level k: the run of 2^k blocks that ends with the last block is added or made again.
    const std::size_t blocks = lows_[0].size();
    std::size_t level = 1;
    for (std::size_t width = 2; width <= blocks; width *= 2, ++level) {
        // A level appears once the block count reaches 2^k; its new empty vector then has size 0,
        // which equals start.
        if (level == lows_.size()) {
            lows_.emplace_back();
            highs_.emplace_back();
        }
        const std::size_t start = blocks - width;
        const std::vector<double>& lowBelow = lows_[level - 1];
        const std::vector<double>& highBelow = highs_[level - 1];
        const double lo = std::min(lowBelow[start], lowBelow[start + width / 2]);
        const double hi = std::max(highBelow[start], highBelow[start + width / 2]);
        std::vector<double>& lows = lows_[level];
        std::vector<double>& highs = highs_[level];
        // After a new block, this level holds blocks - width entries, equal to start, so the run
        // is new; otherwise its last entry covers the same run and is overwritten.
        if (lows.size() == start) {
            lows.push_back(lo);
            highs.push_back(hi);
        } else {
            lows.back() = lo;
            highs.back() = hi;
        }
    }
}

RangeSummary::Span RangeSummary::Scan(int first, int end) const {
    Span span{kInf, -kInf};
    for (int i = first; i < end; ++i) {
        const double v = values_[static_cast<std::size_t>(i)];
        span.lo = v < span.lo ? v : span.lo;  // NaN: both comparisons fail
        span.hi = v > span.hi ? v : span.hi;
    }
    return span;
}

RangeSummary::Span RangeSummary::Range(int first, int end) const {
    first = std::max(first, 0);
    end = std::min(end, static_cast<int>(values_.size()));
    // {1, 0} has lo > hi, so Empty() is true.
    if (first >= end) return {1, 0};
    // Runs of at most two blocks are scanned outright; a longer run always contains at least one
    // whole block.
    if (end - first <= 2 * kBlock) return Scan(first, end);
    // At least one whole block lies inside: the blocks from firstBlock to endBlock - 1.
    const int firstBlock = (first + kBlock - 1) / kBlock;
    const int endBlock = end / kBlock;
    Span span = Scan(first, firstBlock * kBlock);
    const Span tail = Scan(endBlock * kBlock, end);
    const auto length = static_cast<unsigned>(endBlock - firstBlock);
    // Example: first 5 and end 70 give firstBlock 1, endBlock 4, length 3, level 1 and second 2;
    // the level-1 entries for blocks 1–2 and 2–3 overlap, which min and max allow.
    const int level = std::bit_width(length) - 1;
    const int second = endBlock - (1 << level);
    const auto& lows = lows_[static_cast<std::size_t>(level)];
    const auto& highs = highs_[static_cast<std::size_t>(level)];
    span.lo = std::min({span.lo, tail.lo, lows[static_cast<std::size_t>(firstBlock)],
                        lows[static_cast<std::size_t>(second)]});
    span.hi = std::max({span.hi, tail.hi, highs[static_cast<std::size_t>(firstBlock)],
                        highs[static_cast<std::size_t>(second)]});
    return span;
}

int RangeSummary::LastFiniteBefore(int end) const {
    end = std::min(end, static_cast<int>(lastFinite_.size()));
    // end is clamped to the size, so a position past the last value answers as the last one does.
    return end <= 0 ? -1 : lastFinite_[static_cast<std::size_t>(end - 1)];
}

}  // namespace kx
