// kestralix-decode --track: the GeoJSON read back holds the CSV export's positions, GPX and KML
// are well-formed XML with a segment or placemark per pass, and --all writes the same bytes.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "decode/channel_table.h"
#include "decode_command_runner.h"
#include "program_run.h"
#include "test_support.h"
#include "track/track_fix.h"

namespace kx {
namespace {

using test::TempDir;

// A position in the units the files use: degrees and metres.
struct Position {
    // The defaulted == compares doubles exactly, which is why CsvPositions rounds altitude to the
    // millimetre before comparing.
    double longitude, latitude, altitudeMetres;
    bool operator==(const Position&) const = default;
};

// Writes the value big-endian in four bytes from firstByte; the cast to uint32 keeps negative
// values as two's complement, e.g. longitude -179500000.
void Put32(std::string& frame, int firstByte, std::int64_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    test::SetFrameBytes(frame, firstByte,
                        {static_cast<int>(bits >> 24), static_cast<int>((bits >> 16) & 0xFF),
                         static_cast<int>((bits >> 8) & 0xFF), static_cast<int>(bits & 0xFF)});
}

// A telemetry frame received at `seconds` (since 1970) at the given position; channel values
// in millionths, as the frame carries them.
std::string PositionFrameInLog(std::int64_t seconds, std::int64_t latitude, std::int64_t longitude,
                               std::int64_t altitude) {
    // Offsets 80, 84, 88 and 92 hold the GPS time, latitude, longitude and altitude; all other
    // bytes stay zero.
    std::string frame = test::ZeroFrame();
    Put32(frame, 80, seconds - 5);  // the GPS fix, a little before the reception
    Put32(frame, 84, latitude);
    Put32(frame, 88, longitude);
    Put32(frame, 92, altitude);
    // The timestamp frame in milliseconds comes before the data frame so that the record gets it
    // as its reception time.
    return test::BinaryTimestampFrame(static_cast<std::uint64_t>(seconds) * 1000) +
           test::KissDataFrame(frame);
}

constexpr std::int64_t kStart = 1667977200;  // 2022-11-09 07:00:00 UTC

// Three passes 20 minutes apart: eastward over +180 (with records without a fix between),
// a single fix, and westward over -180 near the pole.
std::string ThreePassLog() {
    // Pass 1 has four fixes at 0, 60, 120 and 180 s; the records at 30 and 40 s have no fix and
    // are left out. The 1200 s steps to 1380 and 2580 exceed the pass gap, so the single fix at
    // 1380 is pass 2. Pass 3 goes from -170 to 175, 15 degrees westward over -180.
    std::string log;
    log += PositionFrameInLog(kStart, 10000000, 178500000, 500123456);
    log += PositionFrameInLog(kStart + 30, 0, 0, 0);               // no fix
    log += PositionFrameInLog(kStart + 40, 95000000, 1000000, 0);  // latitude out of range
    log += PositionFrameInLog(kStart + 60, 11000000, 179500000, 500234567);
    log += PositionFrameInLog(kStart + 120, 12000000, -179500000, 500345678);
    log += PositionFrameInLog(kStart + 180, 13000000, -178500000, 500456789);
    log += PositionFrameInLog(kStart + 1380, 40000000, 30000000, 499000000);
    log += PositionFrameInLog(kStart + 2580, 85000000, -170000000, 501000000);
    log += PositionFrameInLog(kStart + 2640, 86000000, 175000000, 501500000);
    return log;
}

// The positions of the records that have a fix, from a CSV export.
std::vector<Position> CsvPositions(const std::string& csv) {
    // Skips the header, splits rows on ';' and reads channel c from column c+1; HasFix filters the
    // rows as the track code does.
    std::vector<Position> positions;
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line);  // header
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, ';');) fields.push_back(cell);
        TelemetryRecord record;
        for (int channel : {kGpsLatitudeChannel, kGpsLongitudeChannel, kGpsAltitudeChannel}) {
            record.ChannelValues[static_cast<std::size_t>(channel)] =
                std::stod(fields.at(static_cast<std::size_t>(channel) + 1));
        }
        if (!HasFix(record)) continue;
        // Altitude is multiplied by 1000 into metres and rounded to the millimetre, e.g.
        // 500.123456 gives 500123.456, so it compares exactly with the GeoJSON coordinates.
        positions.push_back({record.ChannelValues[kGpsLongitudeChannel],
                             record.ChannelValues[kGpsLatitudeChannel],
                             std::round(record.ChannelValues[kGpsAltitudeChannel] * 1e6) / 1e3});
    }
    return positions;
}

// GeoJSON order is longitude, latitude, altitude; a wrong length is reported but the read goes on.
Position PositionOf(const QJsonArray& coordinates) {
    EXPECT_EQ(coordinates.size(), 3);
    return {coordinates[0].toDouble(), coordinates[1].toDouble(), coordinates[2].toDouble()};
}

// A GeoJSON file read back: per feature its geometry type and its lines (a point is a line of
// one position).
struct Feature {
    QString type;
    std::vector<std::vector<Position>> lines;
    QJsonObject properties;
};

// Parse errors are reported with EXPECT, so a broken file still returns whatever features could be
// read.
std::vector<Feature> ReadGeoJson(const std::string& text) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_EQ(document.object()["type"].toString(), "FeatureCollection");
    std::vector<Feature> features;
    for (const QJsonValue value : document.object()["features"].toArray()) {
        const QJsonObject geometry = value.toObject()["geometry"].toObject();
        Feature feature{geometry["type"].toString(), {}, value.toObject()["properties"].toObject()};
        const QJsonArray coordinates = geometry["coordinates"].toArray();
        if (feature.type == "Point") {
            feature.lines.push_back({PositionOf(coordinates)});
        } else if (feature.type == "LineString") {
            feature.lines.emplace_back();
            for (const QJsonValue point : coordinates) {
                feature.lines.back().push_back(PositionOf(point.toArray()));
            }
        } else {
            for (const QJsonValue line : coordinates) {
                feature.lines.emplace_back();
                for (const QJsonValue point : line.toArray()) {
                    feature.lines.back().push_back(PositionOf(point.toArray()));
                }
            }
        }
        features.push_back(std::move(feature));
    }
    return features;
}

// The positions of the fixes: all but the points added on the antimeridian, which begin or
// end a line that continues on the other side.
std::vector<Position> FixPositions(const std::vector<Feature>& features) {
    std::vector<Position> positions;
    for (const Feature& feature : features) {
        for (std::size_t l = 0; l < feature.lines.size(); ++l) {
            const auto& line = feature.lines[l];
            for (std::size_t p = 0; p < line.size(); ++p) {
                // The first position of any line after the first and the last position of any line
                // before the last are the added crossing points; e.g. a feature of two lines drops
                // lines[0].back() and lines[1].front().
                const bool added =
                    (p == 0 && l > 0) || (p + 1 == line.size() && l + 1 < feature.lines.size());
                if (!added) positions.push_back(line[p]);
            }
        }
    }
    return positions;
}

// xmllint's answer for `args`.
test::Finished XmlLint(const QStringList& args) {
    // Uses the system environment and a 30 s limit; a run that does not end or crashes comes back
    // with exitCode -1.
    return test::RunProgram(QStringLiteral("xmllint"), args,
                            QProcessEnvironment::systemEnvironment(), 30000);
}

// Returns xmllint's standard output without the trailing newline, so results compare with plain
// strings; a failed run gives its standard output as it is, often empty.
std::string XPath(const std::string& path, const std::string& expression) {
    std::string answer = XmlLint({QStringLiteral("--xpath"), QString::fromStdString(expression),
                                  QString::fromStdString(path)})
                             .out;
    if (answer.ends_with('\n')) answer.pop_back();
    return answer;
}

// DecodeCommandRunner supplies RunDecode and the out and err streams read by the tests; dir gives
// every test its own files.
class TrackFiles : public ::testing::Test, protected test::DecodeCommandRunner {
protected:
    // Writes the CSV export and the three track files of `input`, with or without --all.
    void Decode(const std::string& input, bool all) {
        // The format of each track file comes from its extension; the upper-case .KML is still
        // accepted, as the exit code of 0 shows.
        std::vector<std::string> args = {
            "--csv",   dir.File("out.csv"), "--track", dir.File("out.geojson"),
            "--track", dir.File("out.gpx"), "--track", dir.File("out.KML")};
        if (all) args.insert(args.begin(), "--all");
        args.push_back(input);
        // ASSERT in a helper returns only from Decode, so the calling test goes on and fails on
        // the files it then reads.
        ASSERT_EQ(RunDecode(args), 0) << err.str();
    }

    TempDir dir;
};

// Pass 1 has 4 records with a fix; its reception times run from kStart to kStart + 180 s, i.e.
// 07:00:00 to 07:03:00.
TEST_F(TrackFiles, GeoJsonHoldsTheCsvPositionsOnePassPerFeature) {
    test::WriteBytes(dir.File("passes.kss"), ThreePassLog());
    Decode(dir.File("passes.kss"), false);
    const std::vector<Feature> features = ReadGeoJson(test::ReadBytes(dir.File("out.geojson")));
    ASSERT_EQ(features.size(), 3u);

    EXPECT_EQ(FixPositions(features), CsvPositions(test::ReadBytes(dir.File("out.csv"))));
    EXPECT_EQ(features[0].lines[0][0], (Position{178.5, 10, 500123.456}));

    EXPECT_EQ(features[0].type, "MultiLineString");
    ASSERT_EQ(features[0].lines.size(), 2u);
    // The crossing lies halfway: latitude and altitude (to the millimetre) in between.
    for (const Position& crossing : {features[0].lines[0].back(), features[0].lines[1].front()}) {
        EXPECT_EQ(std::fabs(crossing.longitude), 180);
        EXPECT_EQ(crossing.latitude, 11.5);
        // The altitudes 500234.567 and 500345.678 m on either side of the crossing average to
        // 500290.1225 m; the latitude is the mean of 11 and 12.
        EXPECT_NEAR(crossing.altitudeMetres, 500290.1225, 0.001);
    }
    // Pass 1 goes eastward, so its first line ends at +180.
    EXPECT_EQ(features[0].lines[0].back().longitude, 180);
    EXPECT_EQ(features[0].properties["records"].toInt(), 4);
    EXPECT_EQ(features[0].properties["first_reception"].toString(), "2022-11-09T07:00:00.000Z");
    EXPECT_EQ(features[0].properties["last_reception"].toString(), "2022-11-09T07:03:00.000Z");

    EXPECT_EQ(features[1].type, "Point");
    EXPECT_EQ(features[1].properties["records"].toInt(), 1);

    EXPECT_EQ(features[2].type, "MultiLineString");
    ASSERT_EQ(features[2].lines.size(), 2u);
    // Pass 3 goes westward, so its first line ends at -180 and the next one begins at +180.
    EXPECT_EQ(features[2].lines[0].back().longitude, -180);
    EXPECT_EQ(features[2].lines[1].front().longitude, 180);
}

// The sample log is decoded with --all; it must yield more than 100 fixes so that the comparison
// covers real data.
TEST_F(TrackFiles, GeoJsonOfTheSampleLogEqualsItsCsvPositions) {
    Decode(KX_SAMPLE_LOG, true);
    const std::vector<Position> csv = CsvPositions(test::ReadBytes(dir.File("out.csv")));
    ASSERT_GT(csv.size(), 100u);
    EXPECT_EQ(FixPositions(ReadGeoJson(test::ReadBytes(dir.File("out.geojson")))), csv);
}

// Segments are 2 + 1 + 2 for the three passes and points are 4 + 1 + 2 fixes; the first time is
// kStart - 5 s, the GPS time written in the frame, not the reception time.
TEST_F(TrackFiles, GpxHasASegmentPerPassAndSideOfTheAntimeridian) {
    test::WriteBytes(dir.File("passes.kss"), ThreePassLog());
    Decode(dir.File("passes.kss"), false);
    const std::string gpx = dir.File("out.gpx");
    const test::Finished lint = XmlLint({QStringLiteral("--noout"), QString::fromStdString(gpx)});
    ASSERT_EQ(lint.exitCode, 0) << lint.err;
    EXPECT_EQ(XPath(gpx, "string(/*/@version)"), "1.1");
    EXPECT_EQ(XPath(gpx, "count(//*[local-name()='trk'])"), "1");
    EXPECT_EQ(XPath(gpx, "count(//*[local-name()='trkseg'])"), "5");
    EXPECT_EQ(XPath(gpx, "count(//*[local-name()='trkpt'])"), "7");  // no crossing points
    EXPECT_EQ(XPath(gpx, "string((//*[local-name()='trkpt'])[1]/@lon)"), "178.5");
    EXPECT_EQ(XPath(gpx, "string((//*[local-name()='trkpt'])[1]/*[local-name()='ele'])"),
              "500123.456");
    EXPECT_EQ(XPath(gpx, "string((//*[local-name()='trkpt'])[1]/*[local-name()='time'])"),
              "2022-11-09T06:59:55Z");
}

// Passes 1 and 3 cross the antimeridian, so each becomes a MultiGeometry of two LineStrings; the
// single fix of pass 2 is the only Point.
TEST_F(TrackFiles, KmlHasAPlacemarkPerPassAtAbsoluteAltitude) {
    test::WriteBytes(dir.File("passes.kss"), ThreePassLog());
    Decode(dir.File("passes.kss"), false);
    const std::string kml = dir.File("out.KML");
    const test::Finished lint = XmlLint({QStringLiteral("--noout"), QString::fromStdString(kml)});
    ASSERT_EQ(lint.exitCode, 0) << lint.err;
    EXPECT_EQ(XPath(kml, "count(//*[local-name()='Placemark'])"), "3");
    EXPECT_EQ(XPath(kml, "string((//*[local-name()='description'])[1])"),
              "4 records, received 2022-11-09T07:00:00.000Z to 2022-11-09T07:03:00.000Z");
    EXPECT_EQ(XPath(kml, "count(//*[local-name()='MultiGeometry'])"), "2");
    EXPECT_EQ(XPath(kml, "count(//*[local-name()='LineString'])"), "4");
    EXPECT_EQ(XPath(kml, "count(//*[local-name()='Point'])"), "1");
    EXPECT_EQ(XPath(kml, "count(//*[local-name()='altitudeMode'][.!='absolute'])"), "0");
    // Pass 2's fix: longitude 30, latitude 40, altitude 499000 m.
    EXPECT_EQ(
        XPath(kml, "normalize-space(//*[local-name()='Point']/*[local-name()='coordinates'])"),
        "30,40,499000");
}

// The longitudes of each line of a GPX (its segments) or KML (its coordinates) file.
std::vector<std::vector<double>> XmlLines(const std::string& text, const std::string& open,
                                          const std::string& close, bool gpx) {
    // Scans for each open tag and takes the text up to its close tag; searching again from the
    // close tag keeps the bodies from overlapping.
    std::vector<std::vector<double>> lines;
    for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at)) {
        const std::size_t end = text.find(close, at);
        const std::string body = text.substr(at + open.size(), end - at - open.size());
        lines.emplace_back();
        std::istringstream parts(body);  // KML: "lon,lat,alt" a line
        if (gpx) {
            for (std::size_t lon = body.find("lon=\""); lon != std::string::npos;
                 lon = body.find("lon=\"", lon + 1)) {
                // stod stops at the closing quote, so only the longitude's number is read.
                lines.back().push_back(std::stod(body.substr(lon + 5)));
            }
        } else {
            // Each KML token is "lon,lat,alt", and stod stops at the first comma, so only the
            // longitude is kept.
            for (std::string position; parts >> position;) {
                lines.back().push_back(std::stod(position));
            }
        }
        at = end;
    }
    return lines;
}

// Whether consecutive longitudes of a line lie at most 180 degrees apart.
bool NoLongSteps(const std::vector<double>& line) {
    for (std::size_t i = 1; i < line.size(); ++i) {
        if (std::fabs(line[i] - line[i - 1]) > 180) return false;
    }
    return true;
}

// Each case is one pass of fixes a minute apart, latitude 10, 11, 12 and so on, altitude 500 km;
// the files are checked for lines of one position, for long steps, and for a GPX that holds each
// fix exactly once within [-180, 180).
TEST_F(TrackFiles, FixesOnTheAntimeridianGiveNoShortLinesAndNoLongSteps) {
    // Longitudes in millionths of a degree, a minute apart in one pass.
    const std::vector<std::vector<std::int64_t>> cases = {
        {179000000, 180000000, -179000000},
        {180000000, -179000000},
        {179000000, -180000000},
        {-180000000, 179000000},
        {179000000, 180000000},
        {179000000, -180000000, -179000000},
        {-179000000, 180000000, 179000000, -180000000, -179000000},
        {180000000, -180000000, 179000000},
    };
    for (const auto& longitudes : cases) {
        std::string log;
        for (std::size_t i = 0; i < longitudes.size(); ++i) {
            log += PositionFrameInLog(kStart + 60 * static_cast<std::int64_t>(i),
                                      10000000 + static_cast<std::int64_t>(i) * 1000000,
                                      longitudes[i], 500000000);
        }
        // For example "179000000...-179000000 (3)", shown on failures through SCOPED_TRACE.
        const std::string name = std::to_string(longitudes.front()) + "..." +
                                 std::to_string(longitudes.back()) + " (" +
                                 std::to_string(longitudes.size()) + ")";
        SCOPED_TRACE(name);
        test::WriteBytes(dir.File("m.kss"), log);
        // Every case writes over the same output files, so each check reads only the current case.
        Decode(dir.File("m.kss"), false);

        for (const Feature& feature : ReadGeoJson(test::ReadBytes(dir.File("out.geojson")))) {
            for (const auto& line : feature.lines) {
                if (feature.type != "Point") {
                    EXPECT_GE(line.size(), 2u);
                }
                std::vector<double> lons;
                for (const Position& p : line) lons.push_back(p.longitude);
                EXPECT_TRUE(NoLongSteps(lons));
            }
        }
        // Every pass here has several fixes: every KML geometry is a line.
        const std::string kml = test::ReadBytes(dir.File("out.KML"));
        for (const auto& line : XmlLines(kml, "<coordinates>", "</coordinates>", false)) {
            EXPECT_GE(line.size(), 2u);
            EXPECT_TRUE(NoLongSteps(line));
        }
        int fixes = 0;
        for (const auto& segment :
             XmlLines(test::ReadBytes(dir.File("out.gpx")), "<trkseg>", "</trkseg>", true)) {
            EXPECT_TRUE(NoLongSteps(segment));
            for (double lon : segment) {
                EXPECT_GE(lon, -180);
                EXPECT_LT(lon, 180);
            }
            fixes += static_cast<int>(segment.size());
        }
        // GPX has no crossing points, so the count of its points must equal the number of fixes:
        // none dropped and none doubled.
        EXPECT_EQ(fixes, static_cast<int>(longitudes.size()));
    }
}

TEST_F(TrackFiles, ReceptionTimesAreNullWithoutOneAndKmlCarriesThemAsTimes) {
    test::WriteBytes(dir.File("passes.kss"), ThreePassLog());
    Decode(dir.File("passes.kss"), false);
    const std::string kml = dir.File("out.KML");
    EXPECT_EQ(XPath(kml, "string((//*[local-name()='TimeSpan'])[1]/*[local-name()='begin'])"),
              "2022-11-09T07:00:00.000Z");
    EXPECT_EQ(XPath(kml, "string((//*[local-name()='TimeSpan'])[1]/*[local-name()='end'])"),
              "2022-11-09T07:03:00.000Z");
    // The pass of a single fix has one time.
    EXPECT_EQ(XPath(kml, "string((//*[local-name()='Placemark'])[2]/*[local-name()='TimeStamp'])"),
              "2022-11-09T07:23:00.000Z");

    // Fixes before any timestamp frame: no reception time.
    std::string frame = test::ZeroFrame();
    // No timestamp frame is written before this frame, so its record has a fix at latitude 10,
    // longitude 20 but no reception time.
    Put32(frame, 84, 10000000);
    Put32(frame, 88, 20000000);
    test::WriteBytes(dir.File("untimed.kss"), test::KissDataFrame(frame));
    Decode(dir.File("untimed.kss"), false);
    const std::vector<Feature> features = ReadGeoJson(test::ReadBytes(dir.File("out.geojson")));
    ASSERT_EQ(features.size(), 1u);
    EXPECT_TRUE(features[0].properties["first_reception"].isNull());
    EXPECT_TRUE(features[0].properties["last_reception"].isNull());
    EXPECT_EQ(XPath(dir.File("out.KML"),
                    "count(//*[local-name()='TimeStamp' or "
                    "local-name()='TimeSpan'])"),
              "0");
}

// The second round is the one with --all, as the pointer comparison picks; the three files of both
// rounds must be byte for byte equal.
TEST_F(TrackFiles, AllWritesTheSameBytesAsWithoutAll) {
    test::WriteBytes(dir.File("passes.kss"), ThreePassLog());
    std::vector<std::string> withoutAll, withAll;
    for (std::vector<std::string>* files : {&withoutAll, &withAll}) {
        Decode(dir.File("passes.kss"), files == &withAll);
        for (const char* name : {"out.geojson", "out.gpx", "out.KML"}) {
            files->push_back(test::ReadBytes(dir.File(name)));
        }
    }
    EXPECT_EQ(withAll, withoutAll);
}

// One pass rule for the tracks and --passes: the same function and gap, in reception-time
// order. Two copies of the sample log (the second read after the first, a step back in time)
// give the passes of one copy, in the tracks as in the report, for every gap.
TEST_F(TrackFiles, TracksSplitPassesAsThePassReportDoesForEveryGap) {
    // A byte copy under another name, read after the original, so its reception times step back in
    // time.
    test::WriteBytes(dir.File("copy.kss"), test::ReadBytes(KX_SAMPLE_LOG));
    // Gaps in seconds, from one that splits often up to a day.
    for (const char* gap : {"1", "8", "30", "120", "600", "3600", "86400"}) {
        SCOPED_TRACE(gap);
        std::vector<long> counts;
        for (const std::vector<std::string>& inputs :
             {std::vector<std::string>{KX_SAMPLE_LOG},
              std::vector<std::string>{KX_SAMPLE_LOG, dir.File("copy.kss")}}) {
            std::vector<std::string> args = {"--all",
                                             "--pass-gap",
                                             gap,
                                             "--passes",
                                             dir.File("passes.csv"),
                                             "--track",
                                             dir.File("track.geojson")};
            args.insert(args.end(), inputs.begin(), inputs.end());
            ASSERT_EQ(RunDecode(args), 0) << err.str();
            long passes = 0;
            for (const std::string& line : test::LogLines(test::ReadBytes(dir.File("passes.csv"))))
                passes += !line.empty() && std::isdigit(static_cast<unsigned char>(line[0]));
            const long features =
                static_cast<long>(ReadGeoJson(test::ReadBytes(dir.File("track.geojson"))).size());
            EXPECT_EQ(features, passes) << inputs.size() << " copies";
            counts.push_back(passes);
        }
        EXPECT_EQ(counts[1], counts[0]) << "a second copy adds no pass";
    }
}

// Every record sits at 0,0, which is no fix, so there is no pass; the XML files must still pass
// xmllint.
TEST_F(TrackFiles, WithoutAFixTheFilesAreValidAndEmpty) {
    std::string log;
    for (int i = 0; i < 3; ++i) log += PositionFrameInLog(kStart + i, 0, 0, 0);
    test::WriteBytes(dir.File("nofix.kss"), log);
    Decode(dir.File("nofix.kss"), true);
    EXPECT_TRUE(ReadGeoJson(test::ReadBytes(dir.File("out.geojson"))).empty());
    for (const char* name : {"out.gpx", "out.KML"}) {
        EXPECT_EQ(
            XmlLint({QStringLiteral("--noout"), QString::fromStdString(dir.File(name))}).exitCode,
            0)
            << name;
    }
}

// With "-" there is no extension to take a format from, so --track-format gives it.
TEST_F(TrackFiles, StandardOutputTakesTheFormatFromTrackFormat) {
    test::WriteBytes(dir.File("passes.kss"), ThreePassLog());
    ASSERT_EQ(RunDecode({"--track", "-", "--track-format", "gpx", dir.File("passes.kss")}), 0)
        << err.str();
    EXPECT_TRUE(out.str().starts_with("<?xml")) << out.str().substr(0, 60);
    EXPECT_NE(out.str().find("<gpx version=\"1.1\""), std::string::npos);
}

// The cases: standard output with no format, the unknown extension .json, the unknown format svg,
// and two outputs on standard output. Each must exit with 2 and leave only the input in dir, so
// nothing is written before the refusal.
TEST_F(TrackFiles, RefusesTracksWithoutAKnownFormat) {
    test::WriteBytes(dir.File("passes.kss"), ThreePassLog());
    const std::string input = dir.File("passes.kss");
    const std::vector<std::vector<std::string>> cases = {
        {"--track", "-", input},
        {"--track", dir.File("track.json"), input},
        {"--track", "-", "--track-format", "svg", input},
        {"--track", "-", "--csv", "-", "--track-format", "kml", input},
    };
    for (const auto& args : cases) {
        EXPECT_EQ(RunDecode(args), 2) << args[1];
        EXPECT_TRUE(dir.Entries() == std::vector<std::string>{"passes.kss"}) << args[1];
    }
}

}  // namespace
}  // namespace kx
