#pragma once
// The state of the Shift key and the right mouse button as the channel selection asks for it:
// "down now" and "pressed since the last query". An application-wide event filter records
// both from the events the application receives.

#include <QObject>
#include <cstdint>

namespace kx {

class KeyStateFilter : public QObject {
    Q_OBJECT

public:
    enum class Key { Shift, RightButton };

    // Installs itself on the application, which must exist.
    explicit KeyStateFilter(QObject* parent = nullptr);
    ~KeyStateFilter() override;

    // Top bit (0x8000): the key is down now; lowest bit (0x0001): it was pressed since the
    // previous query of this key, which this query clears. Down and newly pressed reads -32767;
    // held but already reported reads -32768.
    std::int16_t Query(Key key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct State {
        bool down = false;
        bool pressedSinceQuery = false;
    };
    void Press(State& state);

    State shift_;
    State rightButton_;
};

}  // namespace kx
