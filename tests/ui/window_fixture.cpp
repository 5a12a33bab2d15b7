/*
 * Sets up one QApplication for the process and builds a fresh Form1 over a Session for each test
 * from a settings text. It also gives tests helpers that find controls by object name and send
 * Shift and right-button events. SetUp restarts with the same TCP settings each time, so every
 * test starts from the same window. TearDown frees the window before the session it was built
 * over.
 */
#include "window_fixture.h"

#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabWidget>

#include "ui/control_names.h"

namespace kx::test {

// argc and argv are static because QApplication keeps referring to them for its whole life. The
// application is made once and never deleted, so later tests reuse it.
void EnsureApplication() {
    static int argc = 1;
    static char name[] = "kestralix-ui-test";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance() == nullptr) new QApplication(argc, argv);
}

void WindowTest::SetUp() {
    EnsureApplication();
    ASSERT_TRUE(temp.isValid());
    session = std::make_unique<Session>();
    Restart("TCP_SERVER=kiss.example.org\r\nTCP_PORT=8001\r\n");
}

void WindowTest::TearDown() {
    form.reset();
}

void WindowTest::Restart(const std::string& confIni) {
    // The old window goes before the new one is built, so two windows never work on the session at
    // once.
    form.reset();
    const AppConfig config = ParseAppConfig(confIni, temp.path().toStdString());
    form = std::make_unique<Form1>(*session, config);
}

QString WindowTest::CopyOfSample(const QString& name) const {
    const QString target = temp.filePath(name);
    // QFile::copy will not overwrite an existing file, so an earlier copy is removed first.
    QFile::remove(target);
    EXPECT_TRUE(QFile::copy(QStringLiteral(KX_SAMPLE_DATA_DIR "/") + name, target));
    return target;
}

void WindowTest::OpenSampleLog() {
    form->SetFileChooser(FixedFileChooser({CopyOfSample("sample.kss")}));
    Command(control_names::kOpenKissFile)->trigger();
    WaitForLoad();
}

QRadioButton* WindowTest::ChannelButton(int channel) const {
    return Find<QRadioButton>(
        control_names::ChannelControl(control_names::kChannelButtonPrefix, channel));
}

QLineEdit* WindowTest::ValueBox(int channel) const {
    return Find<QLineEdit>(control_names::ChannelControl(control_names::kValueBoxPrefix, channel));
}

QLabel* WindowTest::UnitLabel(int channel) const {
    return Find<QLabel>(control_names::ChannelControl(control_names::kUnitLabelPrefix, channel));
}

QPlainTextEdit* WindowTest::SessionLogBox() const {
    auto* box = Find<QPlainTextEdit>(control_names::kSessionLog);
    Find<QTabWidget>(control_names::kTabPanel)->setCurrentWidget(box->parentWidget());
    return box;
}

QStringList WindowTest::Legend() const {
    QStringList texts;
    for (int s = 0; s < Chart()->SeriesCount(); ++s) texts << Chart()->LegendText(s);
    return texts;
}

// WaitForMoreEvents makes the loop block until an event arrives, rather than spin, until the load
// ends.
void WaitForLoad(const Form1& form) {
    while (form.LoadRunning()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void SendShift(QEvent::Type type) {
    // A press carries ShiftModifier and a release carries none, the modifier state after each
    // event.
    QKeyEvent event(type, Qt::Key_Shift,
                    type == QEvent::KeyPress ? Qt::ShiftModifier : Qt::NoModifier);
    QApplication::sendEvent(QApplication::instance(), &event);
}

void SendRightButton(QWidget* target, QEvent::Type type) {
    // The point (2, 2) lies inside the target. The held buttons are RightButton on a press and
    // none on a release.
    const QPointF at(2, 2);
    QMouseEvent event(type, at, target->mapToGlobal(at), Qt::RightButton,
                      type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

}  // namespace kx::test
