#pragma once
// What the core tells the main window while it loads and decodes.
//
// A load yields to the event loop once per frame, so every widget change made per frame is
// repainted per frame. The session log lines and the scroll bar's range are therefore
// collected and shown together, at the latest kRefreshMilliseconds later and at the end of
// every file and live frame; the progress bar moves only when it would move on screen.

#include <QString>

#include "decode/window_port.h"

class QTimer;

namespace kx {

class Form1;

class FormPort : public WindowPort {
public:
    static constexpr int kRefreshMilliseconds = 100;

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

private:
    void ScheduleFlush();

    Form1& form_;
    QTimer* refreshTimer_;
    QString pendingLog_;
    int progressStep_ = 1;
    bool busy_ = false;
};

}  // namespace kx
