/*
 * Builds the fixed-size, modeless About dialog from absolutely placed labels. It holds the title
 * and maker lines, a framed version line, link-styled homepage and e-mail lines, a grey
 * disclaimer, a grey folders list, a drawn satellite picture and a Close button. The constructor
 * fills everything except the folders list. ShowFolders sets that list later, eliding each line to
 * the label's width, which the constructor has already fixed.
 */
#include "ui/about_box.h"

#include <QFile>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>

#include "config/version.h"
#include "ui/window_look.h"

namespace kx {
namespace {

// The label becomes a child of parent, which owns and deletes it; a caller keeps the pointer only
// when it needs the label later.
QLabel* AddLabel(QWidget* parent, const QString& text, const QRect& rect, const QFont& font) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(rect);
    label->setFont(font);
    return label;
}

// The tall picture beside the texts: the satellite over the night side of the earth.
QPixmap SatellitePicture(const QSize& size) {
    QPixmap picture(size);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(8, 12, 40));
    sky.setColorAt(1, QColor(30, 60, 120));
    painter.fillRect(picture.rect(), sky);
    // The fixed seed 7 gives the same 60 stars on every call, all placed in the upper two thirds
    // of the height.
    QRandomGenerator stars(7);
    painter.setPen(QColor(230, 230, 255));
    for (int i = 0; i < 60; ++i) {
        painter.drawPoint(stars.bounded(size.width()), stars.bounded(size.height() * 2 / 3));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 110, 170));
    // A disc of radius 260 is centred 180 px below the bottom edge, so only its top 80 px show, as
    // the curve of the earth.
    painter.drawEllipse(QPoint(size.width() / 2, size.height() + 180), 260, 260);
    const QPoint centre(size.width() / 2, size.height() / 3);
    painter.setBrush(QColor(70, 130, 180));
    // The panels end 16 px either side of the centre and the body spans 11 px either side, which
    // leaves a 5 px gap on each side.
    painter.drawRect(centre.x() - 48, centre.y() - 7, 32, 14);  // solar panels
    painter.drawRect(centre.x() + 16, centre.y() - 7, 32, 14);
    painter.setBrush(QColor(200, 200, 200));
    painter.drawRect(centre.x() - 11, centre.y() - 11, 22, 22);  // body
    painter.setPen(QPen(QColor(220, 220, 220), 1));
    painter.drawLine(centre.x(), centre.y() + 11, centre.x(), centre.y() + 30);  // antenna
    return picture;
}

}  // namespace

Info::Info(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("Info"));
    setWindowTitle(QStringLiteral("Info"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setFixedSize(491, 340);  // 7365 x 5100 twips
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    // The white palette shows only because autoFillBackground makes the dialog paint its Window
    // colour.
    setAutoFillBackground(true);

    AddLabel(this, QStringLiteral("KESTRALIX Telemetry Decoder"), Twips(240, 240, 5415, 420),
             SansFont(13.5, true));
    AddLabel(this, QStringLiteral("Program and design by"), Twips(240, 840, 5175, 255),
             SansFont(8.25));
    AddLabel(this, QStringLiteral("the KESTRALIX ground station team,"),
             Twips(240, 1080, 5175, 255), SansFont(8.25));
    AddLabel(this, QStringLiteral("QX4ZT"), Twips(240, 1320, 5175, 255), SansFont(8.25, true));

    auto* versionBox = new QFrame(this);
    versionBox->setFrameShape(QFrame::Box);
    versionBox->setGeometry(Twips(240, 1680, 5175, 435));
    Label2 =
        AddLabel(versionBox, QString(), QRect(QPoint(0, 0), versionBox->size()), SansFont(8.25));
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignCenter);

    const QString link = QStringLiteral("color: rgb(0, 0, 255); text-decoration: underline;");
    AddLabel(this, QStringLiteral("Homepage:"), Twips(240, 2280, 1095, 255), SansFont(8.25));
    AddLabel(this, QStringLiteral("www.kestralix.example.org"), Twips(1380, 2280, 4035, 255),
             SansFont(8.25))
        ->setStyleSheet(link);
    AddLabel(this, QStringLiteral("e-mail:"), Twips(240, 2580, 1095, 255), SansFont(8.25));
    AddLabel(this, QStringLiteral("qx4zt@example.org"), Twips(1380, 2580, 4035, 255),
             SansFont(8.25))
        ->setStyleSheet(link);

    QFont disclaimerFont = SansFont(8.25);
    disclaimerFont.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                                QStringLiteral("DejaVu Sans Condensed")});
    Label11 = AddLabel(this, QString(), Twips(240, 3000, 5175, 1935), disclaimerFont);
    Label11->setObjectName(QStringLiteral("Label11"));
    Label11->setWordWrap(true);
    Label11->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette grey = Label11->palette();
    grey.setColor(QPalette::WindowText, kGreyText);
    Label11->setPalette(grey);

    // Below the disclaimer's few lines, inside its box.
    LabelFolders = AddLabel(this, QString(), Twips(240, 4080, 5175, 855), SansFont(8.25));
    LabelFolders->setObjectName(QStringLiteral("LabelFolders"));
    LabelFolders->setTextFormat(Qt::PlainText);  // a path is never markup
    LabelFolders->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    LabelFolders->setPalette(grey);

    auto* picture = new QLabel(this);
    picture->setGeometry(Twips(5535, 240, 1710, 4500));
    // The pixmap is made at the label's size, which is known only after setGeometry above.
    picture->setPixmap(SatellitePicture(picture->size()));

    // Below the picture, clear of the texts on the left.
    Close = new QPushButton(QStringLiteral("Close"), this);
    Close->setObjectName(QStringLiteral("Close"));
    Close->setGeometry(Twips(6030, 4770, 1215, 300));
    Close->setFont(SansFont(8.25));
    Close->setDefault(true);
    connect(Close, &QPushButton::clicked, this, &QDialog::close);

    // The two texts set whenever the box is loaded.
    Label2->setText(QString::fromLatin1(kProgramVersionText));
    Label11->setText(QStringLiteral(
        "THIS SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTIES OF ANY KIND, EXPRESS OR "
        "IMPLIED. IN NO EVENT SHALL ITS MAKER BE LIABLE FOR ANY DAMAGES ARISING FROM THE USE "
        "OF THIS SOFTWARE."));

    // Centres the box on the available area of its screen; when there is no screen, the box stays
    // where Qt placed it.
    if (QScreen* shown = screen()) move(shown->availableGeometry().center() - rect().center());
}

void Info::ShowFolders(const std::string& configFile, const std::string& liveLogFolder,
                       const std::string& imagePath, const std::string& limitsFile,
                       const std::string& limitsState) {
    const auto path = [](const std::string& bytes) {
        // decodeName reads the bytes as a path in the local 8-bit file name encoding, unlike the
        // Latin-1 reading used for limitsState.
        return QFile::decodeName(QByteArray::fromStdString(bytes));
    };
    QStringList lines = {
        QStringLiteral("Settings: ") + path(configFile),
        QStringLiteral("Live log: ") + path(liveLogFolder) + QLatin1Char('/'),
        QStringLiteral("Screenshots: ") + path(imagePath),
    };
    // The limits line appears only when a limits file path is given, with its state text after the
    // path in brackets.
    if (!limitsFile.empty()) {
        lines << QStringLiteral("Limits: %1 (%2)")
                     .arg(path(limitsFile), QString::fromLatin1(limitsState.c_str()));
    }
    // A long path loses its middle on screen; the tooltip holds it whole.
    const QFontMetrics metrics(LabelFolders->font());
    QStringList shown;
    for (const QString& line : lines) {
        // Each line is cut to the label's width on its own, so one long path does not shorten the
        // others.
        shown << metrics.elidedText(line, Qt::ElideMiddle, LabelFolders->width());
    }
    LabelFolders->setText(shown.join(QLatin1Char('\n')));
    LabelFolders->setToolTip(lines.join(QLatin1Char('\n')));
}

}  // namespace kx
