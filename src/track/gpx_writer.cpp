// GPX 1.1: one track, one segment per pass and per side of an antimeridian crossing (GPX
// draws no line between segments, so no crossing points are added); a point per fix with its
// altitude in metres and the GPS fix time. GPX longitudes run from -180 up to, not including,
// 180, so a fix at +180 is written as -180: the segments are cut by the longitudes as written,
// wherever two fixes lie more than 180 degrees apart.

#include <cmath>
#include <optional>

#include "track/track_text.h"
#include "track/track_writer.h"

namespace kx {

namespace {

class GpxWriter : public TrackWriter {
public:
    void BeginDocument() override {
        text_ +=
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<gpx version=\"1.1\" creator=\"KESTRALIX decoder\" "
            "xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
            "<trk>\n<name>KESTRALIX ground track</name>\n";
    }

    void EndDocument() override { text_ += "</trk>\n</gpx>\n"; }

    void BeginPass(const PassInfo& /*pass*/) override {
        text_ += "<trkseg>\n";
        lastLongitude_.reset();
    }

    void AddPoint(const TrackPoint& point) override {
        if (!point.fix) return;  // crossing points belong to the line formats only
        const double longitude = point.longitude == 180 ? -180 : point.longitude;
        if (lastLongitude_ && std::fabs(longitude - *lastLongitude_) > 180) {
            text_ += "</trkseg>\n<trkseg>\n";
        }
        lastLongitude_ = longitude;
        text_ += "<trkpt lat=\"";
        AppendPlainNumber(text_, point.latitude);
        text_ += "\" lon=\"";
        AppendPlainNumber(text_, longitude);
        text_ += "\"><ele>";
        AppendPlainNumber(text_, AltitudeMetres(point.altitudeKm));
        text_ += "</ele>";
        if (const std::string time = GpsFixTimeText(*point.fix); !time.empty()) {
            text_ += "<time>" + time + "</time>";
        }
        text_ += "</trkpt>\n";
    }

    void BreakLine() override {}  // the segments follow the longitudes written

    void EndPass(const PassInfo& /*pass*/) override { text_ += "</trkseg>\n"; }

private:
    std::optional<double> lastLongitude_;  // of the segment's last point
};

}  // namespace

std::unique_ptr<TrackWriter> MakeGpxWriter() {
    return std::make_unique<GpxWriter>();
}

}  // namespace kx
