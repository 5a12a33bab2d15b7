/*
 * Turns each frame into a form-encoded SiDS body and posts the bodies one at a time from a worker
 * thread. Add builds the body on the caller's thread and queues it under mutex_. Run takes the
 * front body and posts it without the lock, then decides by status: 2xx and 4xx remove it,
 * anything else schedules a retry after the back-off's next wait. BeginFinish and Finish set
 * finishing_ and an optional give-up time. The worker then drains the queue, loses it at that time
 * or, in files mode, gives up after retry_.tries failures, and finally sets done_.
 */
#include "archive/sids_forwarder.h"

#include <cmath>
#include <cstdio>

#include "decode/clock.h"
#include "decode/field_readers.h"
#include "util/stop_signal.h"

namespace kx {

namespace {

constexpr long kPostTimeoutSeconds = 30;
// How often a wait looks whether a stop signal came.
constexpr auto kSignalLook = std::chrono::milliseconds(100);

// The sign becomes the hemisphere letter: -2.35 with 'E' and 'W' gives "2.35000W".
std::string DegreesText(double degrees, char positive, char negative) {
    char text[32];
    std::snprintf(text, sizeof text, "%.5f%c", std::fabs(degrees),
                  degrees < 0 ? negative : positive);
    return text;
}

// application/x-www-form-urlencoded: letters, digits and "-._*" as they are, " " as "+".
void AppendFormValue(std::string& body, std::string_view value) {
    // Every other byte, UTF-8 included, becomes %XX in upper case: '/' (0x2F) gives "%2F".
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '*') {
            body += c;
        } else if (c == ' ') {
            body += '+';
        } else {
            body += '%';
            body += kHex[byte >> 4];
            body += kHex[byte & 0xF];
        }
    }
}

void AppendField(std::string& body, std::string_view name, std::string_view value) {
    // The '&' goes only between fields, so the body must start empty.
    if (!body.empty()) body += '&';
    body += name;
    body += '=';
    AppendFormValue(body, value);
}

}  // namespace

std::string SidsLongitudeText(double degrees) {
    return DegreesText(degrees, 'E', 'W');
}

std::string SidsLatitudeText(double degrees) {
    return DegreesText(degrees, 'N', 'S');
}

std::string SidsFormBody(const SidsStation& station, std::string_view frame,
                         std::int64_t rxMillis) {
    const std::string hex = HexBytesText(frame);
    // "2022-11-09T07:53:16.560Z"
    const std::string time = ReceptionTextInForm(rxMillis, {.tSeparator = true}) + "Z";
    std::string body;
    AppendField(body, "noradID", std::to_string(station.norad));
    AppendField(body, "source", station.callsign);
    AppendField(body, "timestamp", time);
    AppendField(body, "frame", hex);
    AppendField(body, "locator", "longLat");
    AppendField(body, "longitude", SidsLongitudeText(station.longitude));
    AppendField(body, "latitude", SidsLatitudeText(station.latitude));
    AppendField(body, "version", station.version);
    return body;
}

SidsForwarder::SidsForwarder(std::string url, SidsStation station, Mode mode,
                             std::size_t queueFrames, SidsRetry retry)
    : url_(std::move(url)),
      station_(std::move(station)),
      mode_(mode),
      queueLimit_(std::max<std::size_t>(queueFrames, 1)),
      retry_(retry) {
    // The thread starts in the body, after every member it reads has been set.
    worker_ = std::thread([this] { Run(); });
}

SidsForwarder::~SidsForwarder() {
    // Waits for the worker with no give-up time; in files mode this can block until the queue is
    // sent or given up.
    Finish();
}

void SidsForwarder::Add(std::string_view frame, std::int64_t rxMillis) {
    // The body is built before locking, which keeps the formatting out of the critical section.
    std::string body = SidsFormBody(station_, frame, rxMillis);
    std::unique_lock lock(mutex_);
    if (mode_ == Mode::Files) {
        // A stop signal ends the wait: the thread then gives up what is queued.
        while (!changed_.wait_for(lock, kSignalLook,
                                  [&] { return givenUp_ || queue_.size() < queueLimit_; })) {
            if (StopSignal() != 0) break;
        }
        // After a break for a stop signal, the frame is still queued if room appeared; otherwise
        // it counts as lost.
        if (givenUp_ || queue_.size() >= queueLimit_) {
            ++lost_;
            return;
        }
    } else if (queue_.size() >= queueLimit_) {
        // The oldest frame waiting makes room; the one being sent stays.
        if (queue_.size() > (sending_ ? 1u : 0u)) {
            queue_.erase(queue_.begin() + (sending_ ? 1 : 0));
        }
        ++lost_;
        // This happens only with a limit of 1 while that frame is being sent; the new frame is
        // then the one lost.
        if (queue_.size() >= queueLimit_) return;
    }
    queue_.push_back(std::move(body));
    changed_.notify_all();
}

void SidsForwarder::BeginFinish(std::optional<Clock::time_point> giveUpAt) {
    {
        std::lock_guard lock(mutex_);
        finishing_ = true;
        if (giveUpAt) GiveUpAt(*giveUpAt);
    }
    changed_.notify_all();
}

void SidsForwarder::Finish(std::optional<Clock::time_point> giveUpAt) {
    BeginFinish(giveUpAt);
    if (worker_.joinable()) worker_.join();
}

std::vector<std::string> SidsForwarder::TakeMessages() {
    std::lock_guard lock(mutex_);
    return std::exchange(messages_, {});
}

std::size_t SidsForwarder::Accepted() const {
    std::lock_guard lock(mutex_);
    return accepted_;
}

std::size_t SidsForwarder::Refused() const {
    std::lock_guard lock(mutex_);
    return refused_;
}

std::size_t SidsForwarder::Lost() const {
    std::lock_guard lock(mutex_);
    return lost_;
}

void SidsForwarder::GiveUpAt(Clock::time_point at) {
    // An earlier give-up time already set wins: with t+3s set, a later t+10s is ignored.
    if (giveUpAt_ && *giveUpAt_ <= at) return;
    giveUpAt_ = at;
    connection_.GiveUpAt(at);
}

void SidsForwarder::LoseQueue() {
    lost_ += queue_.size();
    queue_.clear();
    changed_.notify_all();
}

void SidsForwarder::Run() {
    KeepStopSignalsFromThisThread();
    const std::string where = "SiDS " + UrlForMessages(url_);
    // One back-off serves the whole run and is reset after every answer that settles a frame.
    ReconnectDelay pause(retry_.first, retry_.longest);
    int failedTries = 0;
    std::optional<Clock::time_point> retryAt;
    std::unique_lock lock(mutex_);
    for (;;) {
        const auto late = [&] { return giveUpAt_ && Clock::now() >= *giveUpAt_; };
        // A stop signal leaves what is queued a few seconds more, as a live run's stop does.
        if (!giveUpAt_ && StopSignal() != 0) GiveUpAt(Clock::now() + kStopTime);
        const auto lookAgainAt = Clock::now() + kSignalLook;
        // While a retry waits, new frames do not wake the worker. Only the retry time, the give-up
        // time, a live finish without a give-up time, or the 100 ms look ends the wait.
        if (retryAt) {
            changed_.wait_until(
                lock, std::min(lookAgainAt, giveUpAt_ ? std::min(*retryAt, *giveUpAt_) : *retryAt),
                [&] { return late() || (finishing_ && !giveUpAt_ && mode_ == Mode::Live); });
        } else if (!changed_.wait_until(lock, lookAgainAt,
                                        [&] { return finishing_ || !queue_.empty(); })) {
            // A timeout with nothing to do loops back to look at the stop signal again.
            continue;
        }
        // Past the give-up time, everything queued is lost, whether before or between posts.
        if (late()) {
            LoseQueue();
            break;
        }
        if (retryAt && Clock::now() < *retryAt) {
            // A live run's stop without a time of its own: a few seconds more for the queue.
            if (finishing_ && mode_ == Mode::Live && !giveUpAt_) GiveUpAt(Clock::now() + kStopTime);
            continue;
        }
        retryAt.reset();
        // Finishing with an empty queue ends the thread, which is the normal end in files mode.
        if (queue_.empty()) {
            if (finishing_) break;
            continue;
        }
        // A live finish allows kStopTime more, counted from the first pass that sees it.
        if (finishing_ && mode_ == Mode::Live && !giveUpAt_) GiveUpAt(Clock::now() + kStopTime);
        // Copied, not moved: the body stays at the front, so Add's dropping spares it and a failed
        // post can try it again.
        const std::string body = queue_.front();
        sending_ = true;
        // The lock is released during the post, so Add and the counters never wait on the network.
        lock.unlock();
        const HttpAnswer answer =
            connection_.Perform({.url = url_,
                                 .post = true,
                                 .body = body,
                                 .headers = {"Content-Type: application/x-www-form-urlencoded"},
                                 .timeoutSeconds = kPostTimeoutSeconds});
        lock.lock();
        sending_ = false;
        // A transport failure is treated as status 0, which falls into the retry path.
        const long status = answer.failure ? 0 : answer.status;
        // A 4xx settles the frame, since the same body sent again would be refused again.
        if (status / 100 == 2 || status / 100 == 4) {
            queue_.pop_front();
            changed_.notify_all();
            if (failedTries > 0) messages_.push_back(where + " takes frames again");
            failedTries = 0;
            pause.Reset();
            if (status / 100 == 2) {
                ++accepted_;
            } else {
                ++refused_;
                // Only the first refusal of each status is reported: the first 400 and the first
                // 404 are each reported once.
                if (refusedByStatus_[status]++ == 0) {
                    messages_.push_back(where + " refused a frame (" + std::to_string(status) +
                                        "): " + OneLine(answer.body) +
                                        "; frames it refuses so are not sent again");
                }
            }
            continue;
        }
        const std::string failure = answer.failure ? answer.failure.Text()
                                                   : where + " answered " + std::to_string(status) +
                                                         ": " + OneLine(answer.body);
        // A failure past the give-up time is reported, and the thread ends without a retry.
        if (late()) {
            messages_.push_back(failure);
            LoseQueue();
            break;
        }
        // Only files mode counts tries; live mode retries until a give-up time. With 6 tries, the
        // sixth failure in a row gives up and sets givenUp_, so Add then loses new frames at once.
        if (mode_ == Mode::Files && ++failedTries >= retry_.tries) {
            messages_.push_back(failure + "; given up after " + std::to_string(failedTries) +
                                " tries");
            givenUp_ = true;
            LoseQueue();
            break;
        }
        const ReconnectDelay::Duration wait = pause.Next();
        messages_.push_back(failure + "; " + TryingAgainText(wait));
        // The frame stays at the front, and later frames wait behind it until this time.
        retryAt = Clock::now() + wait;
    }
    // Set on every exit, so an Add blocked in files mode returns and counts its frame as lost.
    givenUp_ = true;
    done_ = true;
    changed_.notify_all();
}

}  // namespace kx
