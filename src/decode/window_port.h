#pragma once
// What the core tells the window while it loads and decodes. The window implements it; the
// headless command and the tests implement what they need. Every call has a no-op default.

#include <string>
#include <string_view>

namespace kx {

class WindowPort {
public:
    virtual ~WindowPort() = default;

    // The session log text gained `text` at its end / was emptied.
    virtual void OnSessionLogAppended(std::string_view /*text*/) {}
    virtual void OnSessionLogCleared() {}

    // Maximum of the record scroll bar.
    virtual void SetScrollMaximum(int /*maximum*/) {}

    // The progress bar; a maximum below 1 is never passed.
    virtual void SetProgressVisible(bool /*visible*/) {}
    virtual void SetProgressMaximum(int /*maximum*/) {}
    virtual void SetProgressValue(int /*value*/) {}

    virtual void SetBusyPointer(bool /*busy*/) {}
    virtual void SetRecordCounterText(const std::string& /*text*/) {}
    virtual void SetStatusText(const std::string& /*text*/) {}

    // Lets pending window events run (once per frame or line of a file being read).
    virtual void YieldToEvents() {}

    // The closing steps of every file read: select channel 1, refresh the view.
    virtual void FinishLoad() {}

    // A digipeater message was added (the lists in the session changed).
    virtual void OnDigipeaterMessageAdded() {}

    // The live client decoded a frame: the window selects SelectedChannel again, which
    // redraws the chart and refreshes the view.
    virtual void OnLiveFrameDecoded() {}
};

}  // namespace kx
