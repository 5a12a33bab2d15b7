/*
 * Maps a format name or a file extension to a TrackFormat and builds the matching writer. A
 * TrackDocument sorts its collected fixes into pass order and feeds them one by one through the
 * splitter into the writer. The writer's growing text goes to the caller's callback in pieces.
 */
#include "track/track_writer.h"

#include <algorithm>
#include <cctype>

namespace kx {

namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // Each char is passed through unsigned char before tolower, which is undefined for
               // negative values other than EOF.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

std::optional<TrackFormat> TrackFormatNamed(std::string_view name) {
    if (EqualsIgnoringCase(name, "geojson")) return TrackFormat::GeoJson;
    if (EqualsIgnoringCase(name, "gpx")) return TrackFormat::Gpx;
    if (EqualsIgnoringCase(name, "kml")) return TrackFormat::Kml;
    return std::nullopt;
}

std::optional<TrackFormat> TrackFormatOfPath(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    // Only a dot after the last '/' starts an extension: "runs.old/track" has none, and
    // "out/a.GPX" gives "GPX".
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
        return std::nullopt;
    }
    return TrackFormatNamed(path.substr(dot + 1));
}

std::unique_ptr<TrackWriter> MakeTrackWriter(TrackFormat format) {
    switch (format) {
        case TrackFormat::GeoJson: return MakeGeoJsonWriter();
        case TrackFormat::Gpx: return MakeGpxWriter();
        case TrackFormat::Kml: return MakeKmlWriter();
    }
    // This line is reached only for a value outside the enum's three names.
    return MakeGeoJsonWriter();
}

TrackDocument::TrackDocument(TrackFormat format, std::int64_t gapMillis)
    : writer_(MakeTrackWriter(format)), splitter_(*writer_, gapMillis) {}

bool TrackDocument::Finish(const std::function<bool(std::string& text)>& write) {
    // The text is handed on in pieces of about this size.
    constexpr std::size_t kPieceSize = 64 * 1024;
    SortForPasses(fixes_);
    writer_->BeginDocument();
    for (TrackFix& fix : fixes_) {
        splitter_.Add(std::move(fix));
        // write is expected to empty the text, so the test fires again only after another piece
        // has built up; a refusal returns before fixes_ is cleared.
        if (writer_->Text().size() >= kPieceSize && !write(writer_->Text())) return false;
    }
    fixes_.clear();
    splitter_.Finish();
    writer_->EndDocument();
    return write(writer_->Text());
}

}  // namespace kx
