#pragma once
// The lowest and highest value over any run of a series, answered in nearly constant time, so
// that a redraw after a zoom or pan step costs one look-up per pixel column instead of a pass
// over every record.

#include <vector>

namespace kx {

class RangeSummary {
public:
    // `values` in drawing order; values that are not finite take no part.
    explicit RangeSummary(const std::vector<double>& values = {});

    // Adds a value after the last, as if it had been in `values`.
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
    // Positions are grouped in blocks of kBlock: a run is its whole blocks, looked up in a
    // table over the blocks, and at most kBlock - 1 positions at each end, read one by one.
    // A table over every position would take 14 levels of 10000 entries, 2.2 MB a series.
    static constexpr int kBlock = 16;

    void ExtendLevels();
    Span Scan(int first, int end) const;

    std::vector<double> values_;  // not finite: NaN, which no comparison takes
    std::vector<int> lastFinite_;
    // level k holds the extremes of the 2^k blocks starting at each block
    std::vector<std::vector<double>> lows_;
    std::vector<std::vector<double>> highs_;
};

}  // namespace kx
