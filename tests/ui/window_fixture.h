#pragma once
// A fresh session and main window per test, on the offscreen platform.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <memory>
#include <stdexcept>
#include <string>

#include "config/app_config.h"
#include "decode/session.h"
#include "ui/channel_chart.h"
#include "ui/control_names.h"
#include "ui/form1.h"

namespace kx::test {

// The one application object of the test process.
void EnsureApplication();

// The control or menu command of `window` with the object name `name`, as tools that drive the
// window find it. A missing one fails the test.
template <typename Control>
Control* Find(const QObject& window, const QString& name) {
    auto* control = window.findChild<Control*>(name);
    if (control == nullptr) throw std::runtime_error("no control " + name.toStdString());
    return control;
}

// Lets the window's events run until its load, if one runs, has ended and been shown.
void WaitForLoad(const Form1& form);

// Shift pressed or released, as the application-wide key filter sees it.
void SendShift(QEvent::Type type);
// The right mouse button pressed or released over `target`.
void SendRightButton(QWidget* target, QEvent::Type type);

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new window over the same session, started with `confIni` as the settings file.
    void Restart(const std::string& confIni);

    // Copies a file of the repository's data folder into the temporary folder.
    QString CopyOfSample(const QString& name) const;
    // Opens a copy of data/sample.kss with "Open KISS File", as a user picks it, and waits
    // until it is loaded.
    void OpenSampleLog();
    void WaitForLoad() const { test::WaitForLoad(*form); }

    int RecordCount() const { return session->Store.RecordCount(); }

    // The window's controls, found by their object names.
    template <typename Control>
    Control* Find(const QString& name) const {
        return test::Find<Control>(*form, name);
    }
    QAction* Command(const char* name) const { return Find<QAction>(name); }
    QRadioButton* ChannelButton(int channel) const;  // Option1_<channel>
    QLineEdit* ValueBox(int channel) const;          // Text1_<channel>
    QLabel* UnitLabel(int channel) const;            // Label1_<channel>
    QLineEdit* StatusLine() const { return Find<QLineEdit>(control_names::kStatusLine); }
    QLineEdit* RecordCounter() const { return Find<QLineEdit>(control_names::kRecordCounter); }
    QScrollBar* RecordScrollBar() const {
        return Find<QScrollBar>(control_names::kRecordScrollBar);
    }
    QLabel* OnBoardTime() const { return Find<QLabel>(control_names::kOnBoardTime); }
    QLabel* ReceptionTime() const { return Find<QLabel>(control_names::kReceptionTime); }
    QGroupBox* ChartFrame() const { return Find<QGroupBox>(control_names::kChartFrame); }
    ChannelChart* Chart() const { return Find<ChannelChart>(control_names::kChart); }
    QCheckBox* BarsBox() const { return Find<QCheckBox>(control_names::kBarsBox); }
    QPushButton* ScreenshotButton() const {
        return Find<QPushButton>(control_names::kScreenshotButton);
    }
    // The session log's text view, with the Info tab brought up as a user would to read it.
    QPlainTextEdit* SessionLogBox() const;
    QListWidget* DigipeaterMessages() const {
        return Find<QListWidget>(control_names::kDigipeaterMessages);
    }
    QListWidget* UniqueCalls() const { return Find<QListWidget>(control_names::kUniqueCalls); }
    // The chart's legend: one caption per series.
    QStringList Legend() const;

    QTemporaryDir temp;
    std::unique_ptr<Session> session;
    std::unique_ptr<Form1> form;
};

}  // namespace kx::test
