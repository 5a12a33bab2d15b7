#pragma once
// The waits of a client that reconnects, or a sender that posts again, by itself: the first
// attempt after a failure waits the shortest time, each further one twice as long as the one
// before, up to the longest; once an attempt succeeds the next failure starts from the
// shortest again. The live client, the live command and the InfluxDB sender all wait so.

#include <algorithm>
#include <chrono>
#include <string>

namespace kx {

class ReconnectDelay {
public:
    using Duration = std::chrono::milliseconds;
    static constexpr Duration kShortest{1000};
    static constexpr Duration kLongest{60000};

    explicit ReconnectDelay(Duration shortest = kShortest, Duration longest = kLongest)
        : shortest_(shortest), longest_(std::max(longest, shortest)), next_(shortest) {}

    // The wait before the next attempt; the one after it is twice as long, up to the longest.
    Duration Next() {
        const Duration wait = next_;
        next_ = std::min(next_ * 2, longest_);
        return wait;
    }

    // A connection was made: the next failure waits the shortest time again.
    void Reset() { next_ = shortest_; }

private:
    Duration shortest_;
    Duration longest_;
    Duration next_;
};

// "trying again in N s", the words every retrying part adds to its failure message; N is the
// wait in whole seconds, rounded up so that a short wait never reads "0 s".
inline std::string TryingAgainText(ReconnectDelay::Duration wait) {
    return "trying again in " + std::to_string((wait.count() + 999) / 1000) + " s";
}

}  // namespace kx
