// GPX 1.1: one track, one segment per pass and per side of an antimeridian crossing (GPX
// draws no line between segments, so no crossing points are added); a point per fix with its
// altitude in metres and the GPS fix time.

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

    void BeginPass(const PassInfo& /*pass*/) override { text_ += "<trkseg>\n"; }

    void AddPoint(const TrackPoint& point) override {
        if (!point.fix) return;  // crossing points belong to the line formats only
        // GPX longitudes run from -180 up to, not including, 180: the same meridian.
        const double longitude = point.longitude == 180 ? -180 : point.longitude;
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

    void BreakLine() override { text_ += "</trkseg>\n<trkseg>\n"; }

    void EndPass(const PassInfo& /*pass*/) override { text_ += "</trkseg>\n"; }
};

}  // namespace

std::unique_ptr<TrackWriter> MakeGpxWriter() {
    return std::make_unique<GpxWriter>();
}

}  // namespace kx
