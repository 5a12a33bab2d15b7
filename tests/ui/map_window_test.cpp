// The "Map" tab on the real window: land and sea where they belong, the sample log's passes
// drawn apart, the record in view marked, hover and click on a fix, live frames added to the
// track, and the map saved as a picture.

#include <QFileInfo>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTabWidget>
#include <cmath>
#include <cstdint>

#include "track/track_fix.h"
#include "ui/live_panel.h"
#include "ui/map_view.h"
#include "window_fixture.h"

namespace kx::test {
namespace {

const QColor kLand(236, 231, 214);
const QColor kSea(170, 205, 230);
const QColor kMarker(255, 0, 255);

class MapWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        form->livePanel().logSettings().folder = temp.path().toStdString();
        form->show();
        OpenSampleLog();
        ASSERT_EQ(RecordCount(), 300);
        Find<QTabWidget>("SSTab1")->setCurrentWidget(Map());
    }

    MapView* Map() const { return Find<MapView>("MapView"); }

    QColor PixelAt(const QImage& image, double longitude, double latitude) const {
        const QPointF at = Map()->PixelOf(longitude, latitude) * image.devicePixelRatio();
        return image.pixelColor(at.toPoint());
    }

    // The pixel of record `record`'s fix.
    QPointF FixPixel(int record) {
        for (const MapTrack::Point& point : Map()->Track().points) {
            if (point.record == record) return Map()->PixelOf(point.longitude, point.latitude);
        }
        ADD_FAILURE() << "record " << record << " has no fix";
        return {};
    }

    void Click(QPointF at) {
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, Map()->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QApplication::sendEvent(Map(), &event);
        }
    }
};

TEST_F(MapWindowTest, DrawsLandAndSeaWhereTheyAre) {
    ASSERT_TRUE(Map()->Land().error.empty()) << Map()->Land().error;
    Map()->ResetView();
    const QImage image = Map()->grab().toImage();
    struct Place {
        const char* name;
        double longitude, latitude;
        QColor colour;
    };
    const Place places[] = {
        {"Congo basin", 22, 2, kLand},      {"central Australia", 134, -25, kLand},
        {"Siberia", 100, 63, kLand},        {"Brazil", -50, -10, kLand},
        {"Sahara", 5, 24, kLand},           {"Pacific", -140, 10, kSea},
        {"South Atlantic", -25, -25, kSea}, {"Indian Ocean", 75, -20, kSea},
        {"North Atlantic", -40, 40, kSea},
    };
    for (const Place& place : places) {
        EXPECT_EQ(PixelAt(image, place.longitude, place.latitude), place.colour) << place.name;
    }
}

TEST_F(MapWindowTest, DrawsTheSampleLogsPassesApart) {
    const MapTrack& track = Map()->Track();
    EXPECT_EQ(track.fixes, 300);
    EXPECT_EQ(track.lineStarts.size(), 5u);  // five passes, none over the antimeridian
}

TEST_F(MapWindowTest, MarksTheRecordInView) {
    for (const int record : {5, 200}) {
        form->MoveToRecord(record);
        EXPECT_EQ(Map()->MarkedRecord(), record);
        const QImage image = Map()->grab().toImage();
        const QPointF at = FixPixel(record) * image.devicePixelRatio();
        EXPECT_EQ(image.pixelColor(at.toPoint()), kMarker) << record;
    }
    // The marker follows the view, not the other way round: record 5's place is unmarked.
    const QImage image = Map()->grab().toImage();
    EXPECT_NE(image.pixelColor((FixPixel(5) * image.devicePixelRatio()).toPoint()), kMarker);
}

TEST_F(MapWindowTest, HoverNamesTheFixAndAClickMovesTheViewToIt) {
    const QPointF at = FixPixel(120);
    const int point = Map()->FixNear(at + QPointF(2, 1));
    ASSERT_GE(point, 0);
    const int record = Map()->Track().points[static_cast<std::size_t>(point)].record;
    const QString text = Map()->HoverText(point);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Record %1\n").arg(record))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Received 2022-11-09"))) << text.toStdString();
    EXPECT_TRUE(text.contains(ChannelButton(1)->text())) << text.toStdString();
    EXPECT_EQ(Map()->FixNear(Map()->PixelOf(-140, -40)), -1);  // far from every fix

    Click(at);
    EXPECT_EQ(RecordScrollBar()->value(),
              Map()->Track().points[static_cast<std::size_t>(Map()->FixNear(at))].record);
}

TEST_F(MapWindowTest, ZoomKeepsThePlaceUnderTheMouse) {
    Map()->ResetView();
    const QPointF at = Map()->PixelOf(28, 45);
    Map()->ZoomAt(4, at);
    EXPECT_EQ(Map()->Zoom(), 4);
    const QPointF after = Map()->PixelOf(28, 45);
    EXPECT_NEAR(after.x(), at.x(), 1e-6);
    EXPECT_NEAR(after.y(), at.y(), 1e-6);
    Map()->ResetView();
    EXPECT_EQ(Map()->Zoom(), 1);
}

TEST_F(MapWindowTest, LiveFramesExtendTheTrack) {
    // Command byte, then 101 frame bytes with a fix at 10.5 N, 100.25 E, 500 km (no byte needs
    // escaping).
    std::string frame(102, '\x01');
    frame[0] = '\0';
    const auto put = [&frame](int firstByte, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            frame[static_cast<std::size_t>(firstByte + i)] =
                static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
        }
    };
    put(84, 10500000);
    put(88, 100250000);
    put(92, 500000000);
    form->livePanel().HandleFrame(frame);
    const MapTrack& track = Map()->Track();
    EXPECT_EQ(track.fixes, 301);
    EXPECT_EQ(track.lineStarts.size(), 6u);  // received long after the log: a pass of its own
    EXPECT_EQ(track.points.back().record, 301);
    EXPECT_EQ(track.points.back().longitude, 100.25);
    EXPECT_EQ(track.points.back().latitude, 10.5);
}

TEST_F(MapWindowTest, SavesTheMapAsPngAndSvg) {
    for (const char* name : {"map.png", "map.svg"}) {
        const QString path = temp.filePath(QString::fromLatin1(name));
        Map()->SaveNameChooser = [path] { return path; };
        EXPECT_TRUE(Map()->SaveImage(path));
        EXPECT_GT(QFileInfo(path).size(), 1000) << name;
        EXPECT_EQ(StatusLine()->text(), path + QStringLiteral(" saved"));
    }
    EXPECT_FALSE(Map()->SaveImage(temp.filePath(QStringLiteral("map.gif"))));
    EXPECT_TRUE(StatusLine()->text().endsWith(QStringLiteral("the map is saved as .png or .svg")));
}

// A load shows its whole track, zoomed in as far as that allows, not where the view of the
// last load was.
TEST_F(MapWindowTest, ALoadShowsItsTrack) {
    EXPECT_GT(Map()->Zoom(), 2);
    for (const MapTrack::Point& point : Map()->Track().points) {
        EXPECT_TRUE(
            Map()->MapArea().contains(Map()->PixelOf(point.longitude, point.latitude).toPoint()))
            << point.record;
    }
    Map()->ZoomAt(8, Map()->PixelOf(-100, -40));
    OpenSampleLog();
    EXPECT_TRUE(Map()->MapArea().contains(FixPixel(120).toPoint()));
}

// Panned east beyond 180°, the map goes on with the world's western side, so a pass across
// the antimeridian shows whole; the centre stays within -180 to 180.
TEST_F(MapWindowTest, PanningWrapsRoundTheAntimeridian) {
    Map()->ShowArea(160, -30, 200, 30);  // 160° E to 160° W
    EXPECT_NEAR(Map()->Centre().x(), -180, 1e-9);
    const QImage image = Map()->grab().toImage();
    // The Pacific on both sides of the antimeridian (170° E drawn as -190°, west of the centre).
    for (const double longitude : {-190.0, -170.0, -165.0}) {
        const QPointF at = Map()->PixelOf(longitude, 0);
        ASSERT_TRUE(Map()->MapArea().contains(at.toPoint())) << longitude;
        EXPECT_EQ(image.pixelColor((at * image.devicePixelRatio()).toPoint()), kSea) << longitude;
    }
    // A drag far to the east keeps wrapping.
    Map()->ZoomAt(1, QPointF());
    const QPointF from = Map()->MapArea().center();
    const auto mouse = [this](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, Map()->mapToGlobal(at), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(Map(), &event);
    };
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
    mouse(QEvent::MouseMove, from - QPointF(Map()->MapArea().width() * 0.45, 0), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, from, Qt::NoButton);
    EXPECT_GE(Map()->Centre().x(), -180);
    EXPECT_LT(Map()->Centre().x(), 180);
}

TEST(MapWithoutCoastlines, SaysWhichFileItCouldNotReadAndStillDrawsTheTrack) {
    EnsureApplication();
    MapView map(nullptr, "/nonexistent/coast.shp");
    EXPECT_NE(map.Land().error.find("/nonexistent/coast.shp"), std::string::npos);
    RecordStore store;
    store.At(1).ChannelValues[kGpsLatitudeChannel] = 10;
    store.At(1).ChannelValues[kGpsLongitudeChannel] = 20;
    store.Append();  // record 1, filled above
    map.resize(717, 318);
    map.SetTrack(store, 1, QStringLiteral("Solar X Volt"), QStringLiteral("mV"));
    map.MarkRecord(1);
    const QImage image = map.grab().toImage();
    EXPECT_EQ(image.pixelColor(map.PixelOf(20, 10).toPoint()), kMarker);
    EXPECT_EQ(image.pixelColor(map.PixelOf(22, 2).toPoint()), kSea);  // no land drawn
}

}  // namespace
}  // namespace kx::test

namespace kx::test {
namespace {

// Fixes on both sides of the antimeridian are shown together the short way round, not as the
// whole world between them.
TEST(MapAcrossTheAntimeridian, ShowsFixesOnBothSidesTogether) {
    EnsureApplication();
    MapView map;
    map.resize(717, 318);
    map.ShowFixes({QPointF(178, -5), QPointF(-177, 5)});
    EXPECT_GT(map.Zoom(), 10);
    EXPECT_NEAR(std::fabs(map.Centre().x()), 179.5, 1e-9);
    for (const double longitude : {178.0, 183.0}) {
        const double shown = map.Centre().x() < 0 ? longitude - 360 : longitude;
        EXPECT_TRUE(map.MapArea().contains(map.PixelOf(shown, 0).toPoint())) << longitude;
    }
}

// Records without a fix: the map says so where the track would be.
TEST(MapWithoutFixes, SaysNoGpsFixes) {
    EnsureApplication();
    MapView map;
    RecordStore store;
    store.Append();
    store.Append();
    map.resize(717, 318);
    map.SetTrack(store, 1, QStringLiteral("Solar X Volt"), QStringLiteral("mV"));
    map.ShowWholeTrack();
    EXPECT_EQ(map.Zoom(), 1);
    const QImage withText = map.grab().toImage();
    RecordStore empty;
    map.SetTrack(empty, 1, QStringLiteral("Solar X Volt"), QStringLiteral("mV"));
    const QImage without = map.grab().toImage();
    // The words stand in the middle of the map.
    const QRect middle =
        QRect(QPoint(), QSize(160, 30)).translated(map.MapArea().center() - QPoint(80, 15));
    int differing = 0;
    for (int y = middle.top(); y <= middle.bottom(); ++y) {
        for (int x = middle.left(); x <= middle.right(); ++x)
            differing += withText.pixelColor(x, y) != without.pixelColor(x, y);
    }
    EXPECT_GT(differing, 50);
}

}  // namespace
}  // namespace kx::test
