#include "archive/influx_sender.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <utility>

#include "sources/reconnect_delay.h"
#include "util/stop_signal.h"

namespace kx {

namespace {

using Clock = InfluxSender::Clock;

constexpr ReconnectDelay::Duration kFirstRetryPause = std::chrono::seconds(1);
constexpr ReconnectDelay::Duration kLongestRetryPause = std::chrono::seconds(30);
// An answer is kept this long: a partial write's "dropped=N" comes at its end.
constexpr std::size_t kLongestAnswerKept = 64 * 1024;

// Whether a post in progress is to be cut off: once the time given to Finish is over. A stop
// signal gives the post that time from now on, whatever the run is waiting for (asked about
// once a second while a server does not answer).
bool GiveUpWhenLate(std::atomic<Clock::rep>& at) {
    const Clock::rep now = Clock::now().time_since_epoch().count();
    if (StopSignal() != 0) {
        Clock::rep never = Clock::time_point::max().time_since_epoch().count();
        const Clock::rep stopAt =
            (Clock::now() + InfluxSender::kStopFlushTime).time_since_epoch().count();
        at.compare_exchange_strong(never, stopAt);
    }
    return now >= at.load();
}

// The points a partial write left out: InfluxDB answers "partial write: ... dropped=N" when it
// stored all but N points of a batch.
std::optional<std::size_t> PartialWriteDropped(const std::string& answer) {
    if (answer.find("partial write") == std::string::npos) return std::nullopt;
    const auto at = answer.rfind("dropped=");
    if (at == std::string::npos) return std::nullopt;
    std::size_t dropped = 0;
    const char* digits = answer.data() + at + 8;
    const auto [end, ec] = std::from_chars(digits, answer.data() + answer.size(), dropped);
    if (ec != std::errc() || end == digits) return std::nullopt;
    return dropped;
}

// A URL's query text percent-decoded ("+" is a blank, as in a form); nothing for a "%" that
// two hexadecimal digits do not follow.
std::optional<std::string> PercentDecoded(std::string_view text) {
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            decoded += ' ';
        } else if (text[i] != '%') {
            decoded += text[i];
        } else if (i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            decoded += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    return decoded;
}

}  // namespace

std::optional<std::string> InfluxWriteUrl(const std::string& url) {
    // A blank or a control character is no part of a URL: refused now, not after the input
    // was read and the first post failed.
    if (!IsHttpUrl(url)) return std::nullopt;
    // A fragment is never sent: a precision added after it would not reach the server.
    if (url.find('#') != std::string::npos) return std::nullopt;
    const auto query = url.find('?');
    if (query == std::string::npos) return url + "?precision=ms";
    // The parameters as the server reads them, percent-decoded.
    bool precisionMs = false;
    std::string_view rest = std::string_view(url).substr(query + 1);
    while (!rest.empty()) {
        const std::string_view parameter = rest.substr(0, rest.find('&'));
        rest.remove_prefix(std::min(rest.size(), parameter.size() + 1));
        const auto equals = parameter.find('=');
        const auto name = PercentDecoded(parameter.substr(0, equals));
        const auto value = PercentDecoded(
            equals == std::string_view::npos ? std::string_view() : parameter.substr(equals + 1));
        if (!name || !value) return std::nullopt;  // the server's reading is not known
        if (*name != "precision") continue;
        if (*value != "ms") return std::nullopt;
        precisionMs = true;
    }
    if (precisionMs) return url;
    return url + (url.back() == '?' || url.back() == '&' ? "" : "&") + "precision=ms";
}

InfluxSender::InfluxSender(std::string writeUrl, Mode mode, std::size_t queueLines,
                           std::size_t queueBytes)
    : url_(std::move(writeUrl)),
      mode_(mode),
      queueLimit_(queueLines ? queueLines
                             : (mode == Mode::Live ? kLiveQueueLines : 2 * kBatchLines)),
      queueByteLimit_(queueBytes) {
    worker_ = std::thread([this] { Run(); });
}

InfluxSender::~InfluxSender() {
    Finish();
}

bool InfluxSender::Add(std::string line) {
    std::unique_lock lock(mutex_);
    if (mode_ == Mode::Import) {
        // A server that does not answer must not hold a stop signal up: the run looks at it
        // while it waits.
        constexpr auto kSignalCheck = std::chrono::milliseconds(50);
        if (StopSignal() != 0) return false;
        while (!changed_.wait_for(lock, kSignalCheck, [&] {
            return error_ || queue_.size() + inFlight_ < queueLimit_;
        })) {
            if (StopSignal() != 0) return false;
        }
        if (error_) return false;
    } else {
        // The oldest queued points make room, by count and by bytes.
        const auto full = [&] {
            return queue_.size() + inFlight_ >= queueLimit_ ||
                   queueBytes_ + line.capacity() > queueByteLimit_;
        };
        while (!queue_.empty() && full()) {
            queueBytes_ -= queue_.front().capacity();
            queue_.pop_front();
            ++dropped_;
        }
        if (full()) {  // every queued point is being sent: drop the new one
            ++dropped_;
            return true;
        }
    }
    queueBytes_ += line.capacity();
    queue_.push_back(std::move(line));
    changed_.notify_all();
    return true;
}

void InfluxSender::Finish(std::optional<Clock::time_point> giveUpAt) {
    {
        std::lock_guard lock(mutex_);
        finishing_ = true;
        if (giveUpAt) giveUpAt_ = giveUpAt->time_since_epoch().count();
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
}

std::vector<std::string> InfluxSender::TakeMessages() {
    std::lock_guard lock(mutex_);
    return std::exchange(messages_, {});
}

Failure InfluxSender::Error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

std::size_t InfluxSender::Sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
}

std::size_t InfluxSender::Dropped() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

void InfluxSender::Run() {
    KeepStopSignalsFromThisThread();
    std::unique_lock lock(mutex_);
    std::string body;
    ReconnectDelay pause(kFirstRetryPause, kLongestRetryPause);
    bool refused = false;  // the last post failed; the next waits until retryAt
    Clock::time_point retryAt;
    for (;;) {
        if (refused && !finishing_) {
            changed_.wait_until(lock, retryAt, [&] { return finishing_; });
            if (!finishing_ && Clock::now() < retryAt) continue;
        } else if (inFlight_ == 0) {
            changed_.wait(lock, [&] { return finishing_ || !queue_.empty(); });
        }
        if (finishing_ && Clock::now().time_since_epoch().count() >= giveUpAt_) {
            dropped_ += inFlight_ + queue_.size();
            inFlight_ = 0;
            queue_.clear();
            queueBytes_ = 0;
            break;
        }
        if (inFlight_ == 0) {
            if (queue_.empty()) break;  // finishing, nothing left
            // Everything queued so far, up to one batch, goes in one post.
            body.clear();
            while (!queue_.empty() && inFlight_ < kBatchLines) {
                body += queue_.front();
                queueBytes_ -= queue_.front().capacity();
                queue_.pop_front();
                ++inFlight_;
            }
            changed_.notify_all();
        }
        lock.unlock();
        const PostOutcome outcome = Post(body);
        const Failure& failure = outcome.failure;
        lock.lock();
        // A partial write stored all but the points it names.
        if (outcome.partialWriteDropped) {
            const std::size_t taken = inFlight_ - std::min(*outcome.partialWriteDropped, inFlight_);
            sent_ += taken;
            inFlight_ -= taken;
        }
        if (failure && mode_ == Mode::Live && outcome.Refused()) {
            // The same points would be refused again: set aside, not retried ahead of the rest.
            dropped_ += inFlight_;
            inFlight_ = 0;
            if (!refusalSaid_) {
                messages_.push_back(failure.Text() +
                                    "; points the server refuses are set aside and counted as not "
                                    "sent");
                refusalSaid_ = true;
            }
            changed_.notify_all();
            continue;
        }
        if (!failure) {
            sent_ += inFlight_;
            inFlight_ = 0;
            if (refused)
                messages_.push_back("InfluxDB " + UrlForMessages(url_) + " takes points again");
            refused = false;
            pause.Reset();
            changed_.notify_all();
            continue;
        }
        if (mode_ == Mode::Import) {
            error_ = failure;
            inFlight_ = 0;
            queue_.clear();
            queueBytes_ = 0;
            changed_.notify_all();
            break;
        }
        if (finishing_) {
            messages_.push_back(failure.Text());
            dropped_ += inFlight_ + queue_.size();
            inFlight_ = 0;
            queue_.clear();
            queueBytes_ = 0;
            break;
        }
        const ReconnectDelay::Duration wait = pause.Next();
        messages_.push_back(failure.Text() + "; " + TryingAgainText(wait));
        refused = true;
        retryAt = Clock::now() + wait;
    }
}

InfluxSender::PostOutcome InfluxSender::Post(const std::string& body) {
    HttpAnswer answer =
        connection_.Perform({.url = url_,
                             .post = true,
                             .body = body,
                             .headers = {"Content-Type: text/plain; charset=utf-8"},
                             .longestBody = kLongestAnswerKept,
                             .cutOff = [this] { return GiveUpWhenLate(giveUpAt_); }});
    if (answer.failure) {
        // "cannot send to", as a post says it.
        answer.failure.action = "cannot send to";
        return {answer.failure, 0, std::nullopt};
    }
    if (answer.status / 100 == 2) return {};
    // The server's answer is the reason; it has no "cannot" to go before it.
    return {{"", "",
             "InfluxDB " + UrlForMessages(url_) + " answered " + std::to_string(answer.status) +
                 ": " + OneLine(answer.body)},
            answer.status,
            PartialWriteDropped(answer.body)};
}

}  // namespace kx
