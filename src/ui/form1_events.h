#pragma once
// How the main window shows what happens while frames are loaded and decoded.
//
// The readers offer to yield to the event loop once per frame; the window lets events run
// only once kYieldMilliseconds of work have passed since the last time, which keeps it as
// responsive at a fraction of the cost (a turn of the event loop costs as much as decoding
// dozens of frames). Widget changes made per frame would still be repainted at every turn:
// the session log lines and the scroll bar's range are collected and shown together, at the
// latest kRefreshMilliseconds later and at the end of every file and live frame; the progress
// bar moves only when events run.

#include <QElapsedTimer>
#include <optional>

#include "decode/frame_events.h"

class QTimer;

namespace kx {

class Form1;

class FormEvents : public FrameEvents {
public:
    static constexpr int kRefreshMilliseconds = 100;
    static constexpr int kYieldMilliseconds = 8;
    // A load's first yield: a load that takes less is painted once, when it is done, instead
    // of also at its start with its values cleared and its progress bar shown. Well below what
    // a user notices.
    static constexpr int kFirstYieldMilliseconds = 16;

    explicit FormEvents(Form1& form);

    void OnSessionLogAppended(std::string_view text) override;
    void OnSessionLogCleared() override;
    void OnRecordDecoded(const ReceivedFrame& frame, int recordCount) override;
    void OnStoreFull() override;
    void OnMessageListed() override;
    void OnLoadBusy(bool busy) override;
    void OnLoadProgressShown() override;
    void OnLoadSteps(int steps) override;
    void OnLoadStep(int step) override;
    void OnStatus(const std::string& text) override;
    void OnYield() override;
    void OnLoadFinished() override;
    void OnLiveFrameDecoded() override;

    // Shows the collected session log lines and the scroll bar's range now.
    void Flush();

    // A load begins: its first yield comes after kFirstYieldMilliseconds of its work.
    void BeginLoad();

    // Called by the live client before it hands a frame to the core: notes whether the view
    // follows the newest record and how many records there were.
    void BeginLiveFrame();

private:
    void ScheduleFlush();
    void ShowPendingProgress();

    Form1& form_;
    QTimer* refreshTimer_;
    QElapsedTimer sinceYield_;
    int yieldAfter_ = kYieldMilliseconds;  // since the last yield, or since the load began
    std::optional<int> pendingProgress_;
    // Set by BeginLiveFrame for the next decoded live frame only.
    bool liveFollowsNewest_ = false;
    std::optional<int> liveRecordsBefore_;
    bool busy_ = false;
};

}  // namespace kx
