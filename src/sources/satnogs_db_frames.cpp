#include "sources/satnogs_db_frames.h"

#include <algorithm>
#include <string_view>

#include "decode/clock.h"
#include "sources/satnogs_reader.h"

namespace kx {

namespace {

bool IsDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string SatnogsDbTimeText(std::string_view iso) {
    // "YYYY-MM-DDThh:mm:ss", then an optional fraction, then "Z" or "+hh:mm" / "-hh:mm".
    constexpr std::size_t kSeconds = 19;
    if (iso.size() < kSeconds + 1 || iso[10] != 'T') return {};
    const auto base = TimeTextUnixMillis(iso.substr(0, kSeconds));
    if (!base) return {};
    std::string_view rest = iso.substr(kSeconds);
    if (rest.starts_with('.')) {
        std::size_t digits = 1;
        while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
        if (digits == 1) return {};
        rest.remove_prefix(digits);  // an export's time has whole seconds: the fraction goes
    }
    std::int64_t offsetMillis = 0;
    if (rest == "Z" || rest == "z") {
    } else if (rest.size() == 6 && (rest[0] == '+' || rest[0] == '-') && rest[3] == ':' &&
               IsDigits(rest.substr(1, 2)) && IsDigits(rest.substr(4, 2))) {
        const int hours = (rest[1] - '0') * 10 + (rest[2] - '0');
        const int minutes = (rest[4] - '0') * 10 + (rest[5] - '0');
        if (hours > 23 || minutes > 59) return {};
        offsetMillis = (hours * 60 + minutes) * 60000LL * (rest[0] == '+' ? 1 : -1);
    } else {
        return {};
    }
    const std::string text = ReceptionTextInForm(*base - offsetMillis, {.millis = false});
    return TimeTextUnixMillis(text) ? text : std::string();
}

SatnogsDbRouted RouteSatnogsDbFrames(FrameRouter& router, std::vector<SatnogsDbFrame>& frames,
                                     const std::string& source) {
    // Newest first, as an export lists them; frames of the same time keep the pages' order.
    // The pages mostly come in that order already, and then nothing is moved.
    const auto newer = [](const SatnogsDbFrame& a, const SatnogsDbFrame& b) {
        return a.time > b.time;
    };
    if (!std::is_sorted(frames.begin(), frames.end(), newer))
        std::stable_sort(frames.begin(), frames.end(), newer);
    SatnogsDbRouted routed;
    // Frames of one time, read from the bottom up as an export is: the first of each frame
    // is its record, a further observer's copy a reception of it, the same observer's again
    // nothing.
    struct Taken {
        std::string_view hex;
        std::string_view observer;
    };
    std::vector<Taken> takenAtTime;
    std::vector<const SatnogsDbFrame*> order;
    order.reserve(frames.size());
    for (std::size_t end = frames.size(); end > 0;) {
        std::size_t begin = end - 1;
        while (begin > 0 && frames[begin - 1].time == frames[end - 1].time) --begin;
        takenAtTime.clear();
        for (std::size_t i = end; i > begin; --i) {
            const SatnogsDbFrame& frame = frames[i - 1];
            bool first = true, again = false;
            for (const Taken& taken : takenAtTime) {
                if (taken.hex != frame.hex) continue;
                first = false;
                again = again || taken.observer == frame.observer;
            }
            if (again) continue;
            takenAtTime.push_back({frame.hex, frame.observer});
            if (first) {
                ++routed.distinct;
            } else {
                ++routed.observerCopies;
            }
            order.push_back(&frame);
        }
        end = begin;
    }
    Session& session = router.session();
    FrameEvents& events = router.events();
    AppendSessionLog(session, events, "SatNOGS DB: " + source + "\r\n");
    AppendSessionLog(session, events,
                     "records from SatNOGS: " + std::to_string(frames.size()) + "\r\n");
    AppendSessionLog(session, events,
                     "after removing duplicates: " + std::to_string(routed.distinct) + "\r\n\r\n");
    if (!order.empty()) events.OnLoadSteps(static_cast<int>(order.size()));
    int step = 0;
    for (const SatnogsDbFrame* frame : order) {
        events.OnLoadStep(++step);
        RouteSatnogsFrame(router, frame->time, frame->hex, frame->observer);
    }
    events.OnLoadFinished();
    return routed;
}

}  // namespace kx
