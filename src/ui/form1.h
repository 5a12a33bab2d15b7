#pragma once
// The main window: menu bar, the tab panel with the 52-channel grid, the digipeater lists and
// the session log, the timestamp line, the chart frame, the progress bar and the bottom strip.
// The controls are private and named by their role; their object names are the layout's names
// (Text1_0 ... Option1_51, HScroll1, Text4, MnuOpenKISSFile ...), by which the layout, the
// screenshot tools and outside tests find them. Other parts of the program go through the
// narrow methods below. The methods live in files of their own: form1_record_view.cpp,
// form1_channel_selection.cpp, form1_chart_drawing.cpp, form1_open_commands.cpp,
// form1_screenshot.cpp; the controls are built in form1_layout.cpp.

#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "config/app_config.h"
#include "decode/channel_table.h"
#include "decode/session.h"
#include "sources/frame_router.h"
#include "ui/about_box.h"
#include "ui/form1_open_commands.h"
#include "ui/open_archive_dialog.h"
#include "ui/open_satnogs_db_dialog.h"
#include "ui/option_button.h"
#include "ui/screenshot.h"
#include "ui/status_line.h"

class QAction;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollBar;
class QTabWidget;
class QTimer;

namespace kx {

class AlarmPanel;
class DerivedPanel;
class ChannelChart;
class FormEvents;
class GrowWithArea;
class KeyStateFilter;
class LivePanel;
class LoadThread;
struct LoadOutcome;
class MapView;
class MessagesWindow;
class PassList;
class SplitHandle;

class Form1 : public QMainWindow {
    Q_OBJECT

public:
    // Runs the start-up: channel catalogue, settings of `config`.
    Form1(Session& session, const AppConfig& config, QWidget* parent = nullptr);
    ~Form1() override;

    // The inner area's layout size. The window opens at its natural size: this, widened
    // where the font's captions or values need more room, plus the menu bar.
    static constexpr int kInnerWidth = 735;   // 11025 twips
    static constexpr int kInnerHeight = 775;  // 11625 twips
    // How low the chart frame goes when the screen is smaller than the layout; below that the
    // inner area scrolls.
    static constexpr int kChartFrameMinimumHeight = 150;

    // The settings of start-up: the folders in use and the KISS server among them.
    const AppConfig& config() const { return config_; }

    // Picks the files of the open commands; the default shows the file dialog.
    void SetFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }
    // Picks the archive of "Open Archive…"; the default shows its dialog.
    void SetArchiveChooser(ArchiveChooser chooser) { archiveChooser_ = std::move(chooser); }
    // Picks what "Open SatNOGS DB…" fetches; the default shows its dialog.
    void SetSatnogsDbChooser(SatnogsDbChooser chooser) { satnogsDbChooser_ = std::move(chooser); }
    // The converter the screenshot starts, and its "not found" message box.
    const ScreenshotConverter& screenshotConverter() const { return converter_; }
    void SetScreenshotConverter(ScreenshotConverter converter) {
        converter_ = std::move(converter);
    }

    Session& session() { return session_; }
    FrameEvents& events();
    // Every frame a file or the live client delivers goes through it.
    FrameRouter& router() { return router_; }
    LivePanel& livePanel() { return *livePanel_; }      // the "TCP client" and its state display
    AlarmPanel& alarmPanel() { return *alarms_; }       // limits.ini and the "Alarms" tab
    DerivedPanel& derivedPanel() { return *derived_; }  // channels.ini and the "Derived" tab
    // The inner area below the menu bar (inside a scroll area that scrolls only on screens
    // smaller than the window's smallest size).
    QWidget* innerArea() const { return inner_; }
    // The window's size when the screen has room: the inner area's natural size and the menu bar.
    QSize NaturalSize() const;

    // Record n (1 to 10000) into the value boxes and the timestamp lines; 0 shows nothing.
    void ShowRecord(int n);
    // The loaded record under the scroll bar, the one the counter names; 0 when there is none.
    int RecordOnScreen() const;
    // Moves the scroll bar to record n, kept within the bar's range.
    void MoveToRecord(int n);
    // The maximum of the record scroll bar as the counter and the record view use it; it may
    // be 0, while the control keeps its range 1 to at least 1. `Deferred` leaves the control
    // to SyncScrollControl: the decoder raises the maximum after every record, and repainting
    // the bar once per frame would cost more than the decoding.
    enum class ControlUpdate { Now, Deferred };
    void SetScrollMaximum(int maximum, ControlUpdate update = ControlUpdate::Now);
    void SyncScrollControl();

    // What a click on the channel's option button does: caption, highlight, counter, record
    // view and chart (a group with Shift or the right button newly pressed).
    // Whether a selection charts the channel: not when another selection follows at once and
    // replaces the chart before anything is painted.
    enum class Charting { Drawn, Skipped };
    void SelectChannel(int channel, Charting charting = Charting::Drawn);

    // After a live frame was decoded: a new record moves the bar to it when `followNewest`
    // (the bar was on the last record, or nothing was loaded), then the selected channel is
    // selected again; a frame the full store did not take refreshes the counter only.
    void ShowLiveFrame(bool followNewest, bool recordAdded);
    // Whether the scroll bar is on the last loaded record, or nothing is loaded.
    bool ShowsNewestRecord() const;

    // Opens files named on the command line as the matching open command would.
    void OpenStartupFiles(const QStringList& paths);
    // Whether a load runs: the window's session then holds no records, and live frames wait
    // for its end.
    bool LoadRunning() const;

    // The session log tab: the lines the session's log gained since the last call appended
    // at the end (line ends "\n"), or emptied. Lines wait until the tab is shown.
    void ShowNewSessionLog();
    void ClearSessionLogView();

    // Adds a page to the tab panel, after the others; its controls are placed by their
    // creator (in the panel's coordinates, or by a layout of the page).
    QWidget* AddTabPage(const QString& title);
    // The progress bar of a load: shown, its number of steps, the step reached.
    void ShowLoadProgress();
    void SetLoadSteps(int steps);
    void SetLoadStep(int step);

    // Brings the digipeater tab up to date with the session's digipeater lists.
    void ShowDigipeaterLists();
    // Puts `text` (a byte string in the file system's encoding) in the status line, marked
    // as a warning or an error when its wording says so (KindOfStatus).
    void ShowStatus(const std::string& text);
    QString statusText() const;
    void SetStatus(const QString& text);
    void SetStatus(const QString& text, StatusKind kind);

    // The inner area as the screenshot shows it: without "B" and "S". Nothing when the window
    // began to close while it repainted.
    std::optional<QImage> ScreenshotPicture();

    // The About box while it is open.
    Info* aboutBox() const { return aboutBox_; }
    // "Messages": the status line's messages of the session.
    MessagesWindow& messagesWindow() const { return *messages_; }

    // The tab panel's part of the window's extra height, in percent (TAB_PANEL_SHARE).
    int tabPanelShare() const { return tabPanelShare_; }

    // Sizes the window to its natural size or, on a smaller screen, to the screen's available
    // area, and places it inside that area, centred where there is room.
    void PlaceOnScreen();

    // Set once Exit or the window's close began: the live client's reports and the
    // screenshot's converter no longer change the window.
    bool isEnding() const { return ending_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The scroll bar's maximum before anything sets it.
    static constexpr int kInitialScrollMaximum = 32767;
    // Records moved by Page Up / Page Down.
    static constexpr int kRecordPageStep = 10;

    // Channel captions into the option buttons, units into their labels; hides the progress
    // bar.
    void ApplyChannelCatalogue();
    // Empties the value boxes and the timestamp lines.
    void ClearRecordView();
    // Shows the record under the scroll bar, or an empty view when there is none.
    void ShowRecordOnScreen();
    // Counter text, then the record under the scroll bar.
    void OnRecordScrolled();
    void OnBarsBoxClicked();
    // Both end by showing the record under the scroll bar; with no records they show an
    // empty chart and empty boxes.
    void DrawChannelChart(int channel);
    void DrawGroupChart(const std::vector<int>& channels);  // two or three channels
    // Hands the chart one row per record and one series per channel, named by its caption.
    // After a live frame only the new records, when the chart holds the others.
    void HandChartData(const std::vector<int>& channels);
    // Whether the chart's rows are still records 1 to its row count, of these channels.
    bool ChartHoldsRecordsOf(const std::vector<int>& channels) const;
    // "Open KISS File" / "Open SatNOGS CSV" with the files `chooser` picks; the files are
    // read on the load thread.
    void OpenFiles(ReaderKind reader, const FileChooser& chooser);
    // "Open Archive…": the newest records of the archive `chooser` picks, at most as many as
    // the store holds, read on the load thread.
    void OpenArchive(const ArchiveChooser& chooser);
    // "Open SatNOGS DB…": the frames `chooser` asks for, fetched and decoded on the load
    // thread; the newest records when there are more than the store holds.
    void OpenSatnogsDb(const SatnogsDbChooser& chooser);
    // The window's state before a load: nothing of the last load on screen.
    void ClearForLoad();
    // After the load thread gave the records back: the closing steps of a load (once, when it
    // read a file), its outcome in the status line, then the live frames that waited.
    void OnLoadEnded(const LoadOutcome& outcome, ReaderKind reader, std::size_t messagesBefore);
    void FinishLoad();
    // The open commands, and the commands that write the loaded records, while a load runs;
    // Escape cancels it.
    void SetLoadCommandsEnabled(bool enabled);
    // The settings conf.ini could not use head the session log of the first load, so that a
    // file opened at start does not hide them.
    void ListConfigWarningsOnce();
    void BuildMenus();
    void BuildTopStrip(QWidget* inner);
    void BuildTabPanel(QWidget* inner);
    void BuildChannelGrid(QWidget* page);
    void BuildDigipeaterTab(QWidget* page);
    void BuildInfoTab(QWidget* page);
    void BuildTimestampLine(QWidget* inner);
    void BuildChartFrame(QWidget* inner);
    void BuildBottomStrip(QWidget* inner);
    // Widens the grid's columns where a caption, a value or a unit of the font in use would
    // not fit the layout's places; returns how much wider the grid became.
    int FitChannelGridToFont();
    // Widens the timestamp labels leftwards to hold the longest timestamps in their font.
    void FitTimestampLineToFont();
    // Moves the chart's top below the border of its titled frame.
    void FitChartInsideItsFrame();
    // When the window grows, the chart frame takes the extra room and the controls below it
    // move down; when it is lower than the layout, the chart frame gives up height first. The
    // channel grid stays as laid out.
    void StretchChartWithWindow(QWidget* inner);
    // The Digipeater and Info pages' lists and log take the room of a larger tab panel.
    void GrowTabPages(const QSize& pageLayoutSize, QWidget* digipeater, QWidget* info);
    // The tab panel's part of the extra height, in percent; the chart takes the rest.
    void SetTabPanelShare(long percent);
    void ConnectControls();
    // Makes the record store's slots once the window runs (see form1.cpp).
    void PrepareMemoryForLoads();
    void ShowAboutBox();
    void ShowMessages();
    // Ctrl+PgDn / Ctrl+PgUp: the next or the previous tab, round the end.
    void StepTab(int step);
    // "Reload Limits": reads limits.ini again and shows the records' levels anew.
    void ReloadLimits();
    // "Reload Channels": reads channels.ini again, evaluates the records with it and reads the
    // limits again (they may name derived channels).
    void ReloadChannels();
    // Charts derived channel `derived` alone, with its limits, as a channel is charted.
    void ChartDerivedChannel(int derived);
    // "Exit", and the window's close.
    void EndProgram();
    void ApplyConfig(const AppConfig& config);

    // Menu bar.
    QAction* openKissFileAction_ = nullptr;    // MnuOpenKISSFile
    QAction* openSatnogsCsvAction_ = nullptr;  // MnuOpenServerLog
    QAction* openArchiveAction_ = nullptr;     // MnuOpenArchive
    QAction* openSatnogsDbAction_ = nullptr;   // MnuOpenSatnogsDb
    QAction* exitAction_ = nullptr;            // MenuFileExit
    QAction* writeCsvAction_ = nullptr;        // WriteCSVFile
    QAction* writeTlmAction_ = nullptr;        // WriteTLMFile
    QAction* writeMagAction_ = nullptr;        // MnuWriteMagFile
    QAction* nextTabAction_ = nullptr;         // MnuNextTab
    QAction* previousTabAction_ = nullptr;     // MnuPreviousTab
    QAction* messagesAction_ = nullptr;        // MnuMessages
    QAction* infoAction_ = nullptr;            // MnuInfo
    QAction* reloadLimitsAction_ = nullptr;    // MnuReloadLimits
    QAction* reloadChannelsAction_ = nullptr;  // MnuReloadChannels
    QAction* cancelLoadAction_ = nullptr;      // MnuCancelLoad, Escape, while a load runs

    // Top strip.
    QCheckBox* tcpClientBox_ = nullptr;  // Check5, "TCP client"
    QFrame* connectionLamp_ = nullptr;   // Shape10
    QLabel* connectionText_ = nullptr;   // Label2: server or connection state

    // Tab panel.
    QTabWidget* tabPanel_ = nullptr;                             // SSTab1
    std::array<OptionButton*, kChannelCount> channelButtons_{};  // Option1_i
    std::array<QLineEdit*, kChannelCount> valueBoxes_{};         // Text1_i
    std::array<QLabel*, kChannelCount> unitLabels_{};            // Label1_i
    QListWidget* digipeaterMessages_ = nullptr;                  // List2
    QListWidget* uniqueCalls_ = nullptr;                         // List4
    QLabel* uniqueCallCount_ = nullptr;                          // Label8
    QPlainTextEdit* sessionLog_ = nullptr;                       // Text5

    // The divider between the tab panel and the chart, in the gap above the timestamp line.
    SplitHandle* splitHandle_ = nullptr;

    // Timestamp line: the record on screen.
    QLabel* timestampCaption_ = nullptr;  // Label7, never written
    QLabel* onBoardTime_ = nullptr;       // Label3
    QLabel* receptionTime_ = nullptr;     // Label4

    // Chart frame.
    QGroupBox* chartFrame_ = nullptr;  // Frame1, titled with the selected channel
    ChannelChart* chart_ = nullptr;    // MSChart1
    QCheckBox* barsBox_ = nullptr;     // Check1, "B": bars or line

    MapView* mapView_ = nullptr;  // the "Map" tab: the ground track, coloured as charted

    PassList* passList_ = nullptr;  // the "Passes" tab: the passes of the records

    QProgressBar* progressBar_ = nullptr;  // ProgressBar1

    // Bottom strip.
    QPushButton* screenshotButton_ = nullptr;  // Command1, "S"
    QLineEdit* statusLine_ = nullptr;          // Text4
    QAction* statusMark_ = nullptr;            // the warning or error icon in front of it
    QLineEdit* recordCounter_ = nullptr;       // Text2
    QScrollBar* recordScrollBar_ = nullptr;    // HScroll1

    // Timer1: connection-state refresh, 1000 ms, running from start-up.
    QTimer* connectionTimer_ = nullptr;

    QWidget* inner_ = nullptr;  // InnerArea
    QSize innerLayoutSize_;     // the inner area's natural size in the font in use
    GrowWithArea* growth_ = nullptr;
    int tabPanelShare_ = AppConfig::kDefaultTabPanelShare;  // TAB_PANEL_SHARE
    int shareAtDragStart_ = 0;
    bool placeAgainWhenShown_ = false;

    FileChooser chooser_;
    ArchiveChooser archiveChooser_;
    SatnogsDbChooser satnogsDbChooser_;
    ScreenshotConverter converter_;
    Session& session_;
    AppConfig config_;
    std::unique_ptr<FormEvents> port_;
    FrameRouter router_;
    LoadThread* load_ = nullptr;
    KeyStateFilter* keyState_ = nullptr;
    LivePanel* livePanel_ = nullptr;
    AlarmPanel* alarms_ = nullptr;
    DerivedPanel* derived_ = nullptr;
    QPointer<Info> aboutBox_;
    MessagesWindow* messages_ = nullptr;  // every status message of the session
    int scrollMaximum_ = kInitialScrollMaximum;
    int selectedChannel_ = 0;         // the channel charted alone, 0 before the first load
    int recordBeforeChartClick_ = 1;  // where a double click on the chart returns to
    std::string configWarnings_;      // listed by the first load, then empty
    bool ending_ = false;

    // Bytes of the session log in the Info tab's view.
    std::size_t sessionLogShown_ = 0;
    // The chart's series; set while a live frame's record is charted, which adds it to the
    // rows the chart holds.
    std::vector<int> chartedChannels_;
    bool appendLiveRecords_ = false;
};

}  // namespace kx
