#pragma once
// The track files for other tools: GeoJSON (RFC 7946), GPX 1.1 and KML, written as the fixes
// come in. One pass is one feature, track segment or placemark.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "track/pass_splitter.h"

namespace kx {

enum class TrackFormat { GeoJson, Gpx, Kml };

// The format a path's extension names (".geojson", ".gpx", ".kml", any case), or nothing.
std::optional<TrackFormat> TrackFormatOfPath(std::string_view path);
// The format named "geojson", "gpx" or "kml", or nothing.
std::optional<TrackFormat> TrackFormatNamed(std::string_view name);

// Receives the passes and lines of a splitter and appends the file's text to Text(), which
// its owner empties as it writes the text out.
class TrackWriter : public TrackListener {
public:
    virtual void BeginDocument() = 0;
    virtual void EndDocument() = 0;
    std::string& Text() { return text_; }

protected:
    std::string text_;
};

std::unique_ptr<TrackWriter> MakeGeoJsonWriter();
std::unique_ptr<TrackWriter> MakeGpxWriter();
std::unique_ptr<TrackWriter> MakeKmlWriter();
std::unique_ptr<TrackWriter> MakeTrackWriter(TrackFormat format);

// A whole track file: the writer of `format` behind a splitter. Add the fixes in record order,
// take the text from Text() when convenient, and Finish at the end.
class TrackDocument {
public:
    explicit TrackDocument(TrackFormat format);

    void Add(TrackFix fix) { splitter_.Add(std::move(fix)); }
    void Finish();
    std::string& Text() { return writer_->Text(); }

private:
    std::unique_ptr<TrackWriter> writer_;
    PassSplitter splitter_;
};

}  // namespace kx
