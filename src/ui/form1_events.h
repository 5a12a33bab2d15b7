#pragma once
// How the main window shows what happens while frames are decoded and files are loaded.
//
// Live frames are decoded on the window's thread, and each one is shown at once: the session
// log lines and the scroll bar's range are collected and shown together, at the latest
// kRefreshMilliseconds later and at the end of every live frame. A load runs on a thread of
// its own (LoadThread), which passes on the status texts, the busy cursor and the progress.

#include <optional>

#include "decode/frame_events.h"

class QTimer;

namespace kx {

class Form1;

class FormEvents : public FrameEvents {
public:
    static constexpr int kRefreshMilliseconds = 100;

    explicit FormEvents(Form1& form);

    void OnSessionLogAppended(std::string_view text) override;
    void OnSessionLogCleared() override;
    void OnFrameReceived(const ReceivedFrame& frame) override;
    void OnRecordDecoded(const ReceivedFrame& frame, int recordCount) override;
    void OnStoreFull() override;
    void OnMessageListed() override;
    void OnLoadBusy(bool busy) override;
    void OnLoadProgressShown() override;
    void OnLoadSteps(int steps) override;
    void OnLoadStep(int step) override;
    void OnStatus(const std::string& text) override;
    void OnLiveFrameDecoded() override;

    // Shows the collected session log lines and the scroll bar's range now.
    void Flush();

    // Called by the live client before it hands a frame to the core: notes whether the view
    // follows the newest record and how many records there were.
    void BeginLiveFrame();

private:
    void ScheduleFlush();

    Form1& form_;
    QTimer* refreshTimer_;
    // Set by BeginLiveFrame for the next decoded live frame only.
    bool liveFollowsNewest_ = false;
    std::optional<int> liveRecordsBefore_;
    bool busy_ = false;
};

}  // namespace kx
