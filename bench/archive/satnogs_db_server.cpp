// A SatNOGS DB for the import benchmark: serves FRAMES random telemetry frames (four observers)
// 25 a page, newest first, with the next page in the body, on a free port of 127.0.0.1. The
// pages are made before the port is printed, so that serving them costs only the sending.
//   kx-satnogs-db-server FRAMES      prints the port, then serves until standard input closes

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "decode/clock.h"
#include "http_test_server.h"

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::stoi(argv[1]) : 20000;
    constexpr int kPerPage = 25;
    const int pages = (frames + kPerPage - 1) / kPerPage;
    const std::int64_t newest = *kx::TimeTextUnixMillis("2022-11-09 07:00:00");
    const char* observers[] = {"N0CALL-JN58", "DL1ABC-JO62", "VK2XYZ-QF56", "W1AW-FN31"};
    std::mt19937 random(11);
    std::vector<std::string> bodies;
    for (int page = 0; page < pages; ++page) {
        std::string body = "{\"next\":";
        body += page + 1 < pages
                    ? "\"/api/telemetry/?satellite=99999&cursor=" + std::to_string(page + 1) + "\""
                    : std::string("null");
        body += ",\"previous\":null,\"results\":[";
        for (int i = page * kPerPage; i < std::min(frames, (page + 1) * kPerPage); ++i) {
            std::string hex;
            for (int b = 0; b < 101; ++b) {
                static constexpr char kHex[] = "0123456789ABCDEF";
                const unsigned byte = random() & 0xFF;
                hex += kHex[byte >> 4];
                hex += kHex[byte & 0xF];
            }
            std::string time = kx::ReceptionTextInForm(newest - i * 5000LL, {.millis = false});
            time[10] = 'T';
            body += (i > page * kPerPage ? "," : "");
            body += "{\"sat_id\":\"XYZW-1234\",\"norad_cat_id\":99999,\"frame\":\"" + hex +
                    "\",\"timestamp\":\"" + time + "Z\",\"observer\":\"" + observers[i % 4] +
                    "\",\"app_source\":\"network\",\"decoded\":\"\"}";
        }
        bodies.push_back(body + "]}");
    }
    kx::test::HttpTestServer server(
        [&](const kx::test::HttpTestRequest& request) -> kx::test::HttpTestResponse {
            const auto cursor = request.target.find("cursor=");
            const std::size_t page =
                cursor == std::string::npos ? 0 : std::stoul(request.target.substr(cursor + 7));
            if (page >= bodies.size()) return {404, {}, "{\"detail\":\"Not found.\"}"};
            return {200, {{"Content-Type", "application/json"}}, bodies[page]};
        },
        false);
    std::cout << server.Port() << std::endl;
    char c;
    while (::read(STDIN_FILENO, &c, 1) > 0) {
    }
    return 0;
}
