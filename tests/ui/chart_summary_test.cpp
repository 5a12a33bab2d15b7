// The chart's range summary against a plain pass over the values: every run of short series,
// random runs of long ones, with values that are not finite, built at once or value by value.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "ui/chart_summary.h"

namespace kx {
namespace {

// The reference functions PlainRange and PlainLastFiniteBefore scan the values directly, and
// ExpectSameAsPlain checks RangeSummary::Range and LastFiniteBefore against them for one pair of
// bounds. Series supplies the random input. The first test builds the summary from a whole series.
// The second builds it from a prefix and then calls Append one value at a time, checking as it
// grows.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Bounds outside the vector are clamped to it, and non-finite values are skipped. With no finite
// value the span stays at +inf/-inf, which is compared only through Empty().
RangeSummary::Span PlainRange(const std::vector<double>& values, int first, int end) {
    RangeSummary::Span span{kInf, -kInf};
    for (int i = std::max(first, 0); i < std::min(end, static_cast<int>(values.size())); ++i) {
        const double v = values[static_cast<std::size_t>(i)];
        if (!std::isfinite(v)) continue;
        span.lo = std::min(span.lo, v);
        span.hi = std::max(span.hi, v);
    }
    return span;
}

// Walks back from min(end, size) - 1. It gives -1 when end is 0 or less, or when no earlier value
// is finite.
int PlainLastFiniteBefore(const std::vector<double>& values, int end) {
    for (int i = std::min(end, static_cast<int>(values.size())) - 1; i >= 0; --i) {
        if (std::isfinite(values[static_cast<std::size_t>(i)])) return i;
    }
    return -1;
}

// Values with runs of NaN and infinities among them, so that whole blocks hold none.
std::vector<double> Series(std::mt19937& random, int count) {
    std::vector<double> values;
    std::uniform_real_distribution<double> value(-1000, 1000);
    // About one draw in 20 adds a run of 40 NaN and one in 20 adds an infinity of random sign; the
    // rest are finite.
    std::uniform_int_distribution<int> kind(0, 19);
    while (static_cast<int>(values.size()) < count) {
        const int k = kind(random);
        if (k == 0) {
            values.insert(values.end(), 40, std::nan(""));  // a gap wider than a block
        } else if (k == 1) {
            values.push_back(value(random) > 0 ? kInf : -kInf);
        } else {
            values.push_back(value(random));
        }
    }
    // A NaN run can overshoot `count` by up to 39 values, so the vector is trimmed back.
    values.resize(static_cast<std::size_t>(count));
    return values;
}

void ExpectSameAsPlain(const RangeSummary& summary, const std::vector<double>& values, int first,
                       int end) {
    const RangeSummary::Span expected = PlainRange(values, first, end);
    const RangeSummary::Span got = summary.Range(first, end);
    ASSERT_EQ(got.Empty(), expected.Empty()) << first << ".." << end;
    // lo and hi are compared only for a non-empty span, since an empty span's bounds need not
    // agree.
    if (!expected.Empty()) {
        ASSERT_EQ(got.lo, expected.lo) << first << ".." << end;
        ASSERT_EQ(got.hi, expected.hi) << first << ".." << end;
    }
    ASSERT_EQ(summary.LastFiniteBefore(end), PlainLastFiniteBefore(values, end)) << end;
}

TEST(RangeSummary, EveryRunOfShortSeriesIsItsPlainRange) {
    std::mt19937 random(3);
    for (const int count : {0, 1, 15, 16, 17, 33, 64, 100, 257}) {
        const std::vector<double> values = Series(random, count);
        const RangeSummary summary(values);
        // Bounds run one below zero and past the end so clamping is checked too; end == first
        // covers every empty range.
        for (int first = -1; first <= count + 1; ++first) {
            for (int end = first; end <= count + 2; ++end) {
                ExpectSameAsPlain(summary, values, first, end);
            }
        }
    }
}

TEST(RangeSummary, ValuesAddedOneByOneGiveWhatTheWholeSeriesGives) {
    std::mt19937 random(5);
    const std::vector<double> values = Series(random, 10000);
    // Built from the first values, then the rest appended, checked as it grows.
    for (const int atStart : {0, 1, 16, 1000}) {
        RangeSummary summary(std::vector<double>(values.begin(), values.begin() + atStart));
        std::vector<double> sofar(values.begin(), values.begin() + atStart);
        std::uniform_int_distribution<int> position(0, 10000);
        for (std::size_t i = static_cast<std::size_t>(atStart); i < values.size(); ++i) {
            summary.Append(values[i]);
            sofar.push_back(values[i]);
            // Ranges are checked only at every 97th index and after the last value, to keep the
            // run short.
            if (i % 97 != 0 && i + 1 != values.size()) continue;
            for (int k = 0; k < 20; ++k) {
                // The modulo gives 0 to size inclusive; the swap keeps first <= end.
                int first = position(random) % static_cast<int>(sofar.size() + 1);
                int end = position(random) % static_cast<int>(sofar.size() + 1);
                if (first > end) std::swap(first, end);
                ExpectSameAsPlain(summary, sofar, first, end);
            }
            ExpectSameAsPlain(summary, sofar, 0, static_cast<int>(sofar.size()));
        }
    }
}

}  // namespace
}  // namespace kx
