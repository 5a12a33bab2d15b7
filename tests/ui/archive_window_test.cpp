// "Open Archive…" on the real window: the dialog's choices, and the newest records of an
// SQLite file and of a PostgreSQL database (a real server made by the test) loaded as their
// log would be, with the passes of the records loaded.

#include <QDateTimeEdit>
#include <QLabel>
#include <QTabWidget>
#include <sstream>

#include "app/headless_command.h"
#include "archive_test_support.h"
#include "postgres_test_support.h"
#include "ui/open_archive_dialog.h"
#include "window_fixture.h"

namespace kx {
namespace {

constexpr std::int64_t kT0 = 1668023446125;  // 2022-11-09 19:50:46.125 UTC

class ArchiveWindowTest : public test::WindowTest {
protected:
    // Imports `log` into `database` with kestralix-decode.
    void Import(const std::string& log, const std::string& database) {
        std::ostringstream out, err;
        ASSERT_EQ(RunDecodeCommand({"--all", "--db", database, log}, out, err), 0) << err.str();
    }
    void Open(ArchiveQuery query) {
        form->SetArchiveChooser([query] { return query; });
        Command(control_names::kOpenArchive)->trigger();
        WaitForLoad();
    }

    test::TempDir dir;
};

TEST_F(ArchiveWindowTest, TheDialogAsksForTheArchiveTheTimesAndTheStation) {
    OpenArchiveDialog dialog(form.get());
    auto* source = test::Find<QLineEdit>(dialog, control_names::kArchiveSource);
    source->setText(QStringLiteral(" postgresql://kx@db.example.org/kestralix "));
    EXPECT_FALSE(dialog.Query().sinceMillis || dialog.Query().untilMillis);
    test::Find<QCheckBox>(dialog, control_names::kArchiveSinceOn)->setChecked(true);
    test::Find<QDateTimeEdit>(dialog, control_names::kArchiveSince)
        ->setDateTime(QDateTime::fromMSecsSinceEpoch(1668000000000, Qt::UTC));
    test::Find<QCheckBox>(dialog, control_names::kArchiveUntilOn)->setChecked(true);
    test::Find<QDateTimeEdit>(dialog, control_names::kArchiveUntil)
        ->setDateTime(QDateTime::fromMSecsSinceEpoch(1668003600000, Qt::UTC));
    test::Find<QLineEdit>(dialog, control_names::kArchiveStation)->setText(QStringLiteral("JO62"));
    const ArchiveQuery query = dialog.Query();
    EXPECT_EQ(query.source, "postgresql://kx@db.example.org/kestralix");
    EXPECT_EQ(query.sinceMillis, 1668000000000);
    EXPECT_EQ(query.untilMillis, 1668003600999);  // all of the second shown
    EXPECT_EQ(query.station, "JO62");
    EXPECT_EQ(ArchiveLoadedText("a.sqlite", 10000, 12000),
              "a.sqlite: the newest 10,000 of 12,000 records");
    EXPECT_EQ(ArchiveLoadedText("a.sqlite", 12, 12), "a.sqlite: 12 records");
}

TEST_F(ArchiveWindowTest, LoadsTheNewestRecordsOfEitherArchiveAsItsLog) {
    test::PostgresServer& server = test::SharedPostgres();
    ASSERT_TRUE(server.Running()) << "PostgreSQL did not start:\n" << server.Log();
    const std::string log = dir.File("long.kss"), sqlite = dir.File("long.sqlite");
    test::WriteBytes(log, test::RandomTelemetryLog(12000, kT0, 1000, 9));
    const std::string postgres = server.NewDatabase();
    Import(log, sqlite);
    Import(log, postgres);
    // The 2001st record of the log is the first of the newest 10,000.
    const std::string first =
        test::SqliteRows(sqlite,
                         "SELECT rx_time FROM records ORDER BY rx_unix_ms LIMIT 1 "
                         "OFFSET 2000")[0][0];
    const std::string shownPostgres = "postgresql://127.0.0.1:" + std::to_string(server.Port()) +
                                      postgres.substr(postgres.rfind('/'));
    // The pass list is filled while it is on screen.
    form->show();
    Find<QTabWidget>(control_names::kTabPanel)
        ->setCurrentWidget(Find<QWidget>(QStringLiteral("PassList")));
    for (const auto& [source, shown] :
         {std::pair{sqlite, sqlite}, std::pair{postgres, shownPostgres}}) {
        SCOPED_TRACE(source);
        ArchiveQuery query;
        query.source = source;
        Open(query);
        EXPECT_EQ(RecordCount(), 10000);
        EXPECT_EQ(StatusLine()->text().toStdString(),
                  shown + ": the newest 10,000 of 12,000 records");
        EXPECT_EQ(session->Store.At(1).RxTimestamp, first);
        EXPECT_TRUE(Command(control_names::kOpenArchive)->isEnabled());
        // The passes of the records loaded (one, the frames a second apart).
        EXPECT_TRUE(Find<QLabel>(QStringLiteral("PassSummary"))->text().startsWith("1 pass "))
            << Find<QLabel>(QStringLiteral("PassSummary"))->text().toStdString();
    }
    // A span of reception times: the first 100 records.
    ArchiveQuery early;
    early.source = sqlite;
    early.untilMillis = kT0 + 99 * 1000;
    Open(early);
    EXPECT_EQ(RecordCount(), 100);
    EXPECT_EQ(StatusLine()->text().toStdString(), sqlite + ": 100 records");
}

}  // namespace
}  // namespace kx
