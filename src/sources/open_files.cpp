/*
 * Loads the chosen files into the session: the store and session log are emptied first, the sorted
 * selection is then read path by path with one reader, and a closing line counts the frames a full
 * store could not keep.
 */
#include "sources/open_files.h"

#include <algorithm>

#include "decode/telemetry_decoder.h"
#include "sources/kiss_log_reader.h"
#include "sources/satnogs_reader.h"
#include "sources/text_order.h"

namespace kx {

void ResetForLoad(Session& session, FrameEvents& port) {
    session.Store.Reset();
    ClearSessionLog(session, port);
}

void SetSelection(Session& session, std::vector<std::string> paths, ReaderKind chosenWith) {
    // A stable sort keeps paths that differ only in case in their given order.
    std::stable_sort(paths.begin(), paths.end(), LessIgnoringCase);
    session.SelectionList = std::move(paths);
    session.SelectionKind = chosenWith;
}

Failure LoadSelection(FrameRouter& router, ReaderKind reader, KissLogPass pass) {
    Session& session = router.session();
    FrameEvents& port = router.events();
    for (const std::string& path : session.SelectionList) {
        // Asked before each file; a stop keeps the records already loaded.
        if (!port.ContinueLoad()) break;
        session.CurrentInputPath = path;
        port.OnStatus(path);
        const Failure error = reader == ReaderKind::KissLog ? LoadKissLog(router, path, pass)
                                                            : LoadSatnogsCsv(router, path);
        if (error) {
            // Only this failure path ends the busy state here.
            port.OnLoadBusy(false);
            return error;
        }
    }
    // Also reached after ContinueLoad stops the loop, but never after a failed file.
    if (session.Store.FramesNotStored() > 0) {
        AppendSessionLog(session, port, StoreFullCountText(session.Store) + "\r\n");
    }
    return {};
}

}  // namespace kx
