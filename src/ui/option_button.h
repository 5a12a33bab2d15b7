#pragma once
// A channel's option button. The buttons of the grid are not exclusive among themselves:
// SelectChannel unmarks the others, and after a load no button is marked at all. A click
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
