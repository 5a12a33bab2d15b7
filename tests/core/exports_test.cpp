// The export names, the CSV export, the magnetometer file, the TLM report and how the
// exports replace their files.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "decode/number_text.h"
#include "export/csv_export.h"
#include "export/export_file.h"
#include "export/mag_export.h"
#include "export/tlm_report.h"
#include "test_support.h"
#include "util/csv_field.h"

namespace kx {
namespace {

using Lines = std::vector<std::string>;

// ExportPath replaces the extension of the last path part with the suffix, or adds the suffix when
// there is none. Dots in folder names are left alone, and a file already ending in the suffix
// keeps its name.
TEST(ExportPath, ReplacesTheExtensionOfTheFileNameOnly) {
    const struct {
        const char* input;
        const char* suffix;
        const char* expected;
    } cases[] = {
        {"/data/2022-11-09_.kss", ".csv", "/data/2022-11-09_.csv"},
        {"/data/2022-11-09_.kss", "_mag.csv", "/data/2022-11-09__mag.csv"},
        {"/data/2022-11-09_.kss", ".tlm", "/data/2022-11-09_.tlm"},
        {"/data/my.data/frames.kss", ".csv", "/data/my.data/frames.csv"},
        {"/data/my.data/frames", ".csv", "/data/my.data/frames.csv"},
        {"frames", ".csv", "frames.csv"},
        {"./x.kss", ".csv", "./x.csv"},
        {"pass.2022.kss", ".tlm", "pass.2022.tlm"},
        {"kestralix.tlm", ".tlm", "kestralix.tlm"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExportPath(c.input, c.suffix), c.expected) << c.input << " " << c.suffix;
    }
}

// A store with records whose magnetometer channels hold (x, y, z).
RecordStore MagStore(std::initializer_list<std::array<double, 3>> fields) {
    // Each record is stamped "t1", "t2" and so on from the count after its append, and channels
    // 31, 32 and 33 hold x, y and z.
    RecordStore store;
    for (const auto& xyz : fields) {
        TelemetryRecord& r = store.Append();
        r.RxTimestamp = "t" + std::to_string(store.RecordCount());
        r.ChannelValues[31] = xyz[0];
        r.ChannelValues[32] = xyz[1];
        r.ChannelValues[33] = xyz[2];
    }
    return store;
}

// Only records added with Append count as loaded. The record reached through At(2) lies past them,
// so it is never written.
TEST(CsvExportText, WritesTheHeaderAndOneLinePerLoadedRecord) {
    RecordStore store;
    TelemetryRecord& r = store.Append();
    r.RxTimestamp = "2023-04-01 08:15:30.125 UTC";
    // Each channel holds its own index, so the line shows the column order.
    for (int i = 0; i < kChannelCount; ++i) r.ChannelValues[static_cast<std::size_t>(i)] = i;
    r.ChannelValues[28] = -0.5;
    r.ChannelValues[31] = 10.000000000002274;
    r.ChannelValues[44] = 0.000001;
    store.At(2).RxTimestamp = "a record of an earlier load";

    const Lines lines = test::LogLines(CsvExportText(store));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(0, 34), "time;Proc Time;Solar X Volt;Solar ");
    EXPECT_EQ(lines[0].substr(lines[0].size() - 35), ";ACS Param Flag;Transponder Status;");
    // The time column and the 52 channel columns each end with ';', which gives 53 separators.
    EXPECT_EQ(std::count(lines[0].begin(), lines[0].end(), ';'), 53);
    // -0.5, a long fraction cut to fifteen digits, and 1E-06 show that the line uses the default
    // number text.
    EXPECT_EQ(lines[1],
              "2023-04-01 08:15:30.125 UTC;0;1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20;"
              "21;22;23;24;25;26;27;-0.5;29;30;10.0000000000023;32;33;34;35;36;37;38;39;40;41;"
              "42;43;1E-06;45;46;47;48;49;50;51;");
}

// Fields containing ';', '"', CR or LF are quoted, with inner quotes doubled. Bytes that are not
// UTF-8 are read as Latin-1 and written as UTF-8, so the single byte 0xE9 becomes two bytes.
TEST(CsvField, QuotesWhatSpreadsheetsWouldSplitAndConvertsWhatIsNotUtf8) {
    const struct {
        std::string field, written;
    } cases[] = {
        {"2023-04-01 08:15:30.125 UTC", "2023-04-01 08:15:30.125 UTC"},
        {"", ""},
        {"caf\xC3\xA9", "caf\xC3\xA9"},  // UTF-8 stays as it is
        {"a;b", "\"a;b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"one\nline", "\"one\nline\""},
        {"caf\xE9", "caf\xC3\xA9"},  // Latin-1, as the track files read it
        {"\xFF;\"", "\"\xC3\xBF;\"\"\""},
    };
    for (const auto& c : cases) {
        std::string text = "x";
        AppendCsvField(text, c.field);
        EXPECT_EQ(text, "x" + c.written) << c.field;
    }
}

// The fields of one CSV line as a spreadsheet reads them (quoted fields, "" for a quote).
std::vector<std::string> QuotedCsvFields(const std::string& line) {
    // Parsing starts with one empty field. Inside quotes a doubled quote adds one quote, any other
    // quote turns quoting on or off, and ';' outside quotes starts a new field.
    std::vector<std::string> fields(1);
    bool inQuotes = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (inQuotes && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            fields.back() += '"';
            ++i;
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (c == ';' && !inQuotes) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

TEST(CsvExportText, EveryLineHasTheHeadersFieldsWhateverTheReceptionText) {
    RecordStore store;
    store.Append().RxTimestamp = "2023-04-01 08:15:30.125 UTC";
    store.Append().RxTimestamp = "not;a \"time\"";
    store.Append().RxTimestamp = "caf\xE9";
    const std::string text = CsvExportText(store);
    std::vector<std::vector<std::string>> rows;
    // The text is cut into rows at each CR LF, which ends every line of the export.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        rows.push_back(QuotedCsvFields(text.substr(at, end - at)));
        at = end + 2;
    }
    ASSERT_EQ(rows.size(), 4u);
    // A quoted reception text must not add fields, so every row has as many fields as the header.
    for (const auto& row : rows) EXPECT_EQ(row.size(), rows[0].size());
    EXPECT_EQ(rows[2][0], "not;a \"time\"");
    EXPECT_EQ(rows[3][0], "caf\xC3\xA9");
    // The plain line is as it always was.
    EXPECT_TRUE(test::LogLines(text)[1].starts_with("2023-04-01 08:15:30.125 UTC;0;"));

    // dir carries the direction from line to line. The magnetometer line must quote the reception
    // text in the same way as the CSV.
    double dir = 0;
    std::string mag;
    AppendMagFileLine(mag, store.At(2), dir, ".");
    EXPECT_TRUE(mag.starts_with("\"not;a \"\"time\"\"\";0;")) << mag;
}

TEST(CsvExportText, IsTheHeaderAloneWithoutRecords) {
    // A record reached only through At is not loaded, so the text is the header alone, still
    // ending in CR LF.
    RecordStore store;
    store.At(1).RxTimestamp = "not loaded";
    const std::string text = CsvExportText(store);
    EXPECT_EQ(test::LogLines(text).size(), 1u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

// The direction is the angle of (x, y) in degrees from 0 up to 360. It is computed with the pi
// constant the code writes out, so 10, 10 gives 44.9999998769603 and not 45.
TEST(MagneticDirection, UsesTheWrittenPiConstant) {
    const struct {
        double x, y;
        const char* text;
    } cases[] = {
        {0, 5, "90"},
        {0, -5, "270"},
        {-3, 0, "180"},
        {3, 0, "0"},
        {3, 4, "53.1301022533457"},
        {10, 10, "44.9999998769603"},  // not 45
        {-10, -10, "224.99999987696"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DefaultNumberText(MagneticDirection(c.x, c.y, 0), "."), c.text)
            << c.x << "," << c.y;
    }
    // With x and y both 0, the third argument is returned unchanged.
    EXPECT_EQ(MagneticDirection(0, 0, 123.5), 123.5);
}

TEST(MagFileText, WritesFieldStrengthAndDirectionPerRecord) {
    const RecordStore store = MagStore({{0, 0, 0}, {3, 4, 0}, {0, 0, 12}, {-3, 0, 4}});
    // f is sqrt(x^2 + y^2 + z^2): 3, 4, 0 gives 5, 0, 0, 12 gives 12, and -3, 0, 4 gives 5.
    EXPECT_EQ(MagFileText(store),
              "timestamp;mag_x;mag_y;mag_z;f;dir\r\n"
              "t1;0;0;0;0;0\r\n"
              "t2;3;4;0;5;53.1301022533457\r\n"
              "t3;0;0;12;12;53.1301022533457\r\n"  // x = y = 0 keeps the direction above
              "t4;-3;0;4;5;180\r\n");
}

// An empty view gives 57 lines: a title, a rule of 55 '=', three empty lines, then 52 lines of
// "Caption: value unit" with the value and unit empty.
TEST(TlmReportText, WritesAnEmptyViewAsCaptionsAndUnits) {
    const Lines lines = test::LogLines(TlmReportText(RecordViewTexts{}));
    ASSERT_EQ(lines.size(), 57u);
    EXPECT_EQ(lines[0].rfind("KESTRALIX Telemetry Decoder   ", 0), 0u);
    EXPECT_EQ(lines[1], std::string(55, '='));
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[5], "Proc Time:  ms");
    EXPECT_EQ(lines[10], "EPS Boot Cause:  ");
    EXPECT_EQ(lines[33], "Gyroscope X:  \xB0/s");
    EXPECT_EQ(lines[56], "Transponder Status:  ");
}

// ViewOfRecord gives the texts the record view shows. Channel 43 is written as a date and channel
// 51 as ON, and a space always follows the value, even when the unit is empty.
TEST(TlmReportText, ShowsTheRecordAsTheRecordViewDoes) {
    TelemetryRecord record;
    record.ObcTimestamp = "2022-11-09 13:20:00";
    record.ChannelValues[0] = 100;
    record.ChannelValues[28] = -1.25;
    record.ChannelValues[43] = 1668023446;
    record.ChannelValues[51] = 1;
    const Lines lines = test::LogLines(TlmReportText(ViewOfRecord(record)));
    EXPECT_EQ(lines[3], "OBC Timestamp: 2022-11-09 13:20:00");
    EXPECT_EQ(lines[5], "Proc Time: 100 ms");
    EXPECT_EQ(lines[33], "Gyroscope X: -1.25 \xB0/s");
    EXPECT_EQ(lines[48], "GPS fix Time: 2022-11-09 19:50:46 ");
    EXPECT_EQ(lines[56], "Transponder Status: ON ");
}

class WriteExportTest : public testing::Test {
protected:
    test::TempDir dir;
    Session session;
};

// Each export goes beside the input file under the name ExportPath gives, and holds exactly the
// text of its matching Text function.
TEST_F(WriteExportTest, WritesBesideTheInputFile) {
    session.CurrentInputPath = dir.File("pass.kss");
    session.Store = MagStore({{3, 4, 0}});
    const ExportOutcome csv = WriteCsvFile(session);
    EXPECT_TRUE(csv.Written());
    EXPECT_EQ(csv.StatusText(), dir.File("pass.csv") + " has been written");
    EXPECT_EQ(test::ReadBytes(dir.File("pass.csv")), CsvExportText(session.Store));

    const ExportOutcome mag = WriteMagFile(session);
    EXPECT_EQ(mag.StatusText(), dir.File("pass_mag.csv") + " has been written");
    EXPECT_EQ(test::ReadBytes(dir.File("pass_mag.csv")), MagFileText(session.Store));

    const ExportOutcome tlm = WriteTlmFile(session, ViewOfRecord(session.Store.At(1)));
    EXPECT_EQ(tlm.path, dir.File("pass.tlm"));
    EXPECT_EQ(dir.Entries(), (Lines{"pass.csv", "pass.tlm", "pass_mag.csv"}));
}

// With no input path, the CSV and magnetometer exports write nothing and report "no input file".
// The current folder is dir, so any stray file would show up there.
TEST_F(WriteExportTest, ReportsAMissingInputFile) {
    const test::ScopedCurrentDir cwd(dir.Path());
    EXPECT_EQ(WriteCsvFile(session).StatusText(), "no input file");
    EXPECT_FALSE(WriteMagFile(session).Written());
    EXPECT_EQ(WriteMagFile(session).StatusText(), "no input file");
    EXPECT_TRUE(dir.Entries().empty());
}

// The TLM report falls back to kestralix.tlm in the current folder and does not set the input
// path, so a later CSV export still has none.
TEST_F(WriteExportTest, TheTlmReportDefaultsToKestralixTlmAndLeavesTheInputPathAlone) {
    const test::ScopedCurrentDir cwd(dir.Path());
    const ExportOutcome tlm = WriteTlmFile(session, RecordViewTexts{});
    EXPECT_EQ(tlm.StatusText(), "kestralix.tlm has been written");
    EXPECT_EQ(session.CurrentInputPath, "");
    EXPECT_EQ(WriteCsvFile(session).StatusText(), "no input file");
    EXPECT_EQ(dir.Entries(), (Lines{"kestralix.tlm"}));
}

// Lowers the file-size limit so that writes fail part-way, as on a full disk.
class FileSizeLimit {
public:
    // Saves the current limit and ignores SIGXFSZ, so that a write past the limit returns an error
    // instead of ending the process. Then it lowers only the soft limit to bytes.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    // Puts back the saved limit and the handler that was in place before.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

// A write cut off at 1024 bytes must be reported as failed. It must also keep the previous
// export's bytes and leave no other file in the folder.
TEST_F(WriteExportTest, AFailedWriteIsReportedAndLeavesTheOldFileIntact) {
    const std::string path = dir.File("pass.csv");
    test::WriteBytes(path, "the previous export\r\n");
    ExportOutcome outcome;
    {
        // The limit lasts only for this block, so the checks below read files normally.
        const FileSizeLimit limit(1024);
        outcome = WriteExport(path, std::string(100000, 'x'));
    }
    EXPECT_FALSE(outcome.Written());
    EXPECT_EQ(outcome.StatusText().rfind("cannot write " + path + ": ", 0), 0u)
        << outcome.StatusText();
    EXPECT_EQ(test::ReadBytes(path), "the previous export\r\n");
    EXPECT_EQ(dir.Entries(), Lines{"pass.csv"});  // no temporary file left behind
}

// A missing folder gives a status that starts with "cannot write" and the full path.
TEST_F(WriteExportTest, ReportsAFolderThatDoesNotExist) {
    const ExportOutcome outcome = WriteExport(dir.File("no/such/folder.csv"), "x");
    EXPECT_FALSE(outcome.Written());
    EXPECT_EQ(outcome.StatusText().rfind("cannot write " + dir.File("no/such/folder.csv"), 0), 0u);
}

}  // namespace
}  // namespace kx
