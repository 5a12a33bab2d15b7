#pragma once
// A fresh session and main window per test, on the offscreen platform.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "config/app_config.h"
#include "decode/session.h"
#include "ui/form1.h"

namespace kx::test {

// The one application object of the test process.
void EnsureApplication();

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

    int RecordCount() const { return session->Store.RecordCount; }

    QTemporaryDir temp;
    std::unique_ptr<Session> session;
    std::unique_ptr<Form1> form;
};

}  // namespace kx::test
