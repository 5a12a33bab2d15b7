#pragma once
// What the core tells the main window while it loads and decodes.

#include "decode/window_port.h"

namespace kx {

class Form1;

class FormPort : public WindowPort {
  public:
    explicit FormPort(Form1& form) : form_(form) {}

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

  private:
    Form1& form_;
    bool busy_ = false;
};

}  // namespace kx
