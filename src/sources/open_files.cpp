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
    std::stable_sort(paths.begin(), paths.end(), LessIgnoringCase);
    session.SelectionList = std::move(paths);
    session.SelectionKind = chosenWith;
}

Failure LoadSelection(FrameRouter& router, ReaderKind reader, KissLogPass pass) {
    Session& session = router.session();
    FrameEvents& port = router.events();
    const std::size_t count = session.SelectionList.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Another open command may have refilled the list during a yield.
        if (i >= session.SelectionList.size()) break;
        session.CurrentInputPath = session.SelectionList[i];
        const std::string path = session.CurrentInputPath;
        port.OnStatus(path);
        Failure error;
        if (reader == ReaderKind::KissLog) {
            port.OnYield();
            error = LoadKissLog(router, path, pass);
        } else {
            error = LoadSatnogsCsv(router, path);
        }
        if (error) {
            port.OnLoadBusy(false);
            return error;
        }
    }
    if (session.Store.FramesNotStored() > 0) {
        AppendSessionLog(session, port, StoreFullCountText(session.Store) + "\r\n");
    }
    return {};
}

}  // namespace kx
