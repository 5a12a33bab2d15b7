#include "sources/open_files.h"

#include <algorithm>

#include "decode/telemetry_decoder.h"
#include "sources/kiss_log_reader.h"
#include "sources/satnogs_reader.h"
#include "sources/text_order.h"

namespace kx {

void ResetForLoad(Session& session, WindowPort& port) {
    session.Store.RecordCount = 0;
    session.Store.FramesNotStored = 0;
    ClearSessionLog(session, port);
}

void SetSelection(Session& session, std::vector<std::string> paths, ReaderKind chosenWith) {
    std::stable_sort(paths.begin(), paths.end(), LessIgnoringCase);
    session.SelectionList = std::move(paths);
    session.SelectionKind = chosenWith;
}

std::string LoadSelection(Session& session, WindowPort& port, ReaderKind reader) {
    const std::size_t count = session.SelectionList.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Another open command may have refilled the list during a yield.
        if (i >= session.SelectionList.size()) break;
        session.CurrentInputPath = session.SelectionList[i];
        const std::string path = session.CurrentInputPath;
        port.SetStatusText(path);
        std::string error;
        if (reader == ReaderKind::KissLog) {
            port.YieldToEvents();
            error = LoadKissLog(session, port, path);
        } else {
            error = LoadSatnogsCsv(session, port, path);
        }
        if (!error.empty()) {
            port.SetBusyPointer(false);
            return error;
        }
    }
    if (session.Store.FramesNotStored > 0) {
        AppendSessionLog(session, port, StoreFullCountText(session.Store) + "\r\n");
    }
    return {};
}

}  // namespace kx
