#pragma once
// What the core tells the main window while it loads and decodes.
//
// The readers offer to yield to the event loop once per frame; the window lets events run
// only once kYieldMilliseconds of work have passed since the last time, which keeps it as
// responsive at a fraction of the cost (a turn of the event loop costs as much as decoding
// dozens of frames). Widget changes made per frame would still be repainted at every turn:
// the session log lines and the scroll bar's range are collected and shown together, at the
// latest kRefreshMilliseconds later and at the end of every file and live frame; the progress
// bar moves only when events run.

#include <QElapsedTimer>
#include <QString>
#include <optional>
#include <string>

#include "decode/window_port.h"

class QTimer;

namespace kx {

class Form1;

class FormPort : public WindowPort {
public:
    static constexpr int kRefreshMilliseconds = 100;
    static constexpr int kYieldMilliseconds = 8;

    explicit FormPort(Form1& form);

    void OnSessionLogAppended(std::string_view text) override;
    void OnSessionLogCleared() override;
    void SetScrollMaximum(int maximum) override;
    void SetProgressVisible(bool visible) override;
    void SetProgressMaximum(int maximum) override;
    void SetProgressValue(int value) override;
    void SetBusyPointer(bool busy) override;
    void SetRecordCounterText(const std::string& text) override;
    void SetStatusText(const std::string& text) override;
    void YieldToEvents() override;
    void FinishLoad() override;
    void OnDigipeaterMessageAdded() override;
    void OnLiveFrameDecoded() override;

    // Shows the collected session log lines and the scroll bar's range now.
    void Flush();

    // Called by the live client before it hands a frame to the core: notes whether the view
    // follows the newest record and how many records there were.
    void BeginLiveFrame();

private:
    void ScheduleFlush();
    void ShowPendingProgress();

    Form1& form_;
    QTimer* refreshTimer_;
    QElapsedTimer sinceYield_;
    std::string pendingLog_;
    std::optional<int> pendingProgress_;
    // Set by BeginLiveFrame for the next decoded live frame only.
    bool liveFollowsNewest_ = false;
    std::optional<int> liveRecordsBefore_;
    bool busy_ = false;
};

}  // namespace kx
