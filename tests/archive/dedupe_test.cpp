// Frames heard again (--dedupe): a frame equal to one taken within the window, before or
// after, from any file, is no record, message or row; with --db it becomes a reception of the
// record already archived.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "archive_test_support.h"
#include "decode/clock.h"
#include "decode_command_runner.h"
#include "sources/frame_classifier.h"
#include "sources/frame_dedupe.h"
#include "sources/kiss_log_reader.h"

namespace kx {
namespace {

using Args = std::vector<std::string>;
using Rows = std::vector<std::vector<std::string>>;

constexpr std::int64_t kT0 = 1667980396560;  // 2022-11-09 07:53:16.560

std::vector<std::int64_t> Times(std::int64_t first, int count, std::int64_t step) {
    std::vector<std::int64_t> times;
    for (int n = 0; n < count; ++n) times.push_back(first + n * step);
    return times;
}

TEST(FrameDedupeTest, FindsCopiesUpToTheWindowOnEitherSide) {
    const struct {
        const char* name;
        std::int64_t window, first, copy;
        bool heardAgain;
    } cases[] = {
        {"a second later", 5000, kT0, kT0 + 1000, true},
        {"exactly the window later", 5000, kT0, kT0 + 5000, true},
        {"exactly the window earlier", 5000, kT0, kT0 - 5000, true},
        {"a millisecond beyond, later", 5000, kT0, kT0 + 5001, false},
        {"a millisecond beyond, earlier", 5000, kT0, kT0 - 5001, false},
        {"window 0, the same millisecond", 0, kT0, kT0, true},
        {"window 0, a millisecond apart", 0, kT0, kT0 + 1, false},
    };
    const std::string frame(101, '\x5A');
    for (const auto& c : cases) {
        FrameDedupe dedupe(c.window);
        EXPECT_FALSE(dedupe.TakeOrFindFirst(frame, c.first)) << c.name;
        const auto first = dedupe.TakeOrFindFirst(frame, c.copy);
        EXPECT_EQ(first.has_value(), c.heardAgain) << c.name;
        if (first) {
            EXPECT_EQ(first->rxMillis, c.first) << c.name;
        }
        EXPECT_EQ(dedupe.HeardAgain(), c.heardAgain ? 1 : 0) << c.name;
        // Other bytes at the same time are another frame.
        EXPECT_FALSE(dedupe.TakeOrFindFirst(std::string(101, '\x5B'), c.first)) << c.name;
    }
}

TEST(FrameDedupeTest, KeepsEqualFramesFarApartAndGrowsWithoutLosingAny) {
    FrameDedupe dedupe(5000);
    const std::string frame(101, '\x01');
    // An on-board clock that stood still: equal bytes an hour apart are two transmissions.
    EXPECT_FALSE(dedupe.TakeOrFindFirst(frame, kT0));
    EXPECT_FALSE(dedupe.TakeOrFindFirst(frame, kT0 + 3'600'000));
    EXPECT_EQ(dedupe.TakeOrFindFirst(frame, kT0 + 3'601'000)->rxMillis, kT0 + 3'600'000);
    dedupe.AddStored("stored", kT0);
    EXPECT_TRUE(dedupe.TakeOrFindFirst("stored", kT0 + 10)->inDatabase);

    // Frames taken in any order (runs of a few, then out of order) are all found, exactly up
    // to the window.
    std::vector<int> order(6000);
    std::iota(order.begin(), order.end(), 0);
    std::reverse(order.begin(), order.begin() + 1000);
    std::mt19937 random(4);
    std::shuffle(order.begin() + 3000, order.end(), random);
    for (const int n : order) {
        EXPECT_FALSE(dedupe.TakeOrFindFirst(std::to_string(n), kT0 + n * 1000LL));
    }
    int found = 0, beyond = 0;
    for (int n = 0; n < 6000; ++n) {
        const std::int64_t t = kT0 + n * 1000LL + (n % 2 ? 5000 : -5000);
        found += dedupe.TakeOrFindFirst(std::to_string(n), t) ? 1 : 0;
        beyond += dedupe.TakeOrFindFirst(std::to_string(n), t + (n % 2 ? 1 : -1)) ? 1 : 0;
    }
    EXPECT_EQ(found, 6000);
    EXPECT_EQ(beyond, 0);
    EXPECT_LE(dedupe.BytesUsed() / dedupe.Frames(), 32u);
}

class DedupeCommandTest : public testing::Test, protected test::DecodeCommandRunner {
protected:
    // The CSV rows (header dropped) of a run with `args`, which must succeed.
    Rows CsvOf(Args args) {
        args.insert(args.begin(), {"--csv", "-"});
        EXPECT_EQ(RunDecode(args), 0) << err.str();
        Rows rows = test::CsvRows(out.str());
        if (!rows.empty()) rows.erase(rows.begin());
        return rows;
    }

    test::TempDir dir;
};

TEST_F(DedupeCommandTest, DropsCopiesFromASecondFileWhicheverComesFirst) {
    // Station A: 30 frames 20 s apart. Station B heard the same frames 0.8 s later, except
    // that its copies of frames 10 and 11 came exactly 5 s later and 5 s earlier, that of
    // frame 12 5.001 s later (another transmission), and it heard 3 frames of its own.
    const std::vector<std::int64_t> a = Times(kT0, 30, 20000);
    std::vector<std::int64_t> b = a;
    for (std::int64_t& t : b) t += 800;
    b[10] = a[10] + 5000;
    b[11] = a[11] - 5000;
    b[12] = a[12] + 5001;
    const std::string stationA = test::RandomTelemetryLogAt(a, 7);
    const std::string stationB =
        test::RandomTelemetryLogAt(b, 7) + test::RandomTelemetryLog(3, kT0 + 900'000, 1000, 8);

    // The files are read in name order: B's log first in the second round.
    const struct {
        const char* order;
        const std::string& first;
        const std::string& second;
    } rounds[] = {{"A then B", stationA, stationB}, {"B then A", stationB, stationA}};
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.order);
        test::WriteBytes(dir.File("1.kss"), round.first);
        test::WriteBytes(dir.File("2.kss"), round.second);
        const Args files{dir.File("1.kss"), dir.File("2.kss")};
        test::WriteBytes(dir.File("only.kss"), round.first);
        const Rows firstAlone = CsvOf({dir.File("only.kss")});

        for (const bool all : {false, true}) {
            Args args{"--dedupe", "5"};
            if (all) args.push_back("--all");
            args.insert(args.end(), files.begin(), files.end());
            const Rows rows = CsvOf(args);
            EXPECT_NE(err.str().find("kestralix-decode: 29 frames heard again by another station"),
                      std::string::npos)
                << err.str();
            // The first file's records as they are, then only what the second added.
            ASSERT_EQ(rows.size(), 34u) << (all ? "--all" : "");
            EXPECT_EQ(Rows(rows.begin(), rows.begin() + static_cast<long>(firstAlone.size())),
                      firstAlone);
        }
        // Without the option every copy is a record.
        EXPECT_EQ(CsvOf(files).size(), 63u);
    }
}

TEST_F(DedupeCommandTest, TwoStationsImportingTheSameFramesAtOnceAddThemOnce) {
    // Two real processes started together: station A's log, and station B's, which heard the
    // same 20,000 frames 1.2 s later. Whichever takes the database first, the other finds its
    // frames, as each looks them up inside its own write transaction.
    const std::string db = dir.File("network.sqlite");
    const std::vector<std::int64_t> a = Times(kT0, 20000, 1000);
    std::vector<std::int64_t> b = a;
    for (std::int64_t& t : b) t += 1200;
    test::WriteBytes(dir.File("a.kss"), test::RandomTelemetryLogAt(a, 9));
    test::WriteBytes(dir.File("b.kss"), test::RandomTelemetryLogAt(b, 9));
    const auto import = [&](const char* station) {
        return Args{"--all", "--db",
                    db,      "--dedupe",
                    "5",     "--station",
                    station, dir.File(std::string(station) == "A" ? "a.kss" : "b.kss")};
    };
    test::RunningProgram stationA(import("A"));
    test::RunningProgram stationB(import("B"));
    const test::ProgramRun runA = stationA.Wait();
    const test::ProgramRun runB = stationB.Wait();
    EXPECT_EQ(runA.status, 0) << runA.err;
    EXPECT_EQ(runB.status, 0) << runB.err;
    EXPECT_EQ(test::SqliteRows(db, "SELECT count(*) FROM records"), (Rows{{"20000"}}));
    // Every reception is kept, each naming a record.
    EXPECT_EQ(test::SqliteRows(db,
                               "SELECT station, count(*) FROM receptions JOIN records "
                               "ON records.rx_time = record_rx_time AND records.frame = "
                               "receptions.frame GROUP BY station ORDER BY station"),
              (Rows{{"A", "20000"}, {"B", "20000"}}));
    // One of them added every record, the other none: each import is one transaction.
    EXPECT_NE((runA.err + runB.err).find("20000 of 20000 records added"), std::string::npos);
    EXPECT_NE((runA.err + runB.err).find("0 of 0 records added"), std::string::npos)
        << runA.err << runB.err;
}

TEST_F(DedupeCommandTest, ThePassReportIsThatOfTheRecordsKept) {
    // B heard A's 10 frames 1.2 s later each: its copies neither end the pass later nor
    // shorten its largest gap.
    const std::vector<std::int64_t> a = Times(kT0, 10, 10000);
    std::vector<std::int64_t> b = a;
    for (std::int64_t& t : b) t += 1200;
    test::WriteBytes(dir.File("a.kss"), test::RandomTelemetryLogAt(a, 5));
    test::WriteBytes(dir.File("b.kss"), test::RandomTelemetryLogAt(b, 5));
    for (const bool all : {false, true}) {
        Args args{"--passes", "-", "--dedupe", "5", dir.File("a.kss"), dir.File("b.kss")};
        if (all) args.push_back("--all");
        ASSERT_EQ(RunDecode(args), 0) << err.str();
        EXPECT_EQ(
            out.str(),
            "pass;start;end;duration_s;records;max_gap_s;stations\r\n"
            "1;2022-11-09 07:53:16.560 UTC;2022-11-09 07:54:46.560 UTC;90.000;10;10.000;1\r\n")
            << (all ? "--all" : "");
    }
}

TEST_F(DedupeCommandTest, ListsARelayedMessageHeardTwiceOnce) {
    std::string message = test::ZeroFrame(6) + "QX1AB>CQ:hi";
    message.replace(3, 3, kDigipeaterMarker);
    test::WriteBytes(dir.File("a.kss"),
                     TimestampFrame("2022-11-09 07:53:16.560 UTC") + test::KissDataFrame(message));
    test::WriteBytes(dir.File("b.kss"),
                     TimestampFrame("2022-11-09 07:53:17.100 UTC") + test::KissDataFrame(message));
    for (const bool all : {false, true}) {
        Args args{"--messages", "-", "--dedupe", "5", dir.File("a.kss"), dir.File("b.kss")};
        if (all) args.push_back("--all");
        ASSERT_EQ(RunDecode(args), 0) << err.str();
        EXPECT_EQ(out.str(), "2022-11-09 07:53:16.560 UTC  QX1AB>CQ:hi\r\n");
        EXPECT_NE(err.str().find("1 frames heard again by another station"), std::string::npos);
    }
}

TEST_F(DedupeCommandTest, DatabaseListsEveryStationsReceptionsOfOneRecord) {
    const std::string db = dir.File("network.sqlite");
    const std::vector<std::int64_t> a = Times(kT0, 20, 10000);
    std::vector<std::int64_t> b = a;
    for (std::int64_t& t : b) t += 1200;
    test::WriteBytes(dir.File("a.kss"), test::RandomTelemetryLogAt(a, 3));
    // B heard the same frames, and 2 that A did not hear.
    test::WriteBytes(dir.File("b.kss"), test::RandomTelemetryLogAt(b, 3) +
                                            test::RandomTelemetryLog(2, kT0 + 300000, 1000, 4));
    const auto receptions = [&] {
        return test::SqliteRows(db,
                                "SELECT station, count(*) FROM receptions JOIN records "
                                "ON records.rx_time = record_rx_time AND records.frame = "
                                "receptions.frame GROUP BY station ORDER BY station");
    };
    const auto records = [&] { return test::SqliteRows(db, "SELECT count(*) FROM records"); };

    ASSERT_EQ(RunDecode({"--db", db, "--station", "A", "--dedupe", "5", dir.File("a.kss")}), 0)
        << err.str();
    ASSERT_EQ(RunDecode({"--db", db, "--station", "B", "--dedupe", "5", "--passes", "-",
                         dir.File("b.kss")}),
              0)
        << err.str();
    EXPECT_NE(err.str().find("20 frames heard again by another station"), std::string::npos)
        << err.str();
    EXPECT_NE(err.str().find("2 of 2 records added"), std::string::npos) << err.str();
    EXPECT_EQ(records(), (Rows{{"22"}}));
    EXPECT_EQ(receptions(), (Rows{{"A", "20"}, {"B", "22"}}));
    // B's pass holds A's records that B heard, at their archived times, and B's own, from two
    // stations.
    EXPECT_EQ(out.str(),
              "pass;start;end;duration_s;records;max_gap_s;stations\r\n"
              "1;2022-11-09 07:53:16.560 UTC;2022-11-09 07:58:17.560 UTC;301.000;22;110.000;2\r\n");

    // Importing the same files again, with or without --all, adds nothing.
    for (const bool all : {false, true}) {
        Args args{"--db", db, "--station", "B", "--dedupe", "5", dir.File("b.kss")};
        if (all) args.push_back("--all");
        ASSERT_EQ(RunDecode(args), 0) << err.str();
        EXPECT_NE(err.str().find("22 frames heard again by another station"), std::string::npos)
            << err.str();
        ASSERT_EQ(RunDecode({"--db", db, "--station", "A", "--dedupe", "5", dir.File("a.kss")}), 0);
    }
    EXPECT_EQ(records(), (Rows{{"22"}}));
    EXPECT_EQ(receptions(), (Rows{{"A", "20"}, {"B", "22"}}));
}

TEST_F(DedupeCommandTest, ALiveStationFindsWhatAnotherStationArchivedSinceItStarted) {
    // Station A receives live; station B imports its log of the same transmissions into the
    // same database after A has read the database's frames, before A hears them. A's frames,
    // and A's second copy of the first one, are receptions of B's records. (A wide window: the
    // reception times are the clock's, and a busy machine may take seconds between them.)
    const std::string db = dir.File("network.sqlite");
    std::filesystem::create_directory(dir.File("logs"));
    int port = 0;
    const int listener = test::ListenOnLoopback(1, port);
    ASSERT_GE(listener, 0);
    test::RunningProgram stationA({"--live", "127.0.0.1:" + std::to_string(port), "--for", "120",
                                   "--log-dir", dir.File("logs"), "--db", db, "--dedupe", "60",
                                   "--station", "A"});
    // A opens its outputs, and reads the database's frames, before it connects.
    const int client = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(client, 0);

    std::vector<std::string> frames;
    std::string log;
    for (int n = 0; n < 3; ++n) {
        frames.push_back(test::ZeroFrame());
        test::SetFrameBytes(frames.back(), 13, {0, n});
        log += TimestampFrame(ReceptionTimestampText()) + test::KissDataFrame(frames.back());
    }
    test::WriteBytes(dir.File("b.kss"), log);
    ASSERT_EQ(RunDecode({"--db", db, "--station", "B", "--dedupe", "60", dir.File("b.kss")}), 0)
        << err.str();

    const auto receptions = [&] {
        return test::SqliteRows(db,
                                "SELECT station, count(*) FROM receptions JOIN records "
                                "ON records.rx_time = record_rx_time AND records.frame = "
                                "receptions.frame GROUP BY station ORDER BY station");
    };
    const auto send = [&](const std::string& bytes) {
        return ::send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    };
    std::string sent;
    for (const std::string& frame : frames) sent += test::KissDataFrame(frame);
    ASSERT_TRUE(send(sent));
    EXPECT_TRUE(test::WaitFor([&] { return receptions() == Rows{{"A", "3"}, {"B", "3"}}; }))
        << stationA.Err();
    // A reception is one per station and time, to the millisecond: the copy comes later.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(send(test::KissDataFrame(frames[0])));
    EXPECT_TRUE(test::WaitFor([&] { return receptions() == Rows{{"A", "4"}, {"B", "3"}}; }))
        << stationA.Err();
    stationA.Signal(SIGTERM);
    ::close(client);
    ::close(listener);
    const test::ProgramRun runA = stationA.Wait();
    EXPECT_NE(runA.err.find("stopped by SIGTERM"), std::string::npos) << runA.err;
    EXPECT_EQ(test::SqliteRows(db, "SELECT count(*) FROM records"), (Rows{{"3"}}));
    EXPECT_EQ(receptions(), (Rows{{"A", "4"}, {"B", "3"}}));
}

}  // namespace
}  // namespace kx
