#include "ui/chart_summary.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace kx {

RangeSummary::RangeSummary(const std::vector<double>& values) {
    // Level by level at once; Append adds to each level what this builds.
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const std::size_t n = values.size();
    lastFinite_.resize(n);
    std::vector<double> lows(n);
    std::vector<double> highs(n);
    int last = -1;
    for (std::size_t i = 0; i < n; ++i) {
        const bool finite = std::isfinite(values[i]);
        lows[i] = finite ? values[i] : kInf;
        highs[i] = finite ? values[i] : -kInf;
        if (finite) last = static_cast<int>(i);
        lastFinite_[i] = last;
    }
    lows_.push_back(std::move(lows));
    highs_.push_back(std::move(highs));
    for (std::size_t width = 2; width <= n; width *= 2) {
        const std::vector<double>& lowBelow = lows_.back();
        const std::vector<double>& highBelow = highs_.back();
        const std::size_t count = n - width + 1;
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
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const bool finite = std::isfinite(value);
    const int last = finite ? static_cast<int>(lastFinite_.size())
                            : (lastFinite_.empty() ? -1 : lastFinite_.back());
    lastFinite_.push_back(last);
    lows_[0].push_back(finite ? value : kInf);
    highs_[0].push_back(finite ? value : -kInf);
    // Level k gains the run of 2^k positions that ends with the new one.
    const std::size_t n = lastFinite_.size();
    std::size_t level = 1;
    for (std::size_t width = 2; width <= n; width *= 2, ++level) {
        if (level == lows_.size()) {
            lows_.emplace_back();
            highs_.emplace_back();
        }
        const std::size_t start = n - width;
        const std::vector<double>& lowBelow = lows_[level - 1];
        const std::vector<double>& highBelow = highs_[level - 1];
        lows_[level].push_back(std::min(lowBelow[start], lowBelow[start + width / 2]));
        highs_[level].push_back(std::max(highBelow[start], highBelow[start + width / 2]));
    }
}

RangeSummary::Span RangeSummary::Range(int first, int end) const {
    first = std::max(first, 0);
    end = std::min(end, static_cast<int>(lastFinite_.size()));
    if (first >= end) return {1, 0};
    const auto length = static_cast<unsigned>(end - first);
    const int level = std::bit_width(length) - 1;
    const int second = end - (1 << level);
    const auto& lows = lows_[static_cast<std::size_t>(level)];
    const auto& highs = highs_[static_cast<std::size_t>(level)];
    const double lo =
        std::min(lows[static_cast<std::size_t>(first)], lows[static_cast<std::size_t>(second)]);
    const double hi =
        std::max(highs[static_cast<std::size_t>(first)], highs[static_cast<std::size_t>(second)]);
    return {lo, hi};
}

int RangeSummary::LastFiniteBefore(int end) const {
    end = std::min(end, static_cast<int>(lastFinite_.size()));
    return end <= 0 ? -1 : lastFinite_[static_cast<std::size_t>(end - 1)];
}

}  // namespace kx
