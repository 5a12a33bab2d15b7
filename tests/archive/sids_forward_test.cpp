// kestralix-decode --forward: frames posted to SiDS servers started here, field by field, and
// what the run does when a server refuses frames, is busy, cannot be reached, or the run is
// stopped with frames still queued.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <sstream>
#include <thread>

#include "archive/archive_run.h"
#include "archive/sids_forwarder.h"
#include "archive_test_support.h"
#include "decode/clock.h"
#include "http_test_server.h"
#include "kiss_log_builder.h"
#include "sources/kiss_log_reader.h"
#include "sources/selection_source.h"

namespace kx::test {
namespace {

// Reception time, in Unix milliseconds, of the first timed telemetry frame; each later frame in
// these logs is 1500 ms after the one before, and every expected form timestamp is worked out from
// this value.
const std::int64_t kFirstMillis = *TimeTextUnixMillis("2022-11-09 07:53:16.560");

// A relayed message: bytes 4 to 6 are the digipeater marker.
const std::string kMessage = std::string("\x82\x86\x98\x00\x1D\x03", 6) + "hello from N0CALL";

// A frame before any timestamp frame, then `telemetry` frames and a relayed message, each
// with its time, 1.5 s apart.
std::string LogWithMessage(int telemetry) {
    // This frame comes before any timestamp frame, so it has no reception time and is never
    // posted; it is the frame counted by the "have no reception time" line, which is why four
    // frames are posted for three telemetry frames.
    std::string log = KissDataFrame(std::string(101, '\x11'));
    // The first test expects these frames to be the 101-byte ones it rebuilds from std::mt19937
    // seeded 12, timed kFirstMillis + n * 1500.
    log += RandomTelemetryLog(telemetry, kFirstMillis, 1500);
    // The message continues the spacing: with telemetry = 3 it is timed kFirstMillis + 4500, so it
    // sorts after every telemetry frame.
    log += TimestampFrame(ReceptionTimestampText(UtcMillis{kFirstMillis + telemetry * 1500}));
    log += KissDataFrame(kMessage);
    return log;
}

// Two upper-case hex digits per byte, high nibble first, e.g. bytes C0 00 DB give "C000DB"; an
// empty input gives an empty string.
std::string Hex(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string hex;
    for (const char c : bytes) {
        // The cast to unsigned char keeps bytes of 0x80 and above from shifting to a negative
        // index.
        hex += kHex[static_cast<unsigned char>(c) >> 4];
        hex += kHex[static_cast<unsigned char>(c) & 0xF];
    }
    return hex;
}

// One --forward pair per URL, so two URLs mean two servers; the station arguments after them are
// what the tests read back as noradID, source, latitude and longitude.
std::vector<std::string> ForwardArgs(const std::vector<std::string>& urls) {
    std::vector<std::string> args;
    for (const std::string& url : urls) args.insert(args.end(), {"--forward", url});
    args.insert(args.end(),
                {"--norad", "99999", "--callsign", "N0CALL", "--lat", "48.85", "--lon", "2.35"});
    return args;
}

// Answers every post 201 with an empty body, which the run counts as forwarded.
HttpTestResponse Created(const HttpTestRequest&) {
    return {201, {}, ""};
}

// Each test gets its own temporary directory for logs, CSV files and live log directories.
class SidsForwarding : public ::testing::Test {
protected:
    TempDir dir;
};

TEST_F(SidsForwarding, EveryFrameWithATimeIsPostedFieldByFieldToEachServer) {
    const std::string log = LogWithMessage(3);
    WriteBytes(dir.File("pass.kss"), log);
    // Two servers answer alike; each one must get every timed frame, not a share of them.
    HttpTestServer first(Created), second(Created);
    // Different paths check that each post goes to the path given in its URL.
    std::vector<std::string> args = ForwardArgs({first.Url("/api/telemetry/"), second.Url("/")});
    args.insert(args.end(), {"--csv", dir.File("pass.csv"), dir.File("pass.kss")});
    const ProgramRun run = RunDecodeProgram(args);
    ASSERT_EQ(run.status, 0) << run.err;

    // The frames as they are in the log: telemetry of random bytes (KISS escapes among them),
    // then the message.
    std::vector<std::string> frames;
    // These draws must match the log's telemetry bytes exactly: 101 bytes per frame, each the low
    // byte of one draw.
    std::mt19937 random(12);
    for (int n = 0; n < 3; ++n) {
        std::string frame(101, '\0');
        for (char& b : frame) b = static_cast<char>(random() & 0xFF);
        frames.push_back(frame);
    }
    frames.push_back(kMessage);
    for (const HttpTestServer* server : {&first, &second}) {
        const auto requests = server->Requests();
        // Four posts: three telemetry frames and the message; the untimed leading frame is not
        // among them.
        ASSERT_EQ(requests.size(), 4u);
        for (std::size_t i = 0; i < requests.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(requests[i].method, "POST");
            EXPECT_EQ(requests[i].headers.at("content-type"), "application/x-www-form-urlencoded");
            const auto fields = FormFields(requests[i].body);
            // Exactly eight fields, so any field added to the form fails here until the test is
            // changed.
            EXPECT_EQ(fields.size(), 8u);
            EXPECT_EQ(fields.at("noradID"), "99999");
            EXPECT_EQ(fields.at("source"), "N0CALL");
            std::string time =
                ReceptionTextInForm(kFirstMillis + static_cast<std::int64_t>(i) * 1500, {});
            // Index 10 is the separator after the ten-character date; with 'T' there and 'Z'
            // appended the text becomes the ISO-8601 UTC form the servers read.
            time[10] = 'T';
            EXPECT_EQ(fields.at("timestamp"), time + "Z");
            EXPECT_EQ(fields.at("frame"), Hex(frames[i]));
            EXPECT_EQ(fields.at("locator"), "longLat");
            // Five decimals and a hemisphere letter: --lon 2.35 gives "2.35000E".
            EXPECT_EQ(fields.at("longitude"), "2.35000E");
            EXPECT_EQ(fields.at("latitude"), "48.85000N");
            EXPECT_TRUE(fields.at("version").starts_with("kestralix-decode "))
                << fields.at("version");
        }
        // Only the first post's target is checked; the others go over the same connection.
        EXPECT_EQ(requests[0].target, server == &first ? "/api/telemetry/" : "/");
        // All four posts share one connection per server.
        EXPECT_EQ(server->Connections(), 1);
    }
    // Pinned as literal text, so an error shared by ReceptionTextInForm and the program cannot
    // hide.
    EXPECT_EQ(FormFields(first.Requests()[0].body).at("timestamp"), "2022-11-09T07:53:16.560Z");
    // One summary line per server, written to standard error.
    EXPECT_NE(run.err.find("4 frames forwarded to SiDS " + first.Url("/api/telemetry/") +
                           ", 0 not forwarded"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("1 frames have no reception time; not forwarded"), std::string::npos);
}

// A negative latitude is written as its absolute value with S, a negative longitude with W, and
// the frame bytes are hex-encoded as they are, with no KISS escaping.
TEST(SidsForm, PositionsAndValuesAreWrittenAsServersReadThem) {
    // Fields in order: NORAD number, source, latitude, longitude, version text.
    const SidsStation station{25544, "N0CALL/P 1", -33.8688, -151.2093, "kestralix-decode 1.0"};
    const auto fields = FormFields(SidsFormBody(station, std::string("\xC0\x00\xDB", 3), 0));
    EXPECT_EQ(fields.at("latitude"), "33.86880S");
    EXPECT_EQ(fields.at("longitude"), "151.20930W");
    EXPECT_EQ(fields.at("source"), "N0CALL/P 1");
    EXPECT_EQ(fields.at("frame"), "C000DB");
    // Unix millisecond 0 gives the epoch, with milliseconds and Z.
    EXPECT_EQ(fields.at("timestamp"), "1970-01-01T00:00:00.000Z");
    // The form is URL-encoded ('/' becomes %2F, a space becomes '+'), and another field follows
    // source.
    EXPECT_NE(SidsFormBody(station, "", 0).find("source=N0CALL%2FP+1&"), std::string::npos);
    // Zero takes E and 90 takes N, each with five decimals.
    EXPECT_EQ(SidsLongitudeText(0), "0.00000E");
    EXPECT_EQ(SidsLatitudeText(90), "90.00000N");
}

// A 400 answer counts as a refusal: the frame is dropped and not sent again, and the run still
// exits 0.
TEST_F(SidsForwarding, RefusedFramesAreCountedAndSaidOnceWithTheServersText) {
    WriteBytes(dir.File("pass.kss"), LogWithMessage(3));
    HttpTestServer server([](const HttpTestRequest&) -> HttpTestResponse {
        return {400, {}, "{\"frame\":[\"not a valid frame\"]}"};
    });
    std::vector<std::string> args = ForwardArgs({server.Url("/")});
    args.insert(args.end(), {"--csv", dir.File("pass.csv"), dir.File("pass.kss")});
    const ProgramRun run = RunDecodeProgram(args);
    EXPECT_EQ(run.status, 0) << run.err;
    // Four posts for four frames, so no refused frame is retried.
    EXPECT_EQ(server.Requests().size(), 4u);  // none sent again
    const std::string said = "refused a frame (400): {\"frame\":[\"not a valid frame\"]}";
    ASSERT_NE(run.err.find(said), std::string::npos) << run.err;
    // A search from just past the first match finds no second one: the refusal is reported once
    // for all four frames.
    EXPECT_EQ(run.err.find(said, run.err.find(said) + 1), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("0 frames forwarded to SiDS " + server.Url("/") +
                           ", 4 not forwarded (4 refused, 0 not taken by the server in time)"),
              std::string::npos)
        << run.err;
    // Refusals do not stop the CSV output.
    EXPECT_TRUE(std::filesystem::exists(dir.File("pass.csv")));
}

// The counter is atomic because the handler runs on the server's thread; posts 0 and 1 get 503 and
// every later one 201.
TEST_F(SidsForwarding, ABusyServerGetsTheFramesAgainInOrder) {
    WriteBytes(dir.File("pass.kss"), LogWithMessage(4));
    std::atomic<int> posts{0};
    HttpTestServer server([&](const HttpTestRequest&) -> HttpTestResponse {
        if (posts++ < 2) return {503, {}, "busy"};
        return {201, {}, ""};
    });
    std::vector<std::string> args = ForwardArgs({server.Url("/")});
    args.insert(args.end(), {"--csv", dir.File("pass.csv"), dir.File("pass.kss")});
    const ProgramRun run = RunDecodeProgram(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto requests = server.Requests();
    // 503, 503, then 201 for the first frame, then one post each for the other four: 3 + 4 = 7.
    ASSERT_EQ(requests.size(), 7u);  // the first frame three times, then the four others
    std::vector<std::string> times;
    for (const auto& request : requests) times.push_back(FormFields(request.body).at("timestamp"));
    EXPECT_EQ(times[0], times[1]);
    EXPECT_EQ(times[0], times[2]);
    // Non-decreasing times show that retrying the first frame kept the queue in order.
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    EXPECT_NE(run.err.find("answered 503: busy; trying again in 1 s"), std::string::npos);
    // The wait doubles between busy answers, 1 s and then 2 s.
    EXPECT_NE(run.err.find("answered 503: busy; trying again in 2 s"), std::string::npos);
    EXPECT_NE(run.err.find("takes frames again"), std::string::npos);
    // LogWithMessage(4) gives four telemetry frames and the message: five frames forwarded.
    EXPECT_NE(run.err.find("5 frames forwarded"), std::string::npos) << run.err;
}

// ArchiveRun is driven directly so the retry times can be cut to milliseconds and the test gives
// up within a fraction of a second.
TEST_F(SidsForwarding, AServerThatCannotBeReachedIsGivenUpAfterTheBackOffsTries) {
    WriteBytes(dir.File("pass.kss"), LogWithMessage(3));
    ArchiveRun archive;
    archive.source = std::make_shared<SelectionSource>(
        std::vector<std::string>{dir.File("pass.kss")}, ReaderKind::KissLog);
    archive.outputs = {{OutputKind::Csv, dir.File("pass.csv")}};
    // A port from FreeLocalPort, which the test expects to have no listener, so every connection
    // attempt fails.
    archive.forwardUrls = {"http://127.0.0.1:" + std::to_string(FreeLocalPort()) + "/"};
    archive.sidsStation = {99999, "N0CALL", 48.85, 2.35, "test"};
    // Three tries with millisecond waits, which the "given up after 3 tries" line checks.
    archive.sidsRetry = {std::chrono::milliseconds(10), std::chrono::milliseconds(20), 3};
    std::vector<std::string> lines;
    std::ostringstream out;
    EXPECT_EQ(
        RunArchive(archive, out, [&](const std::string& line) { lines.push_back(line); }).status,
        1);
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    EXPECT_NE(all.find("given up after 3 tries"), std::string::npos) << all;
    // Frames that never reached the server are counted as not taken in time, not as refused.
    EXPECT_NE(all.find("0 frames forwarded to SiDS " + archive.forwardUrls[0] +
                       ", 4 not forwarded (0 refused, 4 not taken by the server in time)"),
              std::string::npos)
        << all;
    // The files are written all the same.
    EXPECT_TRUE(std::filesystem::exists(dir.File("pass.csv")));
}

TEST_F(SidsForwarding, ALiveRunForwardsFramesAsTheyArriveAndAfterABusyServer) {
    // The server is busy for the first posts: the frames wait in order and go once it takes
    // them, while reception goes on.
    std::atomic<int> posts{0};
    // Only the first post gets 503, so the first frame is sent twice and every later frame once.
    HttpTestServer server([&](const HttpTestRequest&) -> HttpTestResponse {
        if (posts++ < 1) return {503, {}, "busy"};
        return {201, {}, ""};
    });
    KissFrameServer kiss(5, std::chrono::milliseconds(50));
    std::vector<std::string> args{"--live", kiss.Address(), "--for",
                                  "3",      "--log-dir",    dir.Path().string()};
    const std::vector<std::string> forward = ForwardArgs({server.Url("/")});
    args.insert(args.end(), forward.begin(), forward.end());
    const ProgramRun run = RunDecodeProgram(args);
    EXPECT_EQ(run.status, 0) << run.err;
    const auto requests = server.Requests();
    // Five frames plus one retry of the first.
    ASSERT_EQ(requests.size(), 6u) << run.err;  // the first frame twice
    std::vector<std::string> frames;
    for (const auto& request : requests) {
        const auto fields = FormFields(request.body);
        // 202 hex digits: each frame is 101 bytes.
        EXPECT_EQ(fields.at("frame").size(), 202u);
        frames.push_back(fields.at("frame"));
    }
    // The retried post carries the same frame, not the next one.
    EXPECT_EQ(frames[0], frames[1]);
    EXPECT_NE(run.err.find("5 frames forwarded to SiDS " + server.Url("/") + ", 0 not forwarded"),
              std::string::npos)
        << run.err;
}

// A live relayed message that is no telemetry frame is forwarded as it arrives too.
TEST_F(SidsForwarding, ALiveRunForwardsRelayedMessages) {
    HttpTestServer server(Created);
    // The test expects three posts from this server, the last of them the message.
    KissFrameServer kiss(2, std::chrono::milliseconds(50), 1, kMessage);
    std::vector<std::string> args{"--live", kiss.Address(), "--for",
                                  "2",      "--log-dir",    dir.Path().string()};
    const std::vector<std::string> forward = ForwardArgs({server.Url("/")});
    args.insert(args.end(), forward.begin(), forward.end());
    const ProgramRun run = RunDecodeProgram(args);
    EXPECT_EQ(run.status, 0) << run.err;
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u) << run.err;
    // The message is forwarded byte for byte, like a telemetry frame.
    EXPECT_EQ(FormFields(requests[2].body).at("frame"), Hex(kMessage));
    EXPECT_NE(run.err.find("3 frames forwarded to SiDS " + server.Url("/") + ", 0 not forwarded"),
              std::string::npos)
        << run.err;
}

// 2000 frames 1 s apart and a server that is always busy, so the queue is full when the signal
// comes.
TEST_F(SidsForwarding, SigtermWithAFullQueueStopsWithinSecondsAndCountsWhatWasNotSent) {
    WriteBytes(dir.File("pass.kss"), RandomTelemetryLog(2000, kFirstMillis, 1000));
    HttpTestServer server([](const HttpTestRequest&) -> HttpTestResponse {
        return {503, {}, "down for maintenance"};
    });
    std::vector<std::string> args = ForwardArgs({server.Url("/")});
    // With --all every frame is read and queued.
    args.insert(args.end(), {"--all", "--csv", dir.File("pass.csv"), dir.File("pass.kss")});
    RunningProgram program(args);
    ASSERT_TRUE(program.Started());
    // Until the first retry is announced: every frame is read and queued by then.
    for (int i = 0; i < 100 && program.Err().find("trying again") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    program.Signal(SIGTERM);
    const ProgramRun run = program.Wait();
    // The exit status is 128 plus the signal number, 143 for SIGTERM (15).
    EXPECT_EQ(run.status, 128 + SIGTERM) << run.err;
    // Every frame still queued at the signal is counted as not taken in time.
    EXPECT_NE(
        run.err.find("0 frames forwarded to SiDS " + server.Url("/") +
                     ", 2000 not forwarded (0 refused, 2000 not taken by the server in time)"),
        std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("stopped by SIGTERM"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace kx::test
