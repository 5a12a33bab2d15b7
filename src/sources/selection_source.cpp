/*
 * Turns a list of file paths and a reader kind into a frame source. Prepare makes the paths the
 * session's selection, ExpectedFrames and Names derive an estimate and a label from the same list,
 * and Feed reads through LoadSelection, which is given the router and reader kind but not the
 * list.
 */
#include "sources/selection_source.h"

#include <filesystem>

namespace kx {

Failure SelectionSource::Prepare(Session& session) {
    SetSelection(session, files_, reader_);
    return {};
}

// Sums the sizes of the regular files and divides by 100, rounding down: 250,000 bytes give 2,500
// frames. A path that is not a regular file, or whose size cannot be read, adds nothing.
std::size_t SelectionSource::ExpectedFrames() const {
    constexpr std::uintmax_t kBytesPerFrame = 100;
    std::uintmax_t bytes = 0;
    for (const std::string& file : files_) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec)) continue;
        const std::uintmax_t size = std::filesystem::file_size(file, ec);
        if (!ec) bytes += size;
    }
    return static_cast<std::size_t>(bytes / kBytesPerFrame);
}

std::string SelectionSource::Names() const {
    std::string list;
    for (const std::string& file : files_) list += (list.empty() ? "" : ", ") + file;
    return list;
}

Failure SelectionSource::Feed(FrameRouter& router, SourceRun& /*run*/) {
    // Only a listener that passes the session log on needs its lines in order as they come.
    const bool logPassedOn = router.session().LogUse == SessionLogUse::PassedOn;
    return LoadSelection(router, reader_,
                         logPassedOn ? KissLogPass::CountFirst : KissLogPass::Once);
}

}  // namespace kx
