// kestralix-decode --satnogs-db against SatNOGS DB servers started here: both page shapes,
// the answers a server gives when it cannot or will not serve (429, 500, a cut connection, a
// wrong token), the time range, and a second import into the same database.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <sstream>

#include "archive/archive_run.h"
#include "archive/satnogs_db_client.h"
#include "archive_test_support.h"
#include "decode/clock.h"
#include "http_test_server.h"
#include "kiss_log_builder.h"
#include "satnogs_db_pages.h"
#include "sources/kiss_log_reader.h"
#include "sources/satnogs_db_frames.h"

namespace kx::test {
namespace {

// The NAME=value pair handed to RunDecodeProgram beside the arguments; good-token is the only
// token ServePage accepts.
const std::vector<std::string> kGoodToken{"SATNOGS_DB_TOKEN=good-token"};

class SatnogsDbImport : public ::testing::Test {
protected:
    // ServePage builds its next links from the request's Host header, so they name this same
    // address.
    std::string Base(const HttpTestServer& server) const { return server.Url("/api/"); }

    // The CSV export and the session log of the export of `frames` read with --satnogs.
    std::pair<std::string, std::string> FromExport(const std::vector<NetFrame>& frames) {
        // The reference for every import here: the same frames written as the web export and read
        // with --satnogs.
        const std::string path = dir.File("export.csv");
        WriteBytes(path, ExportOf(frames));
        const ProgramRun run =
            RunDecodeProgram({"--all", "--satnogs", "--csv", dir.File("export_out.csv"),
                              "--messages", dir.File("export_messages.txt"), path});
        EXPECT_EQ(run.status, 0) << run.err;
        return {ReadBytes(dir.File("export_out.csv")), ReadBytes(dir.File("export_messages.txt"))};
    }

    TempDir dir;
};

TEST_F(SatnogsDbImport, BothPageShapesGiveTheExportsRecordsOverOneConnection) {
    // 130 frames at 25 a page make six pages, the last holding 5.
    const std::vector<NetFrame> frames = NetworkFrames(130);
    const auto [exportCsv, exportMessages] = FromExport(frames);
    for (const Shape shape : {Shape::NextInBody, Shape::LinkHeader}) {
        SCOPED_TRACE(shape == Shape::NextInBody ? "next in the body" : "Link header");
        std::string base;
        HttpTestServer server(
            [&](const HttpTestRequest& r) { return ServePage(r, frames, shape); });
        base = Base(server);
        const ProgramRun run =
            RunDecodeProgram({"--all", "--satnogs-db", "99999", "--satnogs-db-url", base, "--csv",
                              dir.File("net.csv"), "--messages", dir.File("net_messages.txt")},
                             kGoodToken);
        ASSERT_EQ(run.status, 0) << run.err;
        // EXPECT_TRUE rather than EXPECT_EQ keeps the whole CSV out of a failure message.
        EXPECT_TRUE(ReadBytes(dir.File("net.csv")) == exportCsv);
        EXPECT_EQ(ReadBytes(dir.File("net_messages.txt")), exportMessages);
        const auto requests = server.Requests();
        ASSERT_EQ(requests.size(), 6u);  // 130 frames, 25 a page
        // The first request carries no cursor; the later ones follow the next link, which adds
        // cursor=cD1 and onward.
        EXPECT_EQ(requests[0].target, "/api/telemetry/?satellite=99999");
        for (const auto& request : requests) {
            EXPECT_EQ(request.method, "GET");
            EXPECT_EQ(request.headers.at("authorization"), "Token good-token");
        }
        // All six requests on one connection: the client kept it open between pages.
        EXPECT_EQ(server.Connections(), 1);
        EXPECT_NE(run.err.find("130 frames from SatNOGS DB in 6 pages"), std::string::npos)
            << run.err;
        // The token is never shown.
        EXPECT_EQ(run.err.find("good-token"), std::string::npos);
    }
}

TEST_F(SatnogsDbImport, PagesOutOfOrderAndObserversOfTheSameFrame) {
    // Of 60 frames, n = 4, 9, …, 59 are relayed messages, leaving 48 telemetry records; frames[11]
    // is frame 48, a telemetry frame.
    std::vector<NetFrame> frames = NetworkFrames(60);
    // A second and third observer of telemetry frame 11 with its time; a repeat of one of
    // them; and the pages' order shuffled.
    NetFrame copy = frames[11];
    copy.observer = "DL1ABC-JO62";
    NetFrame third = frames[11];
    third.observer = "VK2XYZ-QF56";
    // The repeat of copy has the same observer and time as copy, so only two of the three inserts
    // are further observers.
    frames.insert(frames.begin() + 12, {copy, third, copy});
    std::vector<NetFrame> sorted = frames;
    // A fixed seed shuffles the served order, so pages come out of time order; sorted keeps the
    // order the export expects.
    std::shuffle(frames.begin(), frames.end(), std::mt19937(3));
    std::string base;
    HttpTestServer server(
        [&](const HttpTestRequest& r) { return ServePage(r, frames, Shape::NextInBody); });
    base = Base(server);
    const ProgramRun run =
        RunDecodeProgram({"--all", "--satnogs-db", "99999", "--satnogs-db-url", base, "--csv",
                          dir.File("net.csv"), "--db", dir.File("net.sqlite"), "--passes",
                          dir.File("passes.txt"), "--influx-out", dir.File("points.txt")},
                         kGoodToken);
    ASSERT_EQ(run.status, 0) << run.err;
    // The export of the same frames, where the copies' lines repeat the line above them.
    EXPECT_TRUE(ReadBytes(dir.File("net.csv")) == FromExport(sorted).first);
    // The three inserted copies add receptions, not records: still 48.
    EXPECT_EQ(SqliteRows(dir.File("net.sqlite"), "SELECT count(*) FROM records")[0][0], "48");
    const std::string time = sorted[11].time;
    const auto receptions =
        SqliteRows(dir.File("net.sqlite"), "SELECT station FROM receptions WHERE rx_time = '" +
                                               time + "' ORDER BY station");
    // ORDER BY station fixes the order compared here.
    EXPECT_EQ(receptions, (std::vector<std::vector<std::string>>{
                              {"DL1ABC-JO62"}, {"N0CALL-JN58"}, {"VK2XYZ-QF56"}}));
    // One pass, heard by three stations; the points carry their observer.
    const auto passes = CsvRows(ReadBytes(dir.File("passes.txt")));
    // A header row and one pass; its last column counts the stations that heard it.
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(passes[1].back(), "3");
    const std::string points = ReadBytes(dir.File("points.txt"));
    EXPECT_NE(points.find("kestralix,station=N0CALL-JN58 "), std::string::npos);
    EXPECT_NE(run.err.find("2 copies from further observers"), std::string::npos) << run.err;
}

TEST_F(SatnogsDbImport, WaitsAsA429SaysAndTriesA500Again) {
    const std::vector<NetFrame> frames = NetworkFrames(60);
    std::string base;
    // Atomic because the handler runs on the server's thread while the test reads nothing of it
    // but the count.
    std::atomic<int> served{0};
    HttpTestServer server([&](const HttpTestRequest& r) -> HttpTestResponse {
        const int n = served++;
        // Request 0 gets the first page, request 1 is throttled with Retry-After of 1 s, request 2
        // fails with 500, and every later one is served.
        if (n == 1) return {429, {{"Retry-After", "1"}}, "{\"detail\":\"Request was throttled.\"}"};
        if (n == 2) return {500, {}, "<h1>Server Error (500)</h1>"};
        return ServePage(r, frames, Shape::NextInBody);
    });
    base = Base(server);
    const ProgramRun run = RunDecodeProgram(
        {"--satnogs-db", "99999", "--satnogs-db-url", base, "--csv", dir.File("net.csv")},
        kGoodToken);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(ReadBytes(dir.File("net.csv")) == FromExport(frames).first);
    EXPECT_NE(run.err.find("asks to wait (429); trying again in 1 s"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("answered 500: <h1>Server Error (500)</h1>; trying again in 1 s"),
              std::string::npos)
        << run.err;
    // Three pages of 60 frames plus the 429 and the 500 that were asked again.
    EXPECT_EQ(server.Requests().size(), 5u);
}

TEST_F(SatnogsDbImport, AWrongTokenReplacesNoOutput) {
    const std::vector<NetFrame> frames = NetworkFrames(10);
    std::string base;
    HttpTestServer server(
        [&](const HttpTestRequest& r) { return ServePage(r, frames, Shape::NextInBody); });
    base = Base(server);
    // Output from before the run; a refused token must leave it byte for byte.
    WriteBytes(dir.File("net.csv"), "earlier\r\n");
    // The token file's first line is sent, and it wins over the token handed to the program.
    WriteBytes(dir.File("token"), "wrong-token\nsecond line\n");
    const ProgramRun run =
        RunDecodeProgram({"--satnogs-db", "99999", "--satnogs-db-url", base, "--csv",
                          dir.File("net.csv"), "--token-file", dir.File("token")},
                         kGoodToken);
    EXPECT_EQ(run.status, 1);
    // The whole of stderr is this one line, and the token itself is not in it.
    EXPECT_EQ(run.err, "kestralix-decode: SatNOGS DB refused the token: Invalid token.\n");
    EXPECT_EQ(ReadBytes(dir.File("net.csv")), "earlier\r\n");
    EXPECT_EQ(server.Requests().at(0).headers.at("authorization"), "Token wrong-token");
}

TEST_F(SatnogsDbImport, ACutConnectionAfterTheLastTryWritesWhatWasFetched) {
    const std::vector<NetFrame> frames = NetworkFrames(60);
    std::string base;
    HttpTestServer server([&](const HttpTestRequest& r) -> HttpTestResponse {
        // Every request for the third page loses its connection, on each try.
        if (r.target.find("cursor=cD2") != std::string::npos) return {.cut = true};
        return ServePage(r, frames, Shape::NextInBody);
    });
    base = Base(server);
    // RunArchive is called directly so the first pause and the number of tries can be set.
    SatnogsDbQuery query;
    query.baseUrl = base;
    query.norad = 99999;
    query.token = "good-token";
    query.firstPause = std::chrono::milliseconds(10);
    query.tries = 3;
    ArchiveRun archive;
    archive.all = true;
    archive.outputs = {{OutputKind::Csv, dir.File("net.csv")},
                       {OutputKind::Sqlite, dir.File("db")}};
    archive.satnogsDb = query;
    std::vector<std::string> lines;
    std::ostringstream out;
    const int status =
        RunArchive(archive, out, [&](const std::string& line) { lines.push_back(line); }).status;
    EXPECT_EQ(status, 1);
    // The two pages fetched are written whole: the 50 newest frames.
    const std::vector<NetFrame> newest(frames.begin(), frames.begin() + 50);
    EXPECT_TRUE(ReadBytes(dir.File("net.csv")) == FromExport(newest).first);
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    EXPECT_NE(all.find("trying again in 1 s"), std::string::npos) << all;
    EXPECT_NE(all.find("the fetch stopped after 2 pages (50 frames, back to " + frames[49].time +
                       "); older frames were not fetched"),
              std::string::npos)
        << all;
    // A run stopped part-way leaves no newest time behind: the next one fetches it all again.
    EXPECT_TRUE(SqliteRows(dir.File("db"),
                           "SELECT name FROM sqlite_master WHERE name = 'satnogs_db_imports'")
                    .empty());
}

TEST_F(SatnogsDbImport, SinceUntilAndASecondRunIntoTheSameDatabase) {
    std::vector<NetFrame> frames = NetworkFrames(81);
    // With the same seed the first 81 frames come out the same, since every frame draws its 101
    // random bytes even when a message replaces them; the nine extra frames are newer and lead the
    // list.
    std::vector<NetFrame> later = NetworkFrames(90);  // nine more frames, newer
    std::string base;
    // Switched by the test while the server's thread reads it.
    std::atomic<const std::vector<NetFrame>*> serving{&frames};
    HttpTestServer server(
        [&](const HttpTestRequest& r) { return ServePage(r, *serving.load(), Shape::LinkHeader); });
    base = Base(server);
    // One bound in space form and one in ISO form; both are sent as ISO times ending in Z.
    const std::vector<std::string> range{"--since", "2022-11-09 07:02:00", "--until",
                                         "2022-11-09T07:05:00Z"};
    std::vector<std::string> args{"--satnogs-db", "99999", "--satnogs-db-url",
                                  base,           "--csv", dir.File("range.csv")};
    args.insert(args.end(), range.begin(), range.end());
    ProgramRun run = RunDecodeProgram(args, kGoodToken);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(
        server.Requests().back().target,
        "/api/telemetry/?satellite=99999&start=2022-11-09T07:02:00Z&end=2022-11-09T07:05:00Z");
    // 07:02:00 to 07:05:00: frames 12 to 30, of which 14, 19, 24 and 29 are relayed messages.
    EXPECT_EQ(CsvRows(ReadBytes(dir.File("range.csv"))).size(), 1u + 15);

    const std::vector<std::string> toDb{
        "--all", "--satnogs-db", "99999", "--satnogs-db-url", base, "--db", dir.File("net.sqlite")};
    run = RunDecodeProgram(toDb, kGoodToken);
    ASSERT_EQ(run.status, 0) << run.err;
    // A first import into an empty database asks for every frame, without start=.
    EXPECT_EQ(server.Requests().back().target.find("start="), std::string::npos);
    serving = &later;
    run = RunDecodeProgram(toDb, kGoodToken);
    ASSERT_EQ(run.status, 0) << run.err;
    // Asked from the newest frame it holds (frame 80); that one is found in the database and is
    // no new record, and of the nine newer ones 84 and 89 are relayed messages.
    EXPECT_EQ(server.Requests().back().target, "/api/telemetry/?satellite=99999&start=" +
                                                   std::string(frames[0].time).replace(10, 1, "T") +
                                                   "Z");
    // 81 frames less 16 messages made 65 records; the nine newer frames less 84 and 89 add 7, for
    // 72.
    EXPECT_NE(run.err.find("7 of 7 records added"), std::string::npos) << run.err;
    EXPECT_EQ(SqliteRows(dir.File("net.sqlite"), "SELECT count(*) FROM records")[0][0], "72");
    // Each record has the single reception of its one observer, so receptions count 72 too.
    EXPECT_EQ(SqliteRows(dir.File("net.sqlite"), "SELECT count(*) FROM receptions")[0][0], "72");
}

TEST_F(SatnogsDbImport, DedupeMergesTheNetworksCopiesWithTheTeamsOwn) {
    // The team heard frames 0 to 9 itself, 800 ms before the network's stations did.
    const std::vector<NetFrame> frames = NetworkFrames(20);
    std::string log;
    for (const NetFrame& f : frames) {
        // frames is newest first, so frames[size - 10] is frame 9 and only frames 0 to 9 pass.
        if (f.time > frames[frames.size() - 10].time) continue;
        std::string bytes;
        for (std::size_t i = 0; i + 1 < f.hex.size(); i += 2)
            bytes += static_cast<char>(std::stoi(f.hex.substr(i, 2), nullptr, 16));
        // Prepending to the log while going newest first leaves the log oldest first.
        log = TimestampFrame(ReceptionTimestampText(UtcMillis{*TimeTextUnixMillis(f.time) - 800})) +
              KissDataFrame(bytes) + log;
    }
    WriteBytes(dir.File("team.kss"), log);
    // The team's frames go in first under the station TEAM, so the network's come second.
    ProgramRun run = RunDecodeProgram({"--all", "--dedupe", "5", "--station", "TEAM", "--db",
                                       dir.File("net.sqlite"), dir.File("team.kss")});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string base;
    HttpTestServer server(
        [&](const HttpTestRequest& r) { return ServePage(r, frames, Shape::NextInBody); });
    base = Base(server);
    run = RunDecodeProgram({"--all", "--dedupe", "5", "--satnogs-db", "99999", "--satnogs-db-url",
                            base, "--db", dir.File("net.sqlite")},
                           kGoodToken);
    ASSERT_EQ(run.status, 0) << run.err;
    // Frames 0 to 9 (two of them relayed messages) are the team's records with a second
    // reception; frames 10 to 19 are new records of the network's.
    EXPECT_NE(run.err.find("8 of 8 records added"), std::string::npos) << run.err;
    // 20 frames less 4 messages is 16 telemetry frames: 8 match the team's records and 8 are new.
    EXPECT_NE(run.err.find("8 frames heard again by another station"), std::string::npos)
        << run.err;
    EXPECT_EQ(SqliteRows(dir.File("net.sqlite"),
                         "SELECT station, count(*) FROM receptions GROUP BY station"),
              (std::vector<std::vector<std::string>>{{"N0CALL-JN58", "16"}, {"TEAM", "8"}}));
}

TEST(SatnogsDbPages, LinkHeadersAndTimes) {
    EXPECT_EQ(NextPageFromLink("<https://a/x?c=1>; rel=\"next\""), "https://a/x?c=1");
    // A comma inside the angle brackets does not split the entry; the link whose rel is next is
    // taken.
    EXPECT_EQ(NextPageFromLink("<https://a/p>; rel=\"prev\", <https://a/n,1>; rel=\"next\""),
              "https://a/n,1");
    EXPECT_EQ(NextPageFromLink("<https://a/n>; title=\"x\"; rel=\"next last\""), "https://a/n");
    // An unquoted rel is not read, so no next link is found.
    EXPECT_EQ(NextPageFromLink("<https://a/p>; rel=prev"), "");
    EXPECT_EQ(NextPageFromLink(""), "");
    EXPECT_EQ(SatnogsDbTimeText("2022-11-09T07:53:16Z"), "2022-11-09 07:53:16");
    EXPECT_EQ(SatnogsDbTimeText("2022-11-09T07:53:16.999999Z"), "2022-11-09 07:53:16");
    EXPECT_EQ(SatnogsDbTimeText("2022-11-09T08:53:16+01:00"), "2022-11-09 07:53:16");
    // 00:10 at an offset of minus 02:30 is 02:40 UTC.
    EXPECT_EQ(SatnogsDbTimeText("2022-11-09T00:10:00-02:30"), "2022-11-09 02:40:00");
    for (const char* bad : {"2022-11-09 07:53:16", "2022-11-09T07:53:16", "2022-11-09T07:53:16.Z",
                            "2022-13-09T07:53:16Z", "2022-11-09T07:53:16+1:00", ""}) {
        EXPECT_EQ(SatnogsDbTimeText(bad), "") << bad;
    }
}

TEST(SatnogsDbPages, APageThatIsNoListOfFramesIsRefused) {
    // frames and next are shared by all cases; refused pages leave frames empty, so the accepted
    // page below adds the only frame.
    std::vector<SatnogsDbFrame> frames;
    std::string next;
    const struct {
        const char* body;
        const char* error;
    } cases[] = {
        {"{\"detail\":\"x\"}", "neither a list of frames"},
        {"[{\"frame\":\"AA\"}]", "lacks \"frame\" or \"timestamp\""},
        {"[{\"frame\":\"AA\",\"timestamp\":\"yesterday\"}]", "no UTC time"},
        {"[{\"frame\":\"AA\\r\\nBB\",\"timestamp\":\"2022-11-09T07:53:16Z\"}]", "line break"},
        {"{\"next\":3,\"results\":[]}", "\"next\" is neither"},
        {"[1,2", "not JSON"},
    };
    for (const auto& c : cases) {
        EXPECT_NE(ReadSatnogsDbPage(c.body, "", frames, next).find(c.error), std::string::npos)
            << c.body;
    }
    EXPECT_EQ(ReadSatnogsDbPage("[{\"frame\":\"AA\",\"timestamp\":\"2022-11-09T07:53:16Z\","
                                "\"observer\":null}]",
                                "", frames, next),
              "");
    ASSERT_FALSE(frames.empty());
    // A null observer is kept as empty text.
    EXPECT_EQ(frames.back().observer, "");
}

}  // namespace
}  // namespace kx::test
