#pragma once
// A SatNOGS DB for the tests, served by HttpTestServer: frames as the network holds them, in
// pages of 25 in either of the shapes the server has used, behind a token.

#include <string>
#include <vector>

#include "http_test_server.h"

namespace kx::test {

struct NetFrame {
    std::string time;  // "YYYY-MM-DD hh:mm:ss"
    std::string hex;
    std::string observer;
};

// `count` telemetry frames of random bytes, 10 s apart from 2022-11-09 07:00:00, newest
// first as SatNOGS DB serves them; every fifth frame is a relayed message instead.
std::vector<NetFrame> NetworkFrames(int count, unsigned seed = 7);

// The export of the frames as SatNOGS DB's web page gives it: a first line that is no frame,
// then one line per frame, newest first.
std::string ExportOf(const std::vector<NetFrame>& frames);

enum class Shape { NextInBody, LinkHeader };

// A SatNOGS DB serving `frames` 25 a page in `shape`; the token "good-token" is the only one
// taken. The cursor is the page's number, behind an opaque-looking parameter; start= and
// end= are applied as the real server does.
HttpTestResponse ServePage(const HttpTestRequest& request, const std::vector<NetFrame>& all,
                           Shape shape);

}  // namespace kx::test
