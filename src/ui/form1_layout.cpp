// Builds the controls of the main window. Places and sizes come in twips (15 twips = 1 pixel),
// relative to the inner area, or inside the tab panel and the frames relative to those.

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionTabWidgetFrame>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "ui/alarm_panel.h"
#include "ui/channel_chart.h"
#include "ui/control_names.h"
#include "ui/derived_panel.h"
#include "ui/form1.h"
#include "ui/grow_with_area.h"
#include "ui/map_view.h"
#include "ui/option_button.h"
#include "ui/pass_list.h"
#include "ui/split_handle.h"
#include "ui/window_look.h"

namespace kx {

namespace names = control_names;

namespace {

// The tab panel places its pages below the tab strip; the controls of a page are laid out
// relative to the whole panel, so each page tells where it begins.
class TabPanel : public QTabWidget {
public:
    using QTabWidget::QTabWidget;

    // Where the pages lie in the panel at its size now.
    QRect PageRect() const {
        QStyleOptionTabWidgetFrame option;
        initStyleOption(&option);
        return style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, this);
    }
};

template <typename Widget>
Widget* Place(Widget* widget, const QString& name, const QRect& rect) {
    widget->setObjectName(name);
    widget->setGeometry(rect);
    return widget;
}

void SetColour(QWidget& widget, QPalette::ColorRole role, const QColor& colour) {
    QPalette palette = widget.palette();
    palette.setColor(role, colour);
    widget.setPalette(palette);
}

QLineEdit* StripTextBox(QLineEdit* box, const QColor& textColour) {
    box->setFrame(false);
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    SetColour(*box, QPalette::Base, kWindowColour);
    SetColour(*box, QPalette::Text, textColour);
    return box;
}

// The keyboard in the channel grid. The grid is one stop of the Tab key: the button that had
// the focus last takes Tab, the others only clicks; Up and Down move up and down the column
// (the transponder's line below the last row belongs to every column; Left and Right stay the
// record keys), Space selects. A value box that loses the
// focus shows its value from the start again.
class ChannelGridKeys : public QObject {
public:
    ChannelGridKeys(const std::array<OptionButton*, kChannelCount>& buttons,
                    const std::array<QLineEdit*, kChannelCount>& boxes, QObject* parent)
        : QObject(parent), buttons_(buttons) {
        for (OptionButton* button : buttons_) {
            button->setFocusPolicy(Qt::ClickFocus);
            button->installEventFilter(this);
        }
        buttons_[0]->setFocusPolicy(Qt::StrongFocus);
        for (QLineEdit* box : boxes) {
            box->setFocusPolicy(Qt::ClickFocus);  // selectable for copying, not a Tab stop
            box->installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusOut) {
            if (auto* box = qobject_cast<QLineEdit*>(watched)) box->setCursorPosition(0);
            return false;
        }
        const auto found = std::find(buttons_.begin(), buttons_.end(), watched);
        if (found == buttons_.end()) return false;
        const auto index = static_cast<int>(found - buttons_.begin());
        if (event->type() == QEvent::FocusIn) {
            for (OptionButton* button : buttons_) button->setFocusPolicy(Qt::ClickFocus);
            (*found)->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        const int step = key->key() == Qt::Key_Up     ? -kColumns
                         : key->key() == Qt::Key_Down ? kColumns
                                                      : 0;
        if (step == 0) return false;
        int next = index + step;
        if (index == kTransponderChannel) next = step < 0 ? kTransponderChannel - kColumns : index;
        if (next >= kTransponderChannel) next = kTransponderChannel;
        if (next < 0) next = index;
        buttons_[static_cast<std::size_t>(next)]->setFocus(Qt::OtherFocusReason);
        return true;
    }

private:
    static constexpr int kColumns = 3;
    std::array<OptionButton*, kChannelCount> buttons_;
};

// A menu command named `name`.
QAction* AddCommand(QMenu* menu, const QString& text, const QString& name) {
    QAction* action = menu->addAction(text);
    action->setObjectName(name);
    return action;
}

}  // namespace

void Form1::BuildMenus() {
    QMenu* fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    fileMenu->setObjectName(names::kFileMenu);
    openKissFileAction_ =
        AddCommand(fileMenu, QStringLiteral("&Open KISS File"), names::kOpenKissFile);
    openKissFileAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    openSatnogsCsvAction_ =
        AddCommand(fileMenu, QStringLiteral("Open &SatNOGS CSV"), names::kOpenSatnogsCsv);
    openSatnogsCsvAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    openArchiveAction_ =
        AddCommand(fileMenu, QStringLiteral("Open &Archive\u2026"), names::kOpenArchive);
    openSatnogsDbAction_ =
        AddCommand(fileMenu, QStringLiteral("Open SatNOGS &DB\u2026"), names::kOpenSatnogsDb);
    // Offered while a load runs, as its progress bar is shown.
    cancelLoadAction_ = AddCommand(fileMenu, QStringLiteral("Cancel &Load"), names::kCancelLoad);
    cancelLoadAction_->setShortcut(QKeySequence(Qt::Key_Escape));
    cancelLoadAction_->setEnabled(false);
    reloadLimitsAction_ =
        AddCommand(fileMenu, QStringLiteral("&Reload Limits"), QStringLiteral("MnuReloadLimits"));
    reloadChannelsAction_ =
        AddCommand(fileMenu, QStringLiteral("Reload &Channels"), names::kReloadChannels);
    exitAction_ = AddCommand(fileMenu, QStringLiteral("E&xit"), names::kExit);
    exitAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu* tlmFileMenu = menuBar()->addMenu(QStringLiteral("&TLM File"));
    tlmFileMenu->setObjectName(names::kTlmFileMenu);
    writeCsvAction_ = AddCommand(tlmFileMenu, QStringLiteral("Write &CSV File"), names::kWriteCsv);
    writeTlmAction_ = AddCommand(tlmFileMenu, QStringLiteral("Write &TLM File"), names::kWriteTlm);
    writeMagAction_ = AddCommand(tlmFileMenu, QStringLiteral("Write &Mag File"), names::kWriteMag);

    // The tabs from anywhere in the window, as browsers and editors change theirs.
    QMenu* viewMenu = menuBar()->addMenu(QStringLiteral("&View"));
    viewMenu->setObjectName(names::kViewMenu);
    nextTabAction_ = AddCommand(viewMenu, QStringLiteral("&Next Tab"), names::kNextTab);
    nextTabAction_->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), QKeySequence(Qt::CTRL | Qt::Key_Tab)});
    previousTabAction_ = AddCommand(viewMenu, QStringLiteral("&Previous Tab"), names::kPreviousTab);
    previousTabAction_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_PageUp),
                                      QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)});
    viewMenu->addSeparator();
    messagesAction_ = AddCommand(viewMenu, QStringLiteral("&Messages\u2026"), names::kMessages);

    infoAction_ = menuBar()->addAction(QStringLiteral("&Info"));
    infoAction_->setObjectName(names::kInfo);
    infoAction_->setShortcut(QKeySequence(Qt::Key_F1));
}

void Form1::BuildTopStrip(QWidget* inner) {
    tcpClientBox_ = Place(new QCheckBox(QStringLiteral("TCP client"), inner), names::kTcpClient,
                          Twips(120, 120, 1335, 255));
    connectionLamp_ = Place(new QFrame(inner), names::kConnectionLamp, Twips(1560, 180, 255, 135));
    connectionLamp_->setFrameShape(QFrame::Box);
    connectionLamp_->setAutoFillBackground(true);
    SetColour(*connectionLamp_, QPalette::Window, kLampSilver);
    connectionText_ = Place(new QLabel(inner), names::kConnectionText, Twips(1920, 120, 5175, 255));
    // The connection state reads as the status line's routine texts do (4.5:1 or more).
    SetColour(*connectionText_, QPalette::WindowText, StatusColour(StatusKind::Routine));
    auto* label5 = Place(new QLabel(inner), names::kTopRightLabel, Twips(7200, 120, 3735, 255));
    label5->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label5->setFont(SansFont(8.25, true));
    SetColour(*label5, QPalette::WindowText, QColor(0, 0, 255));
}

void Form1::BuildTabPanel(QWidget* inner) {
    tabPanel_ = Place(new TabPanel(inner), names::kTabPanel, Twips(120, 480, 10815, 5175));
    QWidget* const telemetry = AddTabPage(QStringLiteral("Te&lemetry"));
    QWidget* const digipeater = AddTabPage(QStringLiteral("&Digipeater"));
    QWidget* const info = AddTabPage(QStringLiteral("I&nfo"));
    BuildChannelGrid(telemetry);
    BuildDigipeaterTab(digipeater);
    BuildInfoTab(info);
    // The layout's pages place their controls in the panel's coordinates: each page's origin
    // lies below the tab strip, known once the tabs are there.
    const QRect pages = static_cast<TabPanel*>(tabPanel_)->PageRect();
    const QPoint origin = pages.topLeft();
    for (QWidget* page : {telemetry, digipeater, info}) {
        for (QWidget* child : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            child->move(child->pos() - origin);
        }
    }
    GrowTabPages(pages.size(), digipeater, info);
    mapView_ = new MapView;
    mapView_->setObjectName(QStringLiteral("MapView"));
    tabPanel_->addTab(mapView_, QStringLiteral("&Map"));
    passList_ = new PassList;
    passList_->setObjectName(QStringLiteral("PassList"));
    tabPanel_->addTab(passList_, QStringLiteral("&Passes"));
    // The "Alarms" tab, while limits are in use, comes after all the others: made last, it
    // takes the same place at start as after "Reload Limits".
    // The derived channels first: the limits file may name them.
    derived_ = new DerivedPanel(*tabPanel_, DerivedPanel::ChannelsFileBeside(config_.ConfigFile));
    session_.Derived = derived_->Channels();
    alarms_ = new AlarmPanel(*tabPanel_, AlarmPanel::LimitsFileBeside(config_.ConfigFile),
                             derived_->List());
    tabPanel_->setCurrentIndex(0);
}

QWidget* Form1::AddTabPage(const QString& title) {
    auto* page = new QWidget;
    page->setObjectName(names::kTabPagePrefix + QString::number(tabPanel_->count()));
    tabPanel_->addTab(page, title);
    return page;
}

void Form1::BuildChannelGrid(QWidget* page) {
    for (int i = 0; i < kChannelCount; ++i) {
        const int column = i == kTransponderChannel ? 0 : i % 3;
        const int top = i == kTransponderChannel ? 4680 : 480 + 240 * (i / 3);
        const int left = 3480 * column;
        const auto index = static_cast<std::size_t>(i);
        channelButtons_[index] =
            Place(new OptionButton(page), names::ChannelControl(names::kChannelButtonPrefix, i),
                  Twips(120 + left, top, 1815, 255));
        QLineEdit* box =
            Place(new QLineEdit(page), names::ChannelControl(names::kValueBoxPrefix, i),
                  Twips(2040 + left, top, 735, 285));
        valueBoxes_[index] = box;
        unitLabels_[index] =
            Place(new QLabel(page), names::ChannelControl(names::kUnitLabelPrefix, i),
                  Twips(2880 + left, top, 495, 255));
        // Values are shown, not entered: selectable and copyable, never edited.
        box->setReadOnly(true);
        SetColour(*box, QPalette::Base, QColor(255, 255, 255));
    }
    channelButtons_[0]->setChecked(true);
    valueBoxes_[kTransponderChannel]->setFont(SansFont(8.25, true));
    new ChannelGridKeys(channelButtons_, valueBoxes_, page);
}

void Form1::BuildDigipeaterTab(QWidget* page) {
    auto* frame = Place(new QGroupBox(page), names::kDigipeaterFrame, Twips(120, 480, 10575, 4575));
    digipeaterMessages_ =
        Place(new QListWidget(frame), names::kDigipeaterMessages, Twips(120, 240, 7815, 4215));
    digipeaterMessages_->setFont(MonoFont(8.25));
    Place(new QLabel(QStringLiteral("Unique Calls:"), frame), names::kUniqueCallsCaption,
          Twips(8055, 240, 2400, 255));
    uniqueCalls_ = Place(new QListWidget(frame), names::kUniqueCalls, Twips(8055, 480, 2400, 3735));
    uniqueCalls_->setFont(SansFont(8.25, true));
    uniqueCallCount_ =
        Place(new QLabel(frame), names::kUniqueCallCount, Twips(8055, 4260, 2400, 255));
    uniqueCallCount_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void Form1::BuildInfoTab(QWidget* page) {
    sessionLog_ = Place(new QPlainTextEdit(page), names::kSessionLog, Twips(120, 480, 10575, 4575));
    sessionLog_->setFont(MonoFont(8.25));
    sessionLog_->setReadOnly(true);
    sessionLog_->setUndoRedoEnabled(false);  // a log: nothing to undo, and undo steps cost memory
    sessionLog_->setLineWrapMode(QPlainTextEdit::NoWrap);
    sessionLog_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    sessionLog_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void Form1::BuildTimestampLine(QWidget* inner) {
    splitHandle_ = Place(new SplitHandle(inner), QStringLiteral("TabChartDivider"),
                         Twips(120, 5655, 10815, 105));
    timestampCaption_ =
        Place(new QLabel(inner), names::kTimestampCaption, Twips(120, 5760, 2295, 255));
    timestampCaption_->setFont(SansFont(8.25, true));
    SetColour(*timestampCaption_, QPalette::WindowText, QColor(192, 0, 192));
    onBoardTime_ = Place(new QLabel(inner), names::kOnBoardTime, Twips(2520, 5760, 3975, 255));
    receptionTime_ = Place(new QLabel(inner), names::kReceptionTime, Twips(6600, 5760, 4215, 255));
    for (QLabel* label : {onBoardTime_, receptionTime_}) {
        label->setFont(SansFont(8.25, true));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
}

void Form1::BuildChartFrame(QWidget* inner) {
    chartFrame_ = Place(new QGroupBox(inner), names::kChartFrame, Twips(120, 6000, 10815, 4935));
    chartFrame_->setFont(SansFont(9.75, true));
    chart_ = Place(new ChannelChart(chartFrame_), names::kChart, Twips(120, 240, 10575, 4575));
    chart_->setFont(font());
    chart_->setToolTip(QStringLiteral("graphical value"));
    barsBox_ = Place(new QCheckBox(QStringLiteral("B"), chartFrame_), names::kBarsBox,
                     Twips(10080, 4560, 495, 255));
    barsBox_->setFont(font());
    barsBox_->setChecked(true);
    chart_->SetKeepClearOf(barsBox_);  // the check box stands over the chart's corner
}

void Form1::BuildBottomStrip(QWidget* inner) {
    // In the gap between the chart frame and the bottom strip, so that it hides neither the
    // "S" button nor the scroll bar.
    progressBar_ =
        Place(new QProgressBar(inner), names::kProgressBar, Twips(120, 10965, 10815, 150));
    progressBar_->setTextVisible(false);
    progressBar_->hide();

    screenshotButton_ = Place(new QPushButton(QStringLiteral("S"), inner), names::kScreenshotButton,
                              Twips(120, 11160, 495, 315));
    // The counter takes room from the status line so that "#10000 / 10000 (full)" fits whole.
    statusLine_ = Place(StripTextBox(new StatusLineEdit(inner), StatusColour(StatusKind::Routine)),
                        names::kStatusLine, Twips(720, 11160, 6480, 285));
    statusMark_ = statusLine_->addAction(QIcon(), QLineEdit::LeadingPosition);
    statusMark_->setVisible(false);
    recordCounter_ =
        Place(StripTextBox(new QLineEdit(inner), palette().color(QPalette::WindowText)),
              names::kRecordCounter, Twips(7320, 11160, 2175, 285));
    recordCounter_->setAlignment(Qt::AlignRight);
    recordScrollBar_ = Place(new QScrollBar(Qt::Horizontal, inner), names::kRecordScrollBar,
                             Twips(9600, 11160, 1335, 375));
    recordScrollBar_->setRange(1, kInitialScrollMaximum);
    recordScrollBar_->setValue(1);
    recordScrollBar_->setPageStep(kRecordPageStep);
    recordScrollBar_->setFocusPolicy(Qt::StrongFocus);

    connectionTimer_ = new QTimer(this);
    connectionTimer_->setObjectName(names::kConnectionTimer);
    connectionTimer_->setInterval(1000);
}

}  // namespace kx

namespace kx {

void Form1::StretchChartWithWindow(QWidget* inner) {
    // The tab panel was widened for the font already; it grows by the rest.
    const int panelWidened = innerLayoutSize_.width() - kInnerWidth;
    growth_ = new GrowWithArea(
        inner, QSize(kInnerWidth, kInnerHeight),
        [this, inner, panelWidened](GrowWithArea& grow) {
            // Above the divider: the tab panel takes its share of the extra height; below it
            // the timestamp line and the chart frame move down by that share, and the chart
            // frame takes the rest. Everything spans the width.
            grow.Add(tabPanel_, [panelWidened](QRect place, const Growth& g) {
                return place.adjusted(0, 0, std::max(0, g.dx - panelWidened), g.upper);
            });
            grow.Add(splitHandle_, [](QRect place, const Growth& g) {
                return place.adjusted(0, g.upper, g.dx, g.upper);
            });
            for (QWidget* label : {timestampCaption_, onBoardTime_, receptionTime_}) {
                grow.Add(label, [label, this](QRect place, const Growth& g) {
                    return place.translated(label == timestampCaption_ ? 0 : g.dx, g.upper);
                });
            }
            grow.Add(chartFrame_, [](QRect place, const Growth& g) {
                return place.adjusted(0, g.upper, g.dx, g.dy);
            });
            grow.Add(chart_, [](QRect place, const Growth& g) {
                return place.adjusted(0, 0, g.dx, g.dy - g.upper);
            });
            grow.Add(barsBox_, [](QRect place, const Growth& g) {
                return place.translated(g.dx, g.dy - g.upper);
            });
            // Everything below the chart frame stays below it: full-width bars and the status
            // line widen, the counter and the scroll bar stay at the right edge.
            const QRect frame = chartFrame_->geometry();
            const int statusRight = statusLine_->geometry().right();
            for (QWidget* child : inner->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                const QRect place = child->geometry();
                if (place.top() <= frame.bottom()) continue;
                if (child == statusLine_ ||
                    (place.left() <= frame.left() && place.right() >= frame.right())) {
                    grow.Add(child, StretchAcrossMoveDown);
                } else if (place.left() > statusRight) {
                    grow.Add(child, MoveDownRight);
                } else {
                    grow.Add(child, MoveDown);
                }
            }
        },
        [this] { return tabPanelShare_ / 100.0; });
    connect(splitHandle_, &SplitHandle::DragStarted, this,
            [this] { shareAtDragStart_ = tabPanelShare_; });
    connect(splitHandle_, &SplitHandle::Dragged, this, [this](int pixels) {
        const int extra = growth_->Now().dy;
        if (extra <= 0) return;  // at the layout's height there is no room to share
        const double upper = shareAtDragStart_ / 100.0 * extra + pixels;
        SetTabPanelShare(std::lround(std::clamp(upper / extra, 0.0, 1.0) * 100));
    });
    connect(splitHandle_, &SplitHandle::ResetAsked, this,
            [this] { SetTabPanelShare(AppConfig::kDefaultTabPanelShare); });
}

void Form1::SetTabPanelShare(long percent) {
    tabPanelShare_ = static_cast<int>(std::clamp(percent, 0L, 100L));
    growth_->Apply();
}

void Form1::GrowTabPages(const QSize& pageLayoutSize, QWidget* digipeater, QWidget* info) {
    // The lists and the log take the room of a larger tab panel; the channel grid keeps its
    // places. The map and the tables of the other pages fill theirs by themselves.
    new GrowWithArea(digipeater, pageLayoutSize, [this](GrowWithArea& grow) {
        grow.Add(digipeaterMessages_->parentWidget(), Stretch);
        grow.Add(digipeaterMessages_, Stretch);
        grow.Add(uniqueCalls_,
                 [](QRect place, const Growth& g) { return place.adjusted(g.dx, 0, g.dx, g.dy); });
        for (QWidget* label : digipeaterMessages_->parentWidget()->findChildren<QLabel*>()) {
            grow.Add(label, label == uniqueCallCount_ ? GrowWithArea::Rule(MoveDownRight)
                                                      : GrowWithArea::Rule(MoveRight));
        }
    });
    new GrowWithArea(info, pageLayoutSize,
                     [this](GrowWithArea& grow) { grow.Add(sessionLog_, Stretch); });
}

}  // namespace kx
