// InfluxDB: a real server started for the test holds what the CSV export holds; batches stay
// within 5000 points; failures are reported; live reception sends at once, retries and counts
// what it drops.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sstream>

#include "app/headless_command.h"
#include "archive/record_times.h"
#include "archive_test_support.h"
#include "decode/number_text.h"
#include "decode_command_runner.h"

namespace kx {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Counts newline characters, so a final line without a trailing newline is not counted.
int CountLines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

class InfluxArchiveTest : public testing::Test, protected test::DecodeCommandRunner {
protected:
    test::TempDir dir;
};

TEST_F(InfluxArchiveTest, ARealServerHoldsWhatTheCsvExportHolds) {
    // Skips the test when no influxd binary is available to start.
    if (!test::InfluxServer::Available()) GTEST_SKIP() << "influxd is not installed";
    test::InfluxServer server;
    ASSERT_TRUE(server.Running()) << server.Log();
    // Issued with an empty database name, to create the database the run writes to.
    server.Query("", "CREATE DATABASE kestralix");

    // More points than two batches, and a file without timestamp frames (on-board time).
    const std::string log = dir.File("pass.kss");
    // 12000 records is more than two batches of 5000 points.
    test::WriteBytes(log, test::RandomTelemetryLog(12000, 1668023446125, 1000));
    std::string noTime = test::ZeroFrame();
    // A second input holds one frame with no reception time; only the bytes the test sets differ
    // from zero.
    test::SetFrameBytes(noTime, 9, {0x63, 0x6B, 0xA9, 0x00});
    test::SetFrameBytes(noTime, 61, {0x12, 0xE9});  // magnetometer X raw 4841
    test::WriteBytes(dir.File("0.kss"), test::KissDataFrame(noTime));

    ASSERT_EQ(RunDecode({"--all", "--influx", server.WriteUrl("kestralix"), "--station", "GS 1",
                         "--csv", dir.File("pass.csv"), log, dir.File("0.kss")}),
              0)
        << err.str();
    EXPECT_EQ(err.str(), "");

    std::string fields;
    // The queried fields follow the channel table order, so field c can be compared with CSV
    // column 1 + c.
    for (const ChannelDef& channel : kChannelTable) fields += std::string(", ") + channel.key;
    const Rows points =
        server.Query("kestralix", "SELECT station" + fields + " FROM kestralix ORDER BY time");
    Rows csv = test::CsvRows(test::ReadBytes(dir.File("pass.csv")));
    csv.erase(csv.begin());
    // The +1 is the header row of the query result.
    ASSERT_EQ(points.size(), 1 + csv.size());  // a header row first
    // The record without a reception time (loaded first) stands at its on-board time.
    for (std::size_t i = 0; i < csv.size(); ++i) {
        const auto& point = points[i + 1];  // name, tags, time, station, fields...
        const auto rx = ReceptionUnixMillis(csv[i][0]);
        // Records with a reception time must be stored at its Unix milliseconds. The record
        // without one is expected at the fixed time the test gives for the frame built above.
        EXPECT_EQ(point[2], std::to_string(rx ? *rx : 1668000000000)) << i;
        EXPECT_EQ(point[3], "GS 1");
        for (std::size_t c = 0; c < kChannelCount; ++c) {
            // The stored number is printed with the program's default number text and a point, so
            // it can be compared with the CSV text exactly.
            EXPECT_EQ(DefaultNumberText(std::stod(point[4 + c]), "."), csv[i][1 + c])
                << "record " << i << " channel " << c;
        }
    }

    // The same run again only writes the same points again.
    ASSERT_EQ(
        RunDecode({"--all", "--influx", server.WriteUrl("kestralix"), "--station", "GS 1", log}),
        0);
    // Running the same log again writes the same points again, so the count stays at 12001 instead
    // of growing. Column 3 of row 1 holds the count.
    EXPECT_EQ(server.Query("kestralix", "SELECT count(proc_time) FROM kestralix")[1][3], "12001");

    // A database that does not exist: the server's answer is reported.
    EXPECT_EQ(RunDecode({"--all", "--influx", server.WriteUrl("nowhere"), log}), 1);
    EXPECT_NE(err.str().find("answered 404: {\"error\":\"database not found: \\\"nowhere\\\"\"}"),
              std::string::npos)
        << err.str();
}

TEST_F(InfluxArchiveTest, SendsBatchesOfAtMost5000PointsAsTheFileHoldsThem) {
    test::RecordingHttpServer server;
    const std::string log = dir.File("pass.kss");
    test::WriteBytes(log, test::RandomTelemetryLog(12001, 1668023446125));
    ASSERT_EQ(RunDecode({"--all", "--influx", server.Url(), "--influx-out", dir.File("points.lp"),
                         "--station", "gs", log}),
              0)
        << err.str();
    std::string posted;
    for (const std::string& body : server.Bodies()) {
        // No single POST may carry more than 5000 lines. Concatenated in order, the bodies must
        // equal the --influx-out file, which proves the same points went out in file order.
        EXPECT_LE(CountLines(body), 5000);
        posted += body;
    }
    EXPECT_GE(server.Bodies().size(), 3u);
    EXPECT_EQ(posted, test::ReadBytes(dir.File("points.lp")));
    EXPECT_EQ(CountLines(posted), 12001);
    for (const std::string& target : server.Targets()) {
        // Every POST is expected to go to the same target, with precision=ms.
        EXPECT_EQ(target, "/write?db=x&precision=ms");
    }
}

TEST_F(InfluxArchiveTest, ReportsAFailedPostOrAMissingServer) {
    const std::string log = dir.File("pass.kss");
    test::WriteBytes(log, test::RandomTelemetryLog(10, 1668023446125));
    test::RecordingHttpServer refusing(500);
    const std::string csv = dir.File("pass.csv");
    // A 500 answer fails the run with exit 1, and the CSV requested in the same run is not left
    // behind.
    EXPECT_EQ(RunDecode({"--all", "--csv", csv, "--influx", refusing.Url(), log}), 1);
    EXPECT_NE(err.str().find("answered 500: {\"error\":\"test server says no\"}"),
              std::string::npos)
        << err.str();
    EXPECT_FALSE(std::filesystem::exists(csv));

    // A port with no listener. The URL carries credentials, and the error must name the URL only
    // up to its path and never include "secret".
    const int closedPort = test::FreeLocalPort();
    EXPECT_EQ(
        RunDecode({"--all", "--influx",
                   "http://127.0.0.1:" + std::to_string(closedPort) + "/write?db=x&u=me&p=secret",
                   log}),
        1);
    EXPECT_NE(err.str().find("cannot send to InfluxDB http://127.0.0.1:" +
                             std::to_string(closedPort) + "/write: "),
              std::string::npos)
        << err.str();
    EXPECT_EQ(err.str().find("secret"), std::string::npos) << err.str();
}

// A KISS server on 127.0.0.1 that sends `frames` telemetry frames, one every `interval`, to
// the first client and keeps the connection open.
class KissFrameServer {
public:
    KissFrameServer(int frames, std::chrono::milliseconds interval) {
        // A backlog of 1 is enough for the single client this server serves.
        listener_ = test::ListenOnLoopback(1, port_);
        thread_ = std::thread([this, frames, interval] {
            client_ = ::accept(listener_, nullptr, nullptr);
            for (int n = 0; n < frames && client_ >= 0; ++n) {
                std::string frame = test::ZeroFrame();
                // Bytes 13 and 14 carry the frame number high byte first, so each frame differs
                // from the last. For example, frame 258 writes 1 and 2.
                test::SetFrameBytes(frame, 13, {n >> 8, n & 0xFF});
                const std::string bytes = test::KissDataFrame(frame);
                if (::write(client_, bytes.data(), bytes.size()) < 0) break;
                std::this_thread::sleep_for(interval);
            }
        });
    }
    // Joins the sending thread first, so the sockets it uses are closed only after it has
    // finished.
    ~KissFrameServer() {
        thread_.join();
        if (client_ >= 0) ::close(client_);
        ::close(listener_);
    }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    int listener_ = -1, client_ = -1, port_ = 0;
    std::thread thread_;
};

TEST_F(InfluxArchiveTest, LiveReceptionSendsEachFrameRetriesAndCountsWhatItDrops) {
    // The server refuses for a while, then takes the points: nothing is lost.
    {
        test::RecordingHttpServer server(503);
        // 20 frames at 50 ms spacing take about a second, while the server refuses for 1.5 s and
        // then answers 204. Every frame must still reach the server, standard output and the
        // database within the 4 passed to --for.
        KissFrameServer kiss(20, std::chrono::milliseconds(50));
        std::thread recover([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            server.SetStatus(204);
        });
        const test::ProgramRun run = test::RunDecodeProgram(
            {"--live", kiss.Address(), "--for", "4", "--log-dir", dir.Path().string(), "--influx",
             server.Url(), "--db", dir.File("live.sqlite")});
        // Joined before the checks so the status change has certainly happened.
        recover.join();
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find("answered 503"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("takes points again"), std::string::npos) << run.err;
        std::string posted;
        for (const std::string& body : server.Bodies()) posted += body;
        EXPECT_EQ(CountLines(posted), 20);
        EXPECT_EQ(CountLines(run.out), 20);
        EXPECT_EQ(test::SqliteRows(dir.File("live.sqlite"), "SELECT count(*) FROM records"),
                  (Rows{{"20"}}));
    }
    // A server that never answers: every record is counted as not sent, exit status 1.
    {
        KissFrameServer kiss(5, std::chrono::milliseconds(10));
        const int closedPort = test::FreeLocalPort();
        // Nothing listens on this port, so each of the 5 records is expected to be counted as not
        // sent and the run to exit with 1.
        const test::ProgramRun run = test::RunDecodeProgram(
            {"--live", kiss.Address(), "--for", "2", "--log-dir", dir.Path().string(), "--influx",
             "http://127.0.0.1:" + std::to_string(closedPort) + "/write?db=x"});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("5 records were not sent to InfluxDB"), std::string::npos)
            << run.err;
    }
}

}  // namespace
}  // namespace kx
