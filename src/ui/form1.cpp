#include "ui/form1.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QTimer>

#include "ui/about_box.h"
#include "ui/alarm_panel.h"
#include "ui/channel_chart.h"
#include "ui/control_names.h"
#include "ui/derived_panel.h"
#include "ui/export_commands.h"
#include "ui/form1_events.h"
#include "ui/key_state.h"
#include "ui/live_panel.h"
#include "ui/load_thread.h"
#include "ui/map_view.h"
#include "ui/messages_window.h"
#include "ui/network_settings.h"
#include "ui/option_button.h"
#include "ui/pass_list.h"
#include "ui/record_keys.h"
#include "ui/window_look.h"

namespace kx {

namespace names = control_names;

namespace {

QString Latin1(const std::string& bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

Form1::Form1(Session& session, const AppConfig& config, QWidget* parent)
    : QMainWindow(parent),
      chooser_(DialogFileChooser(this)),
      archiveChooser_(DialogArchiveChooser(this)),
      satnogsDbChooser_(DialogSatnogsDbChooser(this, SatnogsDbQueryOf(config))),
      session_(session),
      config_(config),
      port_(std::make_unique<FormEvents>(*this)),
      router_(session, *port_),
      keyState_(new KeyStateFilter(this)) {
    tabPanelShare_ = config.TabPanelShare;
    setObjectName(names::kWindow);
    setWindowTitle(QStringLiteral("KESTRALIX Telemetry Decoder (QX4ZT)"));
    // Opens at its natural size; larger sizes go to the chart, smaller ones (small screens)
    // take height from the chart first and then scroll.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    QPalette windowPalette = palette();
    windowPalette.setColor(QPalette::Window, kWindowColour);
    setPalette(windowPalette);
    setFont(SansFont(8.25));

    messages_ = new MessagesWindow(this);
    BuildMenus();
    inner_ = new QWidget;
    inner_->setObjectName(names::kInnerArea);
    inner_->setAutoFillBackground(true);
    BuildTopStrip(inner_);
    BuildTabPanel(inner_);
    BuildTimestampLine(inner_);
    BuildChartFrame(inner_);
    BuildBottomStrip(inner_);
    ApplyChannelCatalogue();  // the captions the grid is fitted to
    const int gridGrowth = FitChannelGridToFont();
    tabPanel_->resize(tabPanel_->width() + gridGrowth, tabPanel_->height());
    FitTimestampLineToFont();
    FitChartInsideItsFrame();
    innerLayoutSize_ = QSize(kInnerWidth + gridGrowth, kInnerHeight);
    const int chartGivesUp = chartFrame_->height() - kChartFrameMinimumHeight;
    inner_->setMinimumSize(innerLayoutSize_ - QSize(0, chartGivesUp));
    StretchChartWithWindow(inner_);
    auto* scroller = new QScrollArea;
    scroller->setObjectName(QStringLiteral("InnerScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setWidget(inner_);
    setCentralWidget(scroller);
    resize(NaturalSize());
    ConnectControls();

    // What the network settings cannot use is said with what conf.ini's reading ignored.
    for (std::string& problem : NetworkSettingsProblems(config_))
        config_.Ignored.push_back(std::move(problem));
    ApplyConfig(config_);
    livePanel_ =
        new LivePanel(*this, {tcpClientBox_, connectionLamp_, connectionText_, connectionTimer_});
    new RecordKeys(*recordScrollBar_);
    connectionTimer_->start();
    load_ = new LoadThread(*this, *port_);
    progressBar_->setToolTip(QStringLiteral("Escape stops the load (File > Cancel Load)"));
    connect(cancelLoadAction_, &QAction::triggered, load_, &LoadThread::Cancel);
    QTimer::singleShot(0, this, [this] { PrepareMemoryForLoads(); });
}

void Form1::PrepareMemoryForLoads() {
    // Every slot of the store, and room for the session log lines of a full store, are made
    // now, while the window waits for its first command: the first load would otherwise spend
    // half its time having the system map fresh pages (one fault per 4 KiB). Later loads
    // reuse them.
    // A load (from the command line) has the store on its thread, or filled it already.
    if (LoadRunning() || session_.Store.RecordCount() > 0) return;
    // The two times too: "2022-11-09 07:53:16.560 UTC" and most others fit in this room.
    constexpr std::size_t kTimeRoom = 31;
    for (int n = 1; n <= RecordStore::kCapacity; ++n) {
        TelemetryRecord& slot = session_.Store.At(n);
        slot.RxTimestamp.reserve(kTimeRoom);
        slot.ObcTimestamp.reserve(kTimeRoom);
    }
    // The room the KISS reader asks for a full store's lines (256 bytes each), and some more.
    constexpr std::size_t kLogRoom = std::size_t{RecordStore::kCapacity} * 256 + 65536;
    std::string& log = session_.SessionLog;
    const std::size_t size = log.size();
    log.resize(std::max(size, kLogRoom));
    log.resize(size);  // the room stays
}

Form1::~Form1() {
    // Converters still running end with the window, while it can still tell that it is going.
    ending_ = true;
    livePanel_->EndForwarding();  // a few seconds at most for the frames still queued
    delete load_;                 // its thread ends before anything it reports to goes
    qDeleteAll(findChildren<QProcess*>(Qt::FindDirectChildrenOnly));
}

FrameEvents& Form1::events() {
    return *port_;
}

void Form1::ConnectControls() {
    connect(openKissFileAction_, &QAction::triggered, this,
            [this] { OpenFiles(ReaderKind::KissLog, chooser_); });
    connect(openSatnogsCsvAction_, &QAction::triggered, this,
            [this] { OpenFiles(ReaderKind::SatnogsCsv, chooser_); });
    connect(openArchiveAction_, &QAction::triggered, this,
            [this] { OpenArchive(archiveChooser_); });
    connect(openSatnogsDbAction_, &QAction::triggered, this,
            [this] { OpenSatnogsDb(satnogsDbChooser_); });
    connect(exitAction_, &QAction::triggered, this, &Form1::EndProgram);
    connect(infoAction_, &QAction::triggered, this, &Form1::ShowAboutBox);
    connect(messagesAction_, &QAction::triggered, this, &Form1::ShowMessages);
    connect(statusMark_, &QAction::triggered, this, &Form1::ShowMessages);
    connect(nextTabAction_, &QAction::triggered, this, [this] { StepTab(1); });
    connect(previousTabAction_, &QAction::triggered, this, [this] { StepTab(-1); });
    connect(reloadLimitsAction_, &QAction::triggered, this, &Form1::ReloadLimits);
    // The change's channel charted, with the change's record in view (and marked on the chart).
    connect(alarms_, &AlarmPanel::EventChosen, this, [this](int record, int channel) {
        if (channel >= kChannelCount) {
            ChartDerivedChannel(channel - kChannelCount);
        } else if (channel != selectedChannel_) {
            SelectChannel(channel);
        }
        MoveToRecord(record);
    });
    connect(reloadChannelsAction_, &QAction::triggered, this, &Form1::ReloadChannels);
    connect(derived_, &DerivedPanel::ChannelChosen, this, &Form1::ChartDerivedChannel);
    connect(writeCsvAction_, &QAction::triggered, this, [this] { WriteCsvFileCommand(*this); });
    connect(writeTlmAction_, &QAction::triggered, this, [this] { WriteTlmFileCommand(*this); });
    connect(writeMagAction_, &QAction::triggered, this, [this] { WriteMagFileCommand(*this); });
    connect(screenshotButton_, &QPushButton::clicked, this, [this] { SaveScreenshot(*this); });
    for (int i = 0; i < kChannelCount; ++i) {
        connect(channelButtons_[static_cast<std::size_t>(i)], &QRadioButton::clicked, this,
                [this, i] { SelectChannel(i); });
    }
    connect(barsBox_, &QCheckBox::clicked, this, &Form1::OnBarsBoxClicked);
    connect(tabPanel_, &QTabWidget::currentChanged, this, [this] { ShowNewSessionLog(); });
    connect(recordScrollBar_, &QScrollBar::valueChanged, this, &Form1::OnRecordScrolled);
    // The first click of a double click picks a record; the zoom reset that the double click
    // means puts back the record that was on screen before it.
    connect(chart_, &ChannelChart::RecordClicked, this, [this](int record) {
        recordBeforeChartClick_ = recordScrollBar_->value();
        recordScrollBar_->setValue(record);
    });
    connect(chart_, &ChannelChart::ZoomResetByDoubleClick, this,
            [this] { recordScrollBar_->setValue(recordBeforeChartClick_); });
    connect(chart_, &ChannelChart::StatusMessage, this,
            qOverload<const QString&>(&Form1::SetStatus));
    connect(mapView_, &MapView::RecordClicked, recordScrollBar_, &QScrollBar::setValue);
    connect(mapView_, &MapView::StatusMessage, this, qOverload<const QString&>(&Form1::SetStatus));
    passList_->ZoomsIn(*chart_, *mapView_);
}

void Form1::ApplyConfig(const AppConfig& config) {
    connectionText_->setText(Latin1(config.ServerLabelText));
    screenshotButton_->setVisible(config.ScreenshotVisible);
    configWarnings_ = IgnoredSettingsText(config);
    SetStatus(Latin1(configWarnings_), StatusKind::Warning);
}

void Form1::ListConfigWarningsOnce() {
    if (configWarnings_.empty()) return;
    AppendSessionLog(session_, events(), configWarnings_ + "\r\n\r\n");
    configWarnings_.clear();
}

void Form1::ApplyChannelCatalogue() {
    for (const ChannelDef& channel : kChannelTable) {
        const auto index = static_cast<std::size_t>(channel.index);
        channelButtons_[index]->setText(QString::fromLatin1(channel.caption));
        // A label without a unit is left as the layout made it: empty.
        if (channel.unit[0] != '\0') unitLabels_[index]->setText(QString::fromLatin1(channel.unit));
    }
    progressBar_->hide();
}

void Form1::FinishLoad() {
    port_->Flush();
    port_->OnLoadBusy(false);
    alarms_->EvaluateStore(session_.Store);
    passList_->ShowStore(session_.Store);
    if (!channelButtons_[0]->isChecked()) {
        channelButtons_[0]->setChecked(true);
        // What the option button's own click does, but for the chart: channel 1 is charted
        // next, before anything is painted (each chart of 10000 records is a sixth of a load).
        SelectChannel(0, Charting::Skipped);
    }
    SelectChannel(1);
    mapView_->ShowWholeTrack();  // not where the last load's view was
    OnRecordScrolled();
    progressBar_->hide();
}

void Form1::ShowNewSessionLog() {
    // The text view grows only while its tab is on screen: laying out the 10000 lines of a
    // large load would otherwise take longer than decoding it. Until then the lines are only
    // in the session, where the view takes them from.
    if (tabPanel_->currentWidget() != sessionLog_->parentWidget()) return;
    const std::string& log = session_.SessionLog;
    if (sessionLogShown_ > log.size()) sessionLogShown_ = 0;  // emptied without being told
    if (sessionLogShown_ == log.size()) return;
    const QString lines = QString::fromLatin1(log.data() + sessionLogShown_,
                                              static_cast<qsizetype>(log.size() - sessionLogShown_))
                              .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    sessionLogShown_ = log.size();
    // Insert at the end only: rewriting the whole text would cost time that grows with the
    // square of the log.
    QTextCursor end(sessionLog_->document());
    end.movePosition(QTextCursor::End);
    end.insertText(lines);
}

void Form1::ClearSessionLogView() {
    sessionLogShown_ = 0;
    sessionLog_->clear();
}

void Form1::ShowLoadProgress() {
    progressBar_->setVisible(true);
}

void Form1::SetLoadSteps(int steps) {
    progressBar_->setMaximum(steps);
}

void Form1::SetLoadStep(int step) {
    progressBar_->setValue(step);
}

void Form1::ShowStatus(const std::string& text) {
    // Status texts name paths, which are in the file system's encoding. A full store reports
    // every further frame of a file: the same text is not set again.
    const QString shown = QFile::decodeName(QByteArray::fromStdString(text));
    if (statusLine_->text() != shown) SetStatus(shown, KindOfStatus(text));
}

QString Form1::statusText() const {
    return statusLine_->text();
}

void Form1::SetStatus(const QString& text) {
    SetStatus(text, KindOfStatus(text.toStdString()));
}

void Form1::SetStatus(const QString& text, StatusKind kind) {
    ShowOnStatusLine(*statusLine_, *statusMark_, text, kind);
    messages_->Add(text, kind);
}

void Form1::ShowDigipeaterLists() {
    const DigipeaterLists& lists = session_.Digipeater;
    // The lists only grow: append the new messages, refill the (sorted) calls when they grew.
    for (auto i = static_cast<std::size_t>(digipeaterMessages_->count()); i < lists.Messages.size();
         ++i) {
        digipeaterMessages_->addItem(Latin1(lists.Messages[i]));
    }
    if (static_cast<std::size_t>(uniqueCalls_->count()) != lists.UniqueCalls.size()) {
        uniqueCalls_->clear();
        for (const std::string& call : lists.UniqueCalls) uniqueCalls_->addItem(Latin1(call));
    }
    uniqueCallCount_->setText(QString::number(uniqueCalls_->count()));
}

void Form1::ShowAboutBox() {
    if (aboutBox_ == nullptr) {
        aboutBox_ = new Info(this);
        aboutBox_->ShowFolders(config_.ConfigFile, livePanel_->logSettings().folder,
                               config_.ImagePath, alarms_->LimitsPath(), alarms_->LimitsState());
    }
    aboutBox_->show();
    aboutBox_->raise();
    aboutBox_->activateWindow();
}

void Form1::ShowMessages() {
    messages_->show();
    messages_->raise();
    messages_->activateWindow();
}

void Form1::StepTab(int step) {
    const int count = tabPanel_->count();
    tabPanel_->setCurrentIndex((tabPanel_->currentIndex() + step + count) % count);
}

void Form1::ReloadChannels() {
    // The load's thread evaluates its records with the channels in use until it ends.
    if (LoadRunning()) {
        ShowStatus("Reload Channels waits for the load to end");
        return;
    }
    derived_->Reload();
    session_.Derived = derived_->Channels();
    RecordStore& store = session_.Store;
    for (int n = 1; n <= store.RecordCount(); ++n) {
        if (session_.Derived) {
            session_.Derived->Evaluate(store.At(n));
        } else {
            store.At(n).DerivedValues.clear();
        }
    }
    const std::vector<Failure>& faults = derived_->ChannelsFaults();
    const std::string outcome = faults.empty()
                                    ? derived_->ChannelsPath() + ": " + derived_->ChannelsState()
                                    : faults.front().Text();
    ReloadLimits();
    ShowStatus(outcome);
}

void Form1::ReloadLimits() {
    alarms_->Reload(derived_->List());
    alarms_->EvaluateStore(session_.Store);
    SelectChannel(selectedChannel_);  // the chart's limit lines and the boxes' colours
    const std::vector<Failure>& faults = alarms_->LimitsFaults();
    ShowStatus(faults.empty() ? alarms_->LimitsPath() + ": " + alarms_->LimitsState()
                              : faults.front().Text());
    // An open About box shows the state anew.
    if (aboutBox_ != nullptr) {
        aboutBox_->ShowFolders(config_.ConfigFile, livePanel_->logSettings().folder,
                               config_.ImagePath, alarms_->LimitsPath(), alarms_->LimitsState());
    }
}

void Form1::EndProgram() {
    if (ending_) return;
    ending_ = true;
    // The divider's place, when the user moved it, for the next start.
    if (tabPanelShare_ != config_.TabPanelShare) {
        if (const Failure failure = WriteConfigValue(config_.ConfigFile, "TAB_PANEL_SHARE",
                                                     std::to_string(tabPanelShare_))) {
            qWarning("%s", failure.Text().c_str());
        }
    }
    connectionTimer_->stop();
    if (aboutBox_ != nullptr) aboutBox_->close();
    close();
    QCoreApplication::quit();
}

void Form1::closeEvent(QCloseEvent* event) {
    EndProgram();
    event->accept();
}

}  // namespace kx
