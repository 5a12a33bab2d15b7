#pragma once
// The lowest and highest value over any run of a series, answered in constant time, so that a
// redraw after a zoom or pan step costs one look-up per pixel column instead of a pass over
// every record.

#include <vector>

namespace kx {

class RangeSummary {
public:
    // `values` in drawing order; values that are not finite take no part.
    explicit RangeSummary(const std::vector<double>& values = {});

    // Adds a value after the last, as if it had been in `values`: one entry per level.
    void Append(double value);

    struct Span {
        double lo;
        double hi;
        bool Empty() const { return lo > hi; }
    };

    // Lowest and highest finite value of positions first to end - 1; empty when there is none.
    Span Range(int first, int end) const;

    // The last position before `end` that holds a finite value, or -1.
    int LastFiniteBefore(int end) const;

private:
    // level k holds the extremes of the 2^k positions starting at each position
    std::vector<std::vector<double>> lows_;
    std::vector<std::vector<double>> highs_;
    std::vector<int> lastFinite_;
};

}  // namespace kx
