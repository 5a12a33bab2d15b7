/*
 * Sends HTTP requests through one libcurl easy handle that each HttpConnection keeps and reuses.
 * Perform resets the handle and installs three callbacks: KeepBody gathers the body up to the
 * request's limit, KeepHeader gathers the last answer's headers, and GiveUpWhenLate, called
 * through libcurl's progress callback, asks CutOff whether to end the transfer. `current_` points
 * at the request only while easy_perform runs, so CutOff can read that request's stop and cut-off
 * options. A failure becomes a Failure naming the connection and the URL without its query or
 * credentials.
 */
#include "archive/http_client.h"

#include <algorithm>
#include <cctype>

#include "archive/curl_library.h"
#include "util/stop_signal.h"

namespace kx {

namespace {

// OneLine's cut: a 600-character answer becomes its first 500 characters followed by "...".
constexpr std::size_t kLongestAnswerShown = 500;

using Clock = HttpConnection::Clock;

// Ends a request in progress once the time given is over, or a stop signal came when the
// request asked for that.
int GiveUpWhenLate(void* connection, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A nonzero return makes libcurl abort the transfer.
    return static_cast<const HttpConnection*>(connection)->CutOff() ? 1 : 0;
}

// KeepBody's state: `text` is the answer's body, `longest` the request's limit, `cut` whether to
// truncate instead of failing, and `tooLong` records a failure so Perform can report it.
struct BodyKept {
    std::string* text;
    std::size_t longest;
    bool cut;
    bool tooLong = false;
};

std::size_t KeepBody(char* data, std::size_t size, std::size_t count, void* kept) {
    auto& body = *static_cast<BodyKept*>(kept);
    const std::size_t bytes = size * count;
    // The room left, clamped at zero. With longest 500, 480 bytes kept and a 50-byte chunk, room
    // is 20: with `cut` the first 20 bytes are kept, otherwise `tooLong` is set.
    const std::size_t room = body.longest - std::min(body.longest, body.text->size());
    if (bytes > room && !body.cut) {
        body.tooLong = true;
        return 0;  // ends the transfer
    }
    body.text->append(data, std::min(bytes, room));
    // Reporting every byte as taken, even the ones not kept, lets libcurl go on reading to the end
    // of the answer.
    return bytes;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

std::string Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                             text.back() == '\n'))
        text.remove_suffix(1);
    return std::string(text);
}

// Keeps the headers of the last answer (a redirect or a "100 Continue" starts a new list).
std::size_t KeepHeader(char* data, std::size_t size, std::size_t count, void* kept) {
    auto& headers = *static_cast<std::vector<std::pair<std::string, std::string>>*>(kept);
    const std::string_view line(data, size * count);
    // A status line starts a new answer, so the headers of a redirect or interim answer before it
    // are dropped; lines without a colon, such as the blank closing line, are skipped.
    if (line.starts_with("HTTP/")) {
        headers.clear();
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
        // Names are lowered so Header can compare them to a lower-case name; values lose
        // surrounding blanks and the line's CR LF.
        headers.emplace_back(Lower(line.substr(0, colon)), Trimmed(line.substr(colon + 1)));
    }
    return size * count;
}

}  // namespace

bool HttpConnection::CutOff() const {
    // The stop signal counts only for requests that asked for it; the request's own cutOff is
    // asked next, then the shared deadline.
    if (current_ && current_->endsOnStopSignal && StopSignal() != 0) return true;
    if (current_ && current_->cutOff && current_->cutOff()) return true;
    // `giveUpAt_` starts at the clock's maximum, so this stays false until GiveUpAt is called.
    return Clock::now().time_since_epoch().count() >= giveUpAt_.load();
}

// The first header of that name wins; an absent header and an empty one both give an empty string.
std::string HttpAnswer::Header(std::string_view lowerCaseName) const {
    for (const auto& [name, value] : headers) {
        if (name == lowerCaseName) return value;
    }
    return {};
}

// Rejects the blank, every byte below it and DEL; bytes from 0x80 up pass.
bool IsHttpUrl(std::string_view url) {
    if (!url.starts_with("http://") && !url.starts_with("https://")) return false;
    return std::none_of(url.begin(), url.end(),
                        [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; });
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

std::string OneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    // Blanks are trimmed from the end before the length check.
    std::erase(text, '\r');
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (text.size() > kLongestAnswerShown) text = text.substr(0, kLongestAnswerShown) + "...";
    return text;
}

HttpConnection::HttpConnection(std::string name) : name_(std::move(name)) {
    // The program's main() has loaded it already; tests running a command in their own
    // process load it here.
    curl_ = LoadCurlLibrary(curlMissing_);
    // One handle for every request keeps the connection open between them.
    if (curl_) handle_ = curl_->easy_init();
}

HttpConnection::~HttpConnection() {
    // `handle_` is only set when `curl_` was loaded, so `curl_` is valid here.
    if (handle_) curl_->easy_cleanup(handle_);
}

HttpAnswer HttpConnection::Perform(const HttpRequest& request) {
    HttpAnswer answer;
    const std::string where = name_ + " " + UrlForMessages(request.url);
    if (!handle_) {
        answer.failure = {
            "cannot reach", where,
            "libcurl failed to start" + (curlMissing_.empty() ? "" : " (" + curlMissing_ + ")")};
        return answer;
    }
    CURL* curl = handle_;
    // Clears the previous request's options while the handle keeps its open connections.
    curl_->easy_reset(curl);
    // libcurl writes its message here during easy_perform; it is read after the call returns.
    char curlError[CURL_ERROR_SIZE] = "";
    curl_slist* headers = nullptr;
    for (const std::string& header : request.headers)
        headers = curl_->slist_append(headers, header.c_str());
    BodyKept kept{&answer.body, request.longestBody, request.cutLongBody};
    curl_->easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_->easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    if (request.post) {
        // Send the body at once rather than ask first whether the server wants it.
        headers = curl_->slist_append(headers, "Expect:");
        // libcurl does not copy these fields, so `request.body` must stay valid until easy_perform
        // returns.
        curl_->easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        curl_->easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                           static_cast<curl_off_t>(request.body.size()));
    }
    curl_->easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_->easy_setopt(curl, CURLOPT_WRITEFUNCTION, KeepBody);
    curl_->easy_setopt(curl, CURLOPT_WRITEDATA, &kept);
    curl_->easy_setopt(curl, CURLOPT_HEADERFUNCTION, KeepHeader);
    curl_->easy_setopt(curl, CURLOPT_HEADERDATA, &answer.headers);
    curl_->easy_setopt(curl, CURLOPT_ERRORBUFFER, curlError);
    curl_->easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 5L);
    curl_->easy_setopt(curl, CURLOPT_TIMEOUT, request.timeoutSeconds);
    // Keeps libcurl from using signals for its timeouts, which matters when requests run on a
    // worker thread.
    curl_->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_->easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, GiveUpWhenLate);
    // Set just before the transfer and cleared right after, so CutOff never reads a request that
    // has ended.
    current_ = &request;
    curl_->easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    // Without this the progress callback, and so every cut-off, is never called.
    curl_->easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    const CURLcode result = curl_->easy_perform(curl);
    current_ = nullptr;
    // Read even after a failure; the status stays 0 when no answer came.
    curl_->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    curl_->slist_free_all(headers);
    // Checked first: KeepBody's zero return also makes `result` a write error, and the limit is
    // the clearer reason.
    if (kept.tooLong) {
        answer.failure = {
            "cannot read", where,
            "the answer is longer than " + std::to_string(request.longestBody) + " bytes"};
    } else if (result != CURLE_OK) {
        answer.failure = {"cannot reach", where,
                          curlError[0] ? curlError : curl_->easy_strerror(result)};
    }
    return answer;
}

}  // namespace kx
