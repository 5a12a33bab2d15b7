// "Open SatNOGS DB…" on the real window, against a SatNOGS DB served by the test on
// 127.0.0.1: the dialog and where it starts from, the frames loaded in time order (the
// newest records when there are more than the store holds), a refused token, Escape while
// pages come, and a server that stops answering part-way.

#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QTest>
#include <QTimer>
#include <atomic>

#include "http_test_server.h"
#include "satnogs_db_pages.h"
#include "ui/network_settings.h"
#include "ui/open_satnogs_db_dialog.h"
#include "window_fixture.h"

namespace kx {
namespace {

using test::HttpTestRequest;
using test::HttpTestResponse;
using test::HttpTestServer;

// The records in the store are in time order, oldest first.
bool InTimeOrder(const Session& session) {
    for (int n = 2; n <= session.Store.RecordCount(); ++n) {
        if (session.Store.At(n - 1).RxTimestamp > session.Store.At(n).RxTimestamp) return false;
    }
    return true;
}

class SatnogsDbWindowTest : public test::WindowTest {
protected:
    // Opens the command with the query the dialog would give, and waits for the load's end.
    void Open(SatnogsDbQuery query) {
        form->SetSatnogsDbChooser([query] { return query; });
        Command(control_names::kOpenSatnogsDb)->trigger();
        WaitForLoad();
    }

    static SatnogsDbQuery Query(const HttpTestServer& server, std::string token = "good-token") {
        SatnogsDbQuery query;
        query.baseUrl = server.Url("/api/");
        query.norad = 99999;
        query.token = std::move(token);
        query.firstPause = query.longestPause = std::chrono::milliseconds(10);
        return query;
    }
};

TEST_F(SatnogsDbWindowTest, TheDialogStartsFromTheSettingsAndNeverShowsTheToken) {
    Restart("NORAD=43880\r\nSATNOGS_DB_TOKEN=from-settings\r\n");
    const auto environment = [](const char* name) -> std::optional<std::string> {
        if (std::string(name) == "SATNOGS_DB_TOKEN") return "from-environment";
        return std::nullopt;
    };
    // The settings' token, else the environment's; the public API unless one is set.
    const SatnogsDbQuery fromSettings = SatnogsDbQueryOf(
        ParseAppConfig("NORAD=43880\r\nSATNOGS_DB_TOKEN=from-settings\r\n", "/p"), environment);
    EXPECT_EQ(fromSettings.token, "from-settings");
    EXPECT_EQ(fromSettings.norad, 43880);
    EXPECT_EQ(fromSettings.baseUrl, kSatnogsDbDefaultUrl);
    const SatnogsDbQuery fromEnvironment = SatnogsDbQueryOf(
        ParseAppConfig("SATNOGS_DB_URL=http://127.0.0.1:8000/api/\r\n", "/p"), environment);
    EXPECT_EQ(fromEnvironment.token, "from-environment");
    EXPECT_EQ(fromEnvironment.norad, 0);
    EXPECT_EQ(fromEnvironment.baseUrl, "http://127.0.0.1:8000/api/");

    OpenSatnogsDbDialog dialog(form.get(), fromSettings);
    auto* norad = test::Find<QLineEdit>(dialog, control_names::kSatnogsDbNorad);
    auto* token = test::Find<QLineEdit>(dialog, control_names::kSatnogsDbToken);
    auto* load = test::Find<QDialogButtonBox>(dialog, "")->button(QDialogButtonBox::Ok);
    EXPECT_EQ(norad->text(), "43880");
    EXPECT_EQ(token->echoMode(), QLineEdit::Password);
    EXPECT_NE(token->displayText(), "from-settings");
    EXPECT_EQ(test::Find<QLabel>(dialog, control_names::kSatnogsDbServer)->text().toStdString(),
              kSatnogsDbDefaultUrl);
    EXPECT_FALSE(dialog.Query().sinceMillis || dialog.Query().untilMillis);  // no bounds
    test::Find<QCheckBox>(dialog, control_names::kSatnogsDbSinceOn)->setChecked(true);
    test::Find<QDateTimeEdit>(dialog, control_names::kSatnogsDbSince)
        ->setDateTime(QDateTime::fromMSecsSinceEpoch(1668000000000, Qt::UTC));
    test::Find<QCheckBox>(dialog, control_names::kSatnogsDbUntilOn)->setChecked(true);
    test::Find<QDateTimeEdit>(dialog, control_names::kSatnogsDbUntil)
        ->setDateTime(QDateTime::fromMSecsSinceEpoch(1668003600000, Qt::UTC));
    QTest::keyClicks(token, "typed");
    const SatnogsDbQuery query = dialog.Query();
    EXPECT_EQ(query.sinceMillis, 1668000000000);
    EXPECT_EQ(query.untilMillis, 1668003600000);
    EXPECT_EQ(query.token, "from-settingstyped");
    // Without a satellite or a token there is nothing to load.
    EXPECT_TRUE(load->isEnabled());
    token->clear();
    EXPECT_FALSE(load->isEnabled());
    token->setText("t");
    norad->clear();
    EXPECT_FALSE(load->isEnabled());
}

TEST_F(SatnogsDbWindowTest, TheDialogsChoiceLoadsThePagesInTimeOrder) {
    // 130 frames newest first, 25 a page, every fifth a relayed message.
    const std::vector<test::NetFrame> frames = test::NetworkFrames(130);
    HttpTestServer server([&](const HttpTestRequest& request) {
        return test::ServePage(request, frames, test::Shape::LinkHeader);
    });
    Restart("SATNOGS_DB_URL=" + server.Url("/api/") +
            "\r\nSATNOGS_DB_TOKEN=good-token\r\nNORAD=99999\r\n");
    // The user only presses Load in the dialog the command shows.
    QTimer::singleShot(0, [] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        test::Find<QDialogButtonBox>(*dialog, "")->button(QDialogButtonBox::Ok)->click();
    });
    Command(control_names::kOpenSatnogsDb)->trigger();
    WaitForLoad();
    EXPECT_EQ(RecordCount(), 104);
    EXPECT_TRUE(InTimeOrder(*session));
    EXPECT_EQ(session->Store.At(1).RxTimestamp, "2022-11-09 07:00:00");
    EXPECT_EQ(DigipeaterMessages()->count(), 26);
    EXPECT_EQ(StatusLine()->text(), "SatNOGS DB, satellite 99999: 104 records");
    EXPECT_EQ(RecordCounter()->text(), "#1 / 104");
    EXPECT_TRUE(Command(control_names::kOpenSatnogsDb)->isEnabled());
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_EQ(requests[0].headers.at("authorization"), "Token good-token");
    // The token is in no message of the window.
    EXPECT_FALSE(SessionLogBox()->toPlainText().contains("good-token"));
}

TEST_F(SatnogsDbWindowTest, TheNewestRecordsWhenThereAreMoreThanTheStoreHolds) {
    // 12,600 frames: 10,080 telemetry frames, the rest relayed messages.
    const std::vector<test::NetFrame> frames = test::NetworkFrames(12600);
    HttpTestServer server(
        [&](const HttpTestRequest& request) {
            return test::ServePage(request, frames, test::Shape::NextInBody);
        },
        false);
    Open(Query(server));
    EXPECT_EQ(RecordCount(), 10000);
    EXPECT_TRUE(InTimeOrder(*session));
    EXPECT_EQ(session->Store.At(10000).RxTimestamp, frames[1].time);  // [0] is a message
    // The oldest 80 telemetry frames (100 frames with their messages) are left out.
    EXPECT_EQ(session->Store.At(1).RxTimestamp, frames[frames.size() - 101].time);
    EXPECT_EQ(StatusLine()->text(),
              "SatNOGS DB, satellite 99999: the newest 10,000 of 10,080 records");
}

TEST_F(SatnogsDbWindowTest, ARefusedTokenLoadsNothingAndSaysSo) {
    const std::vector<test::NetFrame> frames = test::NetworkFrames(30);
    HttpTestServer server([&](const HttpTestRequest& request) {
        return test::ServePage(request, frames, test::Shape::NextInBody);
    });
    Open(Query(server, "wrong-token"));
    EXPECT_EQ(RecordCount(), 0);
    EXPECT_EQ(StatusLine()->text(), "SatNOGS DB refused the token: Invalid token.");
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_TRUE(Command(control_names::kOpenSatnogsDb)->isEnabled());

    // A token that would change the request's header (from conf.ini, say) is never sent.
    Open(Query(server, "good-token\r\nX-Other: 1"));
    EXPECT_EQ(RecordCount(), 0);
    EXPECT_EQ(StatusLine()->text(), "the SatNOGS DB token must be one word of printable ASCII");
    EXPECT_EQ(server.Requests().size(), 1u);
}

// File > Cancel Load (Escape) stops the fetch.
TEST_F(SatnogsDbWindowTest, CancelWhilePagesComeLoadsNothing) {
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    const std::vector<test::NetFrame> frames = test::NetworkFrames(500);
    std::atomic<bool> escaped{false};
    HttpTestServer server([&](const HttpTestRequest& request) {
        HttpTestResponse response = test::ServePage(request, frames, test::Shape::NextInBody);
        // After the first page the server is slow, until Escape was pressed.
        if (request.target.find("cursor=") != std::string::npos && !escaped)
            response.delay = std::chrono::milliseconds(100);
        return response;
    });
    form->SetSatnogsDbChooser([&] { return Query(server); });
    Command(control_names::kOpenSatnogsDb)->trigger();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return StatusLine()->text().startsWith("SatNOGS DB: 1 pages"); }, 5000));
    EXPECT_TRUE(StatusLine()->text().endsWith("Escape cancels"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return Find<QWidget>(control_names::kProgressBar)->isVisible(); }, 5000));
    Command(control_names::kCancelLoad)->trigger();
    escaped = true;
    WaitForLoad();
    EXPECT_EQ(RecordCount(), 0);
    EXPECT_EQ(StatusLine()->text(), "load cancelled: 0 records read");
    EXPECT_LT(server.Requests().size(), 20u);
    EXPECT_TRUE(Command(control_names::kOpenSatnogsDb)->isEnabled());
}

TEST_F(SatnogsDbWindowTest, AServerThatStopsAnsweringLeavesWhatWasFetched) {
    // Two pages, then the connection is cut at every try.
    const std::vector<test::NetFrame> frames = test::NetworkFrames(130);
    HttpTestServer server([&](const HttpTestRequest& request) {
        if (request.target.find("cursor=cD2") != std::string::npos)
            return HttpTestResponse{.cut = true};
        return test::ServePage(request, frames, test::Shape::NextInBody);
    });
    SatnogsDbQuery query = Query(server);
    query.tries = 3;
    Open(query);
    EXPECT_EQ(RecordCount(), 40);  // 50 frames, 10 of them messages
    EXPECT_TRUE(InTimeOrder(*session));
    const std::string status = StatusLine()->text().toStdString();
    EXPECT_NE(status.find("SatNOGS DB " + server.Url("/api/telemetry/")), std::string::npos)
        << status;
    EXPECT_NE(
        status.find("the fetch stopped after 2 pages (50 frames, back to " + frames[49].time + ")"),
        std::string::npos)
        << status;
    EXPECT_GE(server.Requests().size(), 5u);  // two pages, then (at least) three tries
}

}  // namespace
}  // namespace kx
