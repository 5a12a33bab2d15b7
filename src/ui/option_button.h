#pragma once
// A channel's option button. The buttons of the grid are not exclusive among themselves:
// SelectChannel marks the selected channel's button and unmarks the others. A click
// always marks the clicked button, also when it is marked already, so that clicking the
// selected channel again (with Shift, say) selects it again.

#include <QRadioButton>

namespace kx {

class OptionButton : public QRadioButton {
    Q_OBJECT

public:
    explicit OptionButton(QWidget* parent = nullptr) : QRadioButton(parent) {
        setAutoExclusive(false);
    }

protected:
    void nextCheckState() override { setChecked(true); }
};

}  // namespace kx
