#include "archive/influx_sender.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <utility>

#include "archive/curl_library.h"
#include "sources/reconnect_delay.h"
#include "util/stop_signal.h"

namespace kx {

namespace {

using Clock = InfluxSender::Clock;

constexpr ReconnectDelay::Duration kFirstRetryPause = std::chrono::seconds(1);
constexpr ReconnectDelay::Duration kLongestRetryPause = std::chrono::seconds(30);
constexpr std::size_t kLongestAnswerShown = 500;
// An answer is kept this long: a partial write's "dropped=N" comes at its end.
constexpr std::size_t kLongestAnswerKept = 64 * 1024;

// Ends a post in progress once the time given to Finish is over. A stop signal gives the post
// that time from now on, whatever the run is waiting for (libcurl calls this about once a
// second while a server does not answer).
int GiveUpWhenLate(void* giveUpAt, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& at = *static_cast<std::atomic<Clock::rep>*>(giveUpAt);
    const Clock::rep now = Clock::now().time_since_epoch().count();
    if (StopSignal() != 0) {
        Clock::rep never = Clock::time_point::max().time_since_epoch().count();
        const Clock::rep stopAt =
            (Clock::now() + InfluxSender::kStopFlushTime).time_since_epoch().count();
        at.compare_exchange_strong(never, stopAt);
    }
    return now >= at.load() ? 1 : 0;
}

std::size_t KeepAnswer(char* data, std::size_t size, std::size_t count, void* answer) {
    auto& text = *static_cast<std::string*>(answer);
    const std::size_t bytes = size * count;
    if (text.size() <= kLongestAnswerKept) {
        text.append(data, std::min(bytes, kLongestAnswerKept + 1 - text.size()));
    }
    return bytes;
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

// The answer's text on one line, cut to a readable length.
std::string OneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::erase(text, '\r');
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (text.size() > kLongestAnswerShown) text = text.substr(0, kLongestAnswerShown) + "...";
    return text;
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
    if (!url.starts_with("http://") && !url.starts_with("https://")) return std::nullopt;
    // A blank or a control character is no part of a URL: refused now, not after the input
    // was read and the first post failed.
    for (const char c : url) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return std::nullopt;
    }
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

std::string UrlForMessages(const std::string& url) {
    std::string shown = url.substr(0, url.find_first_of("?#"));
    // The user name and password before "@" in the host part go as well.
    const auto scheme = shown.find("://");
    const std::size_t host = scheme == std::string::npos ? 0 : scheme + 3;
    const auto at = shown.rfind('@', shown.find('/', host));
    if (at != std::string::npos && at >= host) shown.erase(host, at + 1 - host);
    return shown;
}

InfluxSender::InfluxSender(std::string writeUrl, Mode mode, std::size_t queueLines,
                           std::size_t queueBytes)
    : url_(std::move(writeUrl)),
      mode_(mode),
      queueLimit_(queueLines ? queueLines
                             : (mode == Mode::Live ? kLiveQueueLines : 2 * kBatchLines)),
      queueByteLimit_(queueBytes) {
    // The program's main() has loaded it already; tests running the command in their own
    // process load it here, before this sender's thread starts.
    curl_ = LoadCurlLibrary(curlMissing_);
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
    // One handle for the whole run keeps the connection open between posts.
    CURL* curl = curl_ ? curl_->easy_init() : nullptr;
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
        const PostOutcome outcome = Post(curl, body);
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
    lock.unlock();
    if (curl) curl_->easy_cleanup(curl);
}

InfluxSender::PostOutcome InfluxSender::Post(CURL* curl, const std::string& body) {
    if (!curl) {
        return {
            {"cannot send to", "InfluxDB " + UrlForMessages(url_),
             "libcurl failed to start" + (curlMissing_.empty() ? "" : " (" + curlMissing_ + ")")},
            0,
            std::nullopt};
    }
    curl_->easy_reset(curl);
    std::string answer;
    char curlError[CURL_ERROR_SIZE] = "";
    curl_slist* headers = curl_->slist_append(nullptr, "Content-Type: text/plain; charset=utf-8");
    // Send the body at once rather than ask first whether the server wants it.
    headers = curl_->slist_append(headers, "Expect:");
    curl_->easy_setopt(curl, CURLOPT_URL, url_.c_str());
    curl_->easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_->easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_->easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_->easy_setopt(curl, CURLOPT_WRITEFUNCTION, KeepAnswer);
    curl_->easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    curl_->easy_setopt(curl, CURLOPT_ERRORBUFFER, curlError);
    curl_->easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 5L);
    curl_->easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    curl_->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_->easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, GiveUpWhenLate);
    curl_->easy_setopt(curl, CURLOPT_XFERINFODATA, &giveUpAt_);
    curl_->easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    const CURLcode result = curl_->easy_perform(curl);
    long status = 0;
    curl_->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_->slist_free_all(headers);

    const std::string where = "InfluxDB " + UrlForMessages(url_);
    if (result != CURLE_OK) {
        return {{"cannot send to", where, curlError[0] ? curlError : curl_->easy_strerror(result)},
                0,
                std::nullopt};
    }
    if (status / 100 == 2) return {};
    // The server's answer is the reason; it has no "cannot" to go before it.
    return {{"", "", where + " answered " + std::to_string(status) + ": " + OneLine(answer)},
            status,
            PartialWriteDropped(answer)};
}

}  // namespace kx
