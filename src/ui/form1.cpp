#include "ui/form1.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

#include "ui/about_box.h"
#include "ui/channel_chart.h"
#include "ui/export_commands.h"
#include "ui/form_port.h"
#include "ui/key_state.h"
#include "ui/live_panel.h"
#include "ui/option_button.h"
#include "ui/record_keys.h"
#include "ui/window_look.h"

namespace kx {
namespace {

QString Latin1(const std::string& bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

Form1::Form1(Session& session, const AppConfig& config, QWidget* parent)
    : QMainWindow(parent),
      Chooser(DialogFileChooser(this)),
      session_(session),
      config_(config),
      port_(std::make_unique<FormPort>(*this)),
      keyState_(new KeyStateFilter(this)) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("KESTRALIX Telemetry Decoder (QX4ZT)"));
    // Opens at the layout's size, which is also the smallest; larger sizes go to the chart.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    QPalette windowPalette = palette();
    windowPalette.setColor(QPalette::Window, kWindowColour);
    setPalette(windowPalette);
    setFont(SansFont(8.25));

    BuildMenus();
    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("InnerArea"));
    inner->setAutoFillBackground(true);
    inner->setMinimumSize(kInnerWidth, kInnerHeight);
    setCentralWidget(inner);
    BuildTopStrip(inner);
    BuildTabPanel(inner);
    BuildTimestampLine(inner);
    BuildChartFrame(inner);
    BuildBottomStrip(inner);
    StretchChartWithWindow(inner);
    setMinimumSize(kInnerWidth, kInnerHeight + menuBar()->sizeHint().height());
    resize(minimumSize());
    ConnectControls();

    ApplyChannelCatalogue();
    ApplyConfig(config);
    livePanel_ = new LivePanel(*this);
    new RecordKeys(*this);
    Timer1->start();
}

Form1::~Form1() {
    // Converters still running end with the window, while it can still tell that it is going.
    ending_ = true;
    qDeleteAll(findChildren<QProcess*>(Qt::FindDirectChildrenOnly));
}

WindowPort& Form1::port() {
    return *port_;
}

void Form1::ConnectControls() {
    connect(MnuOpenKISSFile, &QAction::triggered, this,
            [this] { OpenFiles(ReaderKind::KissLog, Chooser); });
    connect(MnuOpenServerLog, &QAction::triggered, this,
            [this] { OpenFiles(ReaderKind::SatnogsCsv, Chooser); });
    connect(MenuFileExit, &QAction::triggered, this, &Form1::EndProgram);
    connect(MnuInfo, &QAction::triggered, this, &Form1::ShowAboutBox);
    connect(WriteCSVFile, &QAction::triggered, this, [this] { WriteCsvFileCommand(*this); });
    connect(WriteTLMFile, &QAction::triggered, this, [this] { WriteTlmFileCommand(*this); });
    connect(MnuWriteMagFile, &QAction::triggered, this, [this] { WriteMagFileCommand(*this); });
    connect(Command1, &QPushButton::clicked, this, [this] { SaveScreenshot(*this); });
    for (int i = 0; i < kChannelCount; ++i) {
        connect(Option1[static_cast<std::size_t>(i)], &QRadioButton::clicked, this,
                [this, i] { SelectChannel(i); });
    }
    connect(Check1, &QCheckBox::clicked, this, &Form1::OnCheck1Click);
    connect(HScroll1, &QScrollBar::valueChanged, this, &Form1::OnHScroll1Change);
    connect(MSChart1, &ChannelChart::RecordClicked, HScroll1, &QScrollBar::setValue);
    connect(MSChart1, &ChannelChart::StatusMessage, Text4, &QLineEdit::setText);
}

void Form1::ApplyConfig(const AppConfig& config) {
    session_.ImagePath = config.ImagePath;
    RemoteHost = Latin1(config.TcpServer);
    RemotePort = config.TcpPort;
    TcpReconnect = config.TcpReconnect;
    Label2->setText(Latin1(config.ServerLabelText));
    Command1->setVisible(config.ScreenshotVisible);
    configWarnings_ = IgnoredSettingsText(config);
    Text4->setText(Latin1(configWarnings_));
}

void Form1::ListConfigWarningsOnce() {
    if (configWarnings_.empty()) return;
    AppendSessionLog(session_, port(), configWarnings_ + "\r\n\r\n");
    configWarnings_.clear();
}

void Form1::ApplyChannelCatalogue() {
    for (const ChannelDef& channel : kChannelTable) {
        const auto index = static_cast<std::size_t>(channel.index);
        Option1[index]->setText(QString::fromLatin1(channel.caption));
        // A label without a unit is left as the layout made it: empty.
        if (channel.unit[0] != '\0') Label1[index]->setText(QString::fromLatin1(channel.unit));
    }
    ProgressBar1->hide();
}

void Form1::FinishLoad() {
    port_->Flush();
    port_->SetBusyPointer(false);
    if (!Option1[0]->isChecked()) {
        Option1[0]->setChecked(true);
        SelectChannel(0);  // what the option button's own click does
    }
    SelectChannel(1);
    OnHScroll1Change();
    ProgressBar1->hide();
}

void Form1::ShowDigipeaterLists() {
    const DigipeaterLists& lists = session_.Digipeater;
    // The lists only grow: append the new messages, refill the (sorted) calls when they grew.
    for (auto i = static_cast<std::size_t>(List2->count()); i < lists.Messages.size(); ++i) {
        List2->addItem(Latin1(lists.Messages[i]));
    }
    if (static_cast<std::size_t>(List4->count()) != lists.UniqueCalls.size()) {
        List4->clear();
        for (const std::string& call : lists.UniqueCalls) List4->addItem(Latin1(call));
    }
    Label8->setText(QString::number(List4->count()));
}

void Form1::ShowAboutBox() {
    if (aboutBox_ == nullptr) {
        aboutBox_ = new Info(this);
        aboutBox_->ShowFolders(config_.ConfigFile, livePanel_->logSettings().folder,
                               session_.ImagePath);
    }
    aboutBox_->show();
    aboutBox_->raise();
    aboutBox_->activateWindow();
}

void Form1::SetLampColour(const QColor& colour) {
    QPalette palette = Shape10->palette();
    palette.setColor(QPalette::Window, colour);
    Shape10->setPalette(palette);
}

void Form1::CentreOnScreen() {
    const QRect available = screen()->availableGeometry();
    move(available.center() - QPoint(width() / 2, height() / 2));
}

void Form1::EndProgram() {
    if (ending_) return;
    ending_ = true;
    Timer1->stop();
    if (aboutBox_ != nullptr) aboutBox_->close();
    close();
    QCoreApplication::quit();
}

void Form1::closeEvent(QCloseEvent* event) {
    EndProgram();
    event->accept();
}

}  // namespace kx
