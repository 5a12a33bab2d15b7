// KML 2.2 for globe viewers: a placemark per pass with its line at absolute altitude (a
// multi-geometry of lines where the pass crosses the antimeridian, a point for a single fix).

#include "track/track_text.h"
#include "track/track_writer.h"

namespace kx {

namespace {

class KmlWriter : public TrackWriter {
public:
    void BeginDocument() override {
        text_ +=
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>\n"
            "<name>KESTRALIX ground track</name>\n";
    }

    void EndDocument() override { text_ += "</Document>\n</kml>\n"; }

    void BeginPass(const PassInfo& pass) override {
        shape_ = pass.shape;
        text_ += "<Placemark>\n<name>Pass " + std::to_string(pass.number) + "</name>\n";
        // A pass announced before its end gives only its start.
        text_ += "<description>";
        if (pass.last) {
            text_ += std::to_string(pass.fixes) + " records, received ";
            AppendXmlText(text_, ReceptionTimeText(*pass.first));
            text_ += " to ";
            AppendXmlText(text_, ReceptionTimeText(*pass.last));
        } else {
            text_ += "received from ";
            AppendXmlText(text_, ReceptionTimeText(*pass.first));
        }
        text_ += "</description>\n";
        AppendTimes(pass);
        if (shape_ == PassShape::Lines) text_ += "<MultiGeometry>\n";
        OpenGeometry();
    }

    void AddPoint(const TrackPoint& point) override {
        AppendPlainNumber(text_, point.longitude);
        text_ += ',';
        AppendPlainNumber(text_, point.latitude);
        text_ += ',';
        AppendPlainNumber(text_, AltitudeMetres(point.altitudeKm));
        text_ += '\n';
    }

    void BreakLine() override {
        CloseGeometry();
        OpenGeometry();
    }

    void EndPass(const PassInfo& /*pass*/) override {
        CloseGeometry();
        if (shape_ == PassShape::Lines) text_ += "</MultiGeometry>\n";
        text_ += "</Placemark>\n";
    }

private:
    // The pass's times as KML clients read them: a TimeStamp for one time, a TimeSpan (only its
    // begin for a pass announced before its end). Times that are not times are left out.
    void AppendTimes(const PassInfo& pass) {
        if (!pass.first->receptionMillis) return;
        const std::string begin = ReceptionTimeText(*pass.first);
        const bool endKnown = pass.last && pass.last->receptionMillis;
        const std::string end = endKnown ? ReceptionTimeText(*pass.last) : "";
        if (endKnown && end == begin) {
            text_ += "<TimeStamp><when>" + begin + "</when></TimeStamp>\n";
            return;
        }
        text_ += "<TimeSpan><begin>" + begin + "</begin>";
        if (endKnown) text_ += "<end>" + end + "</end>";
        text_ += "</TimeSpan>\n";
    }

    const char* Element() const { return shape_ == PassShape::Point ? "Point" : "LineString"; }

    void OpenGeometry() {
        text_ += std::string("<") + Element() +
                 ">\n<altitudeMode>absolute</altitudeMode>\n<coordinates>\n";
    }

    void CloseGeometry() { text_ += std::string("</coordinates>\n</") + Element() + ">\n"; }

    PassShape shape_ = PassShape::Line;
};

}  // namespace

std::unique_ptr<TrackWriter> MakeKmlWriter() {
    return std::make_unique<KmlWriter>();
}

}  // namespace kx
