// "Open SatNOGS DB…": a satellite's frames from SatNOGS DB, fetched and decoded on the load
// thread as the command line fetches them, the newest records when there are more than the
// store holds. As on the command line, a refused token loads nothing, and a server that stops
// answering leaves the frames fetched before it loaded, with where the fetch stopped.

#include <QAction>
#include <memory>

#include "archive/satnogs_db_run.h"
#include "sources/frame_dedupe.h"
#include "sources/satnogs_db_newest.h"
#include "ui/form1.h"
#include "ui/form1_events.h"
#include "ui/load_thread.h"

namespace kx {

namespace {

// What the load thread found, for the window once the load has ended.
struct SatnogsDbLoad {
    long records = 0;     // all the frames fetched make this many records
    Failure failure;      // the fetch stopped part-way
    std::string stopped;  // where
};

// Fetches the frames of `query` and routes the newest records' frames; on the load thread.
Failure FetchAndRoute(FrameRouter& router, const SatnogsDbQuery& query,
                      const std::atomic<bool>* cancel, SatnogsDbLoad& load) {
    FrameEvents& events = router.events();
    events.OnLoadBusy(true);
    events.OnLoadProgressShown();
    events.OnLoadSteps(0);  // pages keep coming until the last says it is the last
    const auto status = [&events](const std::string& line) { events.OnStatus(line); };
    const auto progress = [&events](long pages, long frames) {
        events.OnStatus("SatNOGS DB: " + std::to_string(pages) + " pages, " +
                        std::to_string(frames) + " frames; Escape cancels");
    };
    // The window's records come from no database: the whole span asked for is fetched.
    SatnogsDbInput input = FetchSatnogsDbInput(query, "", status, progress, cancel);
    SatnogsDbFetch& fetch = input.fetch;
    if (fetch.stopped) {
        events.ContinueLoad();  // tells the load that it was cancelled: nothing is loaded
        return {};
    }
    if (SatnogsDbFetchUnusable(fetch)) return fetch.failure;
    if (fetch.failure) {
        load.failure = fetch.failure;
        load.stopped = SatnogsDbStoppedText(fetch);
    }
    load.records = KeepNewestSatnogsDbRecords(fetch.frames, RecordStore::kCapacity);
    // The further observers' copies of a frame are found heard again, as the command line
    // finds them.
    FrameDedupe dedupe(0, fetch.frames.size());
    router.UseDedupe(&dedupe);
    RouteSatnogsDbFrames(router, fetch.frames, input.source);
    router.UseDedupe(nullptr);
    return {};
}

}  // namespace

void Form1::OpenSatnogsDb(const SatnogsDbChooser& chooser) {
    if (LoadRunning()) return;
    const std::optional<SatnogsDbQuery> query = chooser();
    if (!query) return;
    ClearForLoad();

    SetLoadCommandsEnabled(false);
    auto found = std::make_shared<SatnogsDbLoad>();
    const auto load = [query = *query, cancel = load_->CancelFlag(), found](FrameRouter& router) {
        return FetchAndRoute(router, query, cancel, *found);
    };
    const std::string shown = "SatNOGS DB, satellite " + std::to_string(query->norad);
    load_->Start(session_, load, [this, shown, found](const LoadOutcome& outcome) {
        // The status says what came: not the files' texts of an empty load.
        const std::size_t noFileMessages = session_.Digipeater.Messages.size();
        OnLoadEnded(outcome, ReaderKind::SatnogsCsv, noFileMessages);
        ShowDigipeaterLists();
        if (outcome.failure || outcome.cancelled) return;
        if (found->failure) {
            ShowStatus(found->failure.Text() + "; " + found->stopped);
        } else {
            ShowStatus(ArchiveLoadedText(shown, session_.Store.RecordCount(), found->records));
        }
    });
    OnRecordScrolled();  // the counter says that it is loading
}

}  // namespace kx
