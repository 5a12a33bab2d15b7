/*
 * Turns a visible time span into round UTC tick positions and their texts, and finds gaps in a run
 * of reception times. ChooseTimeStep picks a TimeStep from fixed tables, TimeTicks aligns ticks of
 * that step, and TickTimeText, TickDateText and DateLineChanges format them by the same step, so
 * callers pass one TimeStep through all of them. Times are seconds since the Unix epoch held as
 * doubles and turned into UTC QDateTime values at whole milliseconds. TimeSpacings keeps the
 * positive distances between times sorted, so the median and the gaps can be read again after each
 * Add.
 */
#include "ui/chart_time.h"

#include <QDate>
#include <QDateTime>
#include <algorithm>
#include <cmath>

namespace kx {
namespace {

constexpr double kDay = 86400;
constexpr double kWeek = 7 * kDay;
constexpr double kFirstMonday = 4 * kDay;  // 1970-01-05
constexpr qint64 kJulianDayOfEpoch = 2440588;

// Round steps in seconds, then in months.
constexpr double kSecondSteps[] = {1,     2,     5,     10,   15,       30,   60,
                                   120,   300,   600,   900,  1800,     3600, 7200,
                                   10800, 21600, 43200, kDay, 2 * kDay, kWeek};
constexpr int kMonthSteps[] = {1, 3, 6, 12, 24, 60, 120, 240, 600, 1200};

QDateTime Utc(double seconds) {
    // Floors to whole milliseconds, so 1.9999 s reads as 1.999 s and negative times move toward
    // earlier.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(seconds * 1000)), Qt::UTC);
}

double SecondsOf(const QDate& date) {
    // Midnight UTC of the date, counted through Julian day numbers.
    return static_cast<double>(date.toJulianDay() - kJulianDayOfEpoch) * kDay;
}

}  // namespace

TimeStep ChooseTimeStep(double spanSeconds, int maxTicks) {
    // A maxTicks below 1 counts as 1. Example: a span of 3600 s with 10 ticks passes over 300 s
    // (12 ticks) and returns 600 s (6 ticks).
    const double ticks = std::max(maxTicks, 1);
    for (const double step : kSecondSteps) {
        if (spanSeconds / step <= ticks) return {step, 0};
    }
    for (const int months : kMonthSteps) {
        const TimeStep step{0, months};
        // Month steps are compared by Length, which uses an average month of 30.44 days.
        if (spanSeconds / step.Length() <= ticks) return step;
    }
    // A span too long even for the largest month step still gets that step, with more than
    // maxTicks ticks.
    return {0, kMonthSteps[std::size(kMonthSteps) - 1]};
}

std::vector<double> TimeTicks(double lo, double hi, const TimeStep& step) {
    std::vector<double> ticks;
    if (!(lo <= hi) || !std::isfinite(lo) || !std::isfinite(hi)) return ticks;
    if (step.months == 0) {
        // A step that is 0 or NaN would never end the loop, and more than 100000 ticks is refused;
        // both give no ticks.
        if (!(step.seconds > 0) || (hi - lo) / step.seconds > 100000) return ticks;
        // Week ticks count from a Monday, the other steps from the epoch.
        const double origin = step.seconds == kWeek ? kFirstMonday : 0;
        // k is the first multiple at or after lo: lo 100 with step 60 gives k 2 and tick 120.
        for (double k = std::ceil((lo - origin) / step.seconds);; ++k) {
            const double t = origin + k * step.seconds;
            if (t > hi) break;
            ticks.push_back(t);
        }
        return ticks;
    }
    const QDate first = Utc(lo).date();
    // Months counted from year 0. The rounded-back month can start before lo; for lo in May 2023
    // with a 3-month step it is April 1, which is skipped below, so July 1 is the first tick.
    int monthIndex = first.year() * 12 + first.month() - 1;
    monthIndex -= monthIndex % step.months;  // whole quarters, half years, years
    for (;; monthIndex += step.months) {
        const QDate date(monthIndex / 12, monthIndex % 12 + 1, 1);
        // Stops once the month lies outside the range QDate accepts.
        if (!date.isValid()) break;
        const double t = SecondsOf(date);
        if (t > hi) break;
        if (t >= lo) ticks.push_back(t);
    }
    return ticks;
}

QString TickTimeText(double seconds, const TimeStep& step) {
    const QDateTime time = Utc(seconds);
    if (step.months >= 12) return time.toString(QStringLiteral("yyyy"));
    if (step.months > 0) return time.toString(QStringLiteral("yyyy-MM"));
    if (step.seconds >= kDay) return time.toString(QStringLiteral("MM-dd"));
    if (step.seconds >= 60) return time.toString(QStringLiteral("HH:mm"));
    return time.toString(QStringLiteral("HH:mm:ss"));
}

QString TickDateText(double seconds, const TimeStep& step) {
    const QDateTime time = Utc(seconds);
    if (step.months > 0) return {};  // the tick text names the year already
    if (step.seconds >= kDay) return time.toString(QStringLiteral("yyyy"));
    return time.toString(QStringLiteral("yyyy-MM-dd"));
}

bool DateLineChanges(double previous, double seconds, const TimeStep& step) {
    return TickDateText(previous, step) != TickDateText(seconds, step);
}

QString UtcText(double seconds) {
    return Utc(seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

TimeSpacings::TimeSpacings(const std::vector<double>& sortedTimes) {
    for (std::size_t i = 1; i < sortedTimes.size(); ++i) {
        const double d = sortedTimes[i] - sortedTimes[i - 1];
        // Zero and negative distances are dropped, so equal times do not pull the median down to
        // 0.
        if (d > 0) sorted_.push_back(d);
    }
    std::sort(sorted_.begin(), sorted_.end());
}

void TimeSpacings::Add(double previous, double time) {
    const double d = time - previous;
    // upper_bound places d after equal distances, keeping the vector sorted without sorting it
    // again.
    if (d > 0) sorted_.insert(std::upper_bound(sorted_.begin(), sorted_.end(), d), d);
}

double TimeSpacings::Median() const {
    // With an even count this is the upper middle: distances 1, 2, 3, 10 give 3.
    return sorted_.empty() ? 0 : sorted_[sorted_.size() / 2];
}

std::vector<bool> TimeSpacings::GapsBefore(const std::vector<double>& sortedTimes,
                                           double factor) const {
    std::vector<bool> gaps(sortedTimes.size(), false);
    if (sorted_.size() < 2) return gaps;  // one spacing cannot stand out against itself
    // Example: median 3 and factor 5 give limit 15; entry 0 stays false since no time comes before
    // it.
    const double limit = factor * Median();
    for (std::size_t i = 1; i < sortedTimes.size(); ++i) {
        gaps[i] = sortedTimes[i] - sortedTimes[i - 1] > limit;
    }
    return gaps;
}

double MedianSpacing(const std::vector<double>& sortedTimes) {
    return TimeSpacings(sortedTimes).Median();
}

std::vector<bool> GapsBefore(const std::vector<double>& sortedTimes, double factor) {
    return TimeSpacings(sortedTimes).GapsBefore(sortedTimes, factor);
}

}  // namespace kx
