#include "satnogs_db_pages.h"

#include <algorithm>
#include <random>
#include <sstream>

#include "decode/clock.h"

namespace kx::test {
namespace {

std::string ResultJson(const NetFrame& f) {
    std::string iso = f.time;
    iso[10] = 'T';
    return "{\"sat_id\":\"XYZW-1234\",\"norad_cat_id\":99999,\"transmitter\":\"abc\",\"app_"
           "source\":"
           "\"network\",\"decoded\":\"\",\"frame\":\"" +
           f.hex + "\",\"observer\":\"" + f.observer + "\",\"timestamp\":\"" + iso + "Z\"}";
}

std::string ResultsJson(const std::vector<NetFrame>& frames, std::size_t from, std::size_t to) {
    std::string json = "[";
    for (std::size_t i = from; i < to && i < frames.size(); ++i)
        json += (i > from ? "," : "") + ResultJson(frames[i]);
    return json + "]";
}

// The value of parameter `name` in a request target, or empty.
std::string Parameter(const std::string& target, const std::string& name) {
    const auto query = target.find('?');
    if (query == std::string::npos) return {};
    std::istringstream params(target.substr(query + 1));
    std::string pair;
    while (std::getline(params, pair, '&')) {
        if (pair.starts_with(name + "=")) return pair.substr(name.size() + 1);
    }
    return {};
}

}  // namespace

// `count` telemetry frames of random bytes, 10 s apart from 2022-11-09 07:00:00, newest
// first as SatNOGS DB serves them; every fifth frame is a relayed message instead.
std::vector<NetFrame> NetworkFrames(int count, unsigned seed) {
    std::mt19937 random(seed);
    const std::int64_t start = *TimeTextUnixMillis("2022-11-09 07:00:00");
    std::vector<NetFrame> frames;
    for (int n = 0; n < count; ++n) {
        std::string bytes(101, '\0');
        for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
        if (n % 5 == 4)
            bytes = std::string("\x82\x86\x98", 3) + std::string("\x00\x1D\x03", 3) +
                    "hello from N0CALL " + std::to_string(n);
        std::string hex;
        for (const char c : bytes) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            hex += kHex[static_cast<unsigned char>(c) >> 4];
            hex += kHex[static_cast<unsigned char>(c) & 0xF];
        }
        frames.push_back(
            {ReceptionTextInForm(start + n * 10000, {.millis = false}), hex, "N0CALL-JN58"});
    }
    std::reverse(frames.begin(), frames.end());
    return frames;
}

// The export of the frames as SatNOGS DB's web page gives it: a first line that is no frame,
// then one line per frame, newest first.
std::string ExportOf(const std::vector<NetFrame>& frames) {
    std::string text = "timestamp|frame\r\n";
    for (const NetFrame& f : frames) text += f.time + "|" + f.hex + "\r\n";
    return text;
}

// A SatNOGS DB serving `frames` 25 a page in `shape`; the token "good-token" is the only one
// taken. The cursor is the page's number, behind an opaque-looking parameter. `filter`
// applies start= and end= as the real server does.
HttpTestResponse ServePage(const HttpTestRequest& request, const std::vector<NetFrame>& all,
                           Shape shape) {
    // The links name the server as the client reached it; the test's own copy of the address
    // is set after the server's thread started, so that thread does not read it.
    const std::string base = "http://" + request.headers.at("host") + "/api/";
    if (request.headers.count("authorization") == 0 ||
        request.headers.at("authorization") != "Token good-token") {
        return {401, {{"Content-Type", "application/json"}}, "{\"detail\":\"Invalid token.\"}"};
    }
    std::vector<NetFrame> frames;
    const std::string start = Parameter(request.target, "start");
    const std::string end = Parameter(request.target, "end");
    for (const NetFrame& f : all) {
        std::string iso = f.time;
        iso[10] = 'T';
        iso += "Z";
        if (!start.empty() && iso < start) continue;
        if (!end.empty() && iso > end) continue;
        frames.push_back(f);
    }
    const std::string cursor = Parameter(request.target, "cursor");
    const std::size_t page = cursor.empty() ? 0 : std::stoul(cursor.substr(2));
    const std::size_t from = page * 25;
    const bool last = from + 25 >= frames.size();
    std::string query = request.target.substr(request.target.find('?'));
    if (const auto c = query.find("&cursor="); c != std::string::npos) query.erase(c);
    const std::string next = base + "telemetry/" + query + "&cursor=cD" + std::to_string(page + 1);
    HttpTestResponse response{200, {{"Content-Type", "application/json"}}, ""};
    if (shape == Shape::NextInBody) {
        response.body = "{\"next\":" + (last ? std::string("null") : "\"" + next + "\"") +
                        ",\"previous\":null,\"results\":" + ResultsJson(frames, from, from + 25) +
                        "}";
    } else {
        response.body = ResultsJson(frames, from, from + 25);
        std::string link = "<" + base + "telemetry/?satellite=1>; rel=\"first\"";
        if (!last) link += ", <" + next + ">; rel=\"next\"";
        if (page > 0) link += ", <" + base + "telemetry/?cursor=prev>; rel=\"prev\"";
        response.headers.emplace_back("Link", link);
    }
    return response;
}

}  // namespace kx::test
