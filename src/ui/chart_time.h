#pragma once
// Time on the chart's axes: round UTC tick steps for a visible span,
// tick texts, and where a series of reception times has gaps.

#include <QString>
#include <vector>

namespace kx {

// A tick step: a fixed number of seconds, or a number of calendar months.
struct TimeStep {
    double seconds = 0;  // 0 for month steps
    int months = 0;      // 0 for second steps

    double Length() const { return months > 0 ? months * 30.44 * 86400 : seconds; }
    bool operator==(const TimeStep&) const = default;
};

// The smallest round step (1 s ... 30 min, 1 h ... 12 h, 1 day, 2 days, a week, 1, 3 and 6
// months, then whole years) that places at most `maxTicks` ticks over `spanSeconds`.
TimeStep ChooseTimeStep(double spanSeconds, int maxTicks);

// The tick times of `step` from `lo` to `hi` (both included), aligned to round UTC times:
// multiples of the step from midnight, weeks from Monday, months from the first of the month.
std::vector<double> TimeTicks(double lo, double hi, const TimeStep& step);

// A tick's text for the step: "HH:mm:ss" below a minute, "HH:mm" below a day, "MM-dd" for day
// steps, "yyyy-MM" for month steps and "yyyy" for year steps.
QString TickTimeText(double seconds, const TimeStep& step);
// The date a tick names on its second line where the day (or year) changes.
QString TickDateText(double seconds, const TimeStep& step);
// Whether two moments fall on different lines of TickDateText for the step.
bool DateLineChanges(double previous, double seconds, const TimeStep& step);

// "yyyy-MM-dd HH:mm:ss.zzz", in UTC.
QString UtcText(double seconds);

// The positive distances between neighbouring times sorted in ascending order (records
// received in the same millisecond say nothing about the rate), kept in order of size, so that
// a time added at the end updates the median and the gaps without sorting them all again.
class TimeSpacings {
public:
    explicit TimeSpacings(const std::vector<double>& sortedTimes = {});
    // `time`, not before `previous`, follows it at the end of the times.
    void Add(double previous, double time);
    // The median distance; 0 when there are none.
    double Median() const;
    // Entry i is true when the distance from time i-1 to time i of `sortedTimes` (the times
    // these spacings are of) is more than `factor` times the median. Fewer than two distances:
    // no gap.
    std::vector<bool> GapsBefore(const std::vector<double>& sortedTimes, double factor = 5) const;

private:
    std::vector<double> sorted_;
};

// TimeSpacings(sortedTimes).Median() and .GapsBefore(sortedTimes, factor).
double MedianSpacing(const std::vector<double>& sortedTimes);
std::vector<bool> GapsBefore(const std::vector<double>& sortedTimes, double factor = 5);

}  // namespace kx
