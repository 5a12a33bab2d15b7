// GeoJSON (RFC 7946): a FeatureCollection with one feature per pass, its geometry a Point, a
// LineString or, where the pass crosses the antimeridian, a MultiLineString; positions are
// [longitude, latitude, altitude in metres].

#include "track/track_text.h"
#include "track/track_writer.h"

namespace kx {

namespace {

// Appends to text_ in the order BeginDocument, then for each pass BeginPass, AddPoint and
// BreakLine, EndPass, and finally EndDocument. EndPass closes the brackets that BeginPass opened
// for the same shape.
class GeoJsonWriter : public TrackWriter {
public:
    void BeginDocument() override { text_ += "{\"type\":\"FeatureCollection\",\"features\":["; }

    void EndDocument() override { text_ += "\n]}\n"; }

    void BeginPass(const PassInfo& pass) override {
        shape_ = pass.shape;
        firstPoint_ = true;
        // Every feature after the first is preceded by a comma, which relies on passes being
        // numbered from 1.
        text_ += pass.number > 1 ? ",\n" : "\n";
        text_ += "{\"type\":\"Feature\",\"geometry\":{\"type\":";
        switch (shape_) {
            case PassShape::Point: text_ += "\"Point\",\"coordinates\":"; break;
            case PassShape::Line: text_ += "\"LineString\",\"coordinates\":["; break;
            // Opens both the list of lines and the first line. Two lines with one point each give
            // [[[1,2,3]],[[4,5,6]]].
            case PassShape::Lines: text_ += "\"MultiLineString\",\"coordinates\":[["; break;
        }
    }

    // A Point pass gets a single bare position. Any later position is preceded by a comma, and the
    // altitude is written in metres.
    void AddPoint(const TrackPoint& point) override {
        if (!firstPoint_) text_ += ',';
        firstPoint_ = false;
        text_ += '[';
        AppendPlainNumber(text_, point.longitude);
        text_ += ',';
        AppendPlainNumber(text_, point.latitude);
        text_ += ',';
        AppendPlainNumber(text_, AltitudeMetres(point.altitudeKm));
        text_ += ']';
    }

    void BreakLine() override {
        // Closes the current line and opens the next within the MultiLineString, so that its first
        // point takes no comma.
        text_ += "],[";
        firstPoint_ = true;
    }

    // Closes no bracket for a Point, one for a Line and two for Lines.
    void EndPass(const PassInfo& pass) override {
        switch (shape_) {
            case PassShape::Point: break;
            case PassShape::Line: text_ += ']'; break;
            case PassShape::Lines: text_ += "]]"; break;
        }
        text_ += "},\"properties\":{\"pass\":";
        text_ += std::to_string(pass.number);
        text_ += ",\"first_reception\":";
        AppendReceptionTime(*pass.first);
        text_ += ",\"last_reception\":";
        AppendReceptionTime(*pass.last);
        text_ += ",\"records\":";
        text_ += std::to_string(pass.fixes);
        text_ += "}}";
    }

private:
    // A fix received without a time has null, not an empty text.
    void AppendReceptionTime(const TrackFix& fix) {
        const std::string time = ReceptionTimeText(fix);
        if (time.empty()) {
            text_ += "null";
        } else {
            AppendJsonString(text_, time);
        }
    }

    // Kept from BeginPass so that EndPass and the point layout follow the same shape.
    PassShape shape_ = PassShape::Line;
    bool firstPoint_ = true;
};

}  // namespace

std::unique_ptr<TrackWriter> MakeGeoJsonWriter() {
    return std::make_unique<GeoJsonWriter>();
}

}  // namespace kx
