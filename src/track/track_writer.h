#pragma once
// The track files for other tools: GeoJSON (RFC 7946), GPX 1.1 and KML, written as the fixes
// come in. One pass is one feature, track segment or placemark.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// A whole track file: the writer of `format` behind a splitter. The fixes are kept until the
// end, since their passes are split in reception-time order (SortForPasses), as --passes
// splits its receptions: the inputs may come in any order of time.
class TrackDocument {
public:
    explicit TrackDocument(TrackFormat format, std::int64_t gapMillis = kDefaultPassGapMillis);

    void Add(TrackFix fix) { fixes_.push_back(std::move(fix)); }

    // Writes the document: `write` is handed the text whenever a piece of it is ready, and
    // the rest at the end, and empties it; once it returns false, writing stops. Returns
    // whether every piece was taken.
    bool Finish(const std::function<bool(std::string& text)>& write);

private:
    std::unique_ptr<TrackWriter> writer_;
    PassSplitter splitter_;
    std::vector<TrackFix> fixes_;
};

}  // namespace kx
