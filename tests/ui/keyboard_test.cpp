// The window's keys as desktop programs have them, pressed on the real widgets: the open
// commands, changing tabs from anywhere, the tabs' mnemonics, the arrows on a focused tab
// bar, the grid's columns, F1, and the shortcuts shown in the menus.

#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <optional>

#include "ui/about_box.h"
#include "window_fixture.h"

namespace kx::test {
namespace {

namespace names = control_names;

class KeyboardTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        form->show();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    QTabWidget* Tabs() const { return Find<QTabWidget>(names::kTabPanel); }
    // Presses `key` with `modifiers` where the focus is, as a user types it.
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : form.get();
        QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
    }
};

TEST_F(KeyboardTest, CtrlOOpensAKissLogAndCtrlShiftOASatnogsExport) {
    std::optional<ReaderKind> asked;
    form->SetFileChooser([&asked](ReaderKind reader) -> std::optional<QStringList> {
        asked = reader;
        return QStringList();
    });
    ChannelButton(0)->setFocus();
    Press(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(asked, ReaderKind::KissLog);
    WaitForLoad();  // the open commands wait for the end of a load
    asked.reset();
    Press(Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(asked, ReaderKind::SatnogsCsv);
}

// From the grid, the chart, the scroll bar or a list, Ctrl+PgDn and Ctrl+Tab go to the next
// tab, Ctrl+PgUp and Ctrl+Shift+Tab to the previous one, round the ends.
TEST_F(KeyboardTest, CtrlPageDownAndCtrlTabChangeTabsFromAnywhere) {
    const int count = Tabs()->count();
    for (QWidget* focus : std::initializer_list<QWidget*>{ChannelButton(7), Chart(),
                                                          RecordScrollBar(), Tabs()->tabBar()}) {
        SCOPED_TRACE(focus->objectName().toStdString());
        Tabs()->setCurrentIndex(0);
        focus->setFocus();
        Press(Qt::Key_PageDown, Qt::ControlModifier);
        EXPECT_EQ(Tabs()->currentIndex(), 1);
        Press(Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(Tabs()->currentIndex(), 2);
        Press(Qt::Key_PageUp, Qt::ControlModifier);
        EXPECT_EQ(Tabs()->currentIndex(), 1);
        Press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(Tabs()->currentIndex(), 0);
        Press(Qt::Key_PageUp, Qt::ControlModifier);
        EXPECT_EQ(Tabs()->currentIndex(), count - 1);
    }
    // The record stays where it was.
    EXPECT_EQ(RecordScrollBar()->value(), 1);
}

// Alt and the underlined letter bring each tab up; no letter is taken twice in the window.
TEST_F(KeyboardTest, TabsHaveMnemonicsOfTheirOwn) {
    QStringList letters;
    for (const QAction* menu : form->menuBar()->actions()) {
        letters << menu->text().mid(menu->text().indexOf('&') + 1, 1).toUpper();
    }
    for (int tab = 0; tab < Tabs()->count(); ++tab) {
        const QString text = Tabs()->tabText(tab);
        SCOPED_TRACE(text.toStdString());
        ASSERT_GE(text.indexOf('&'), 0);
        const QString letter = text.mid(text.indexOf('&') + 1, 1).toUpper();
        EXPECT_FALSE(letters.contains(letter));
        letters << letter;
        ChannelButton(0)->setFocus();
        Press(letter.at(0).unicode(), Qt::AltModifier);
        EXPECT_EQ(Tabs()->currentIndex(), tab);
    }
}

// With the tab bar focused the arrows change the tab; elsewhere they stay the record keys.
TEST_F(KeyboardTest, LeftAndRightOnAFocusedTabBarChangeTheTabNotTheRecord) {
    OpenSampleLog();
    ASSERT_GT(RecordCount(), 3);
    form->MoveToRecord(2);
    Tabs()->setCurrentIndex(1);
    Tabs()->tabBar()->setFocus();
    Press(Qt::Key_Right);
    EXPECT_EQ(Tabs()->currentIndex(), 2);
    Press(Qt::Key_Left);
    Press(Qt::Key_Left);
    EXPECT_EQ(Tabs()->currentIndex(), 0);
    EXPECT_EQ(RecordScrollBar()->value(), 2);
    ChannelButton(0)->setFocus();
    Press(Qt::Key_Right);
    EXPECT_EQ(RecordScrollBar()->value(), 3);
    EXPECT_EQ(Tabs()->currentIndex(), 0);
}

// Down and Up walk the grid's column (channels 1, 4, 7 ...); the transponder's line below the
// last row is reached from every column.
TEST_F(KeyboardTest, DownInTheChannelGridMovesDownTheColumn) {
    ChannelButton(1)->setFocus();
    Press(Qt::Key_Down);
    EXPECT_TRUE(ChannelButton(4)->hasFocus());
    Press(Qt::Key_Down);
    EXPECT_TRUE(ChannelButton(7)->hasFocus());
    Press(Qt::Key_Up);
    EXPECT_TRUE(ChannelButton(4)->hasFocus());
    ChannelButton(50)->setFocus();
    Press(Qt::Key_Down);
    EXPECT_TRUE(ChannelButton(kTransponderChannel)->hasFocus());
    Press(Qt::Key_Down);
    EXPECT_TRUE(ChannelButton(kTransponderChannel)->hasFocus());
    Press(Qt::Key_Up);
    EXPECT_TRUE(ChannelButton(48)->hasFocus());
    ChannelButton(2)->setFocus();
    Press(Qt::Key_Up);
    EXPECT_TRUE(ChannelButton(2)->hasFocus());
}

TEST_F(KeyboardTest, F1OpensTheAboutBox) {
    ChannelButton(0)->setFocus();
    Press(Qt::Key_F1);
    ASSERT_NE(form->aboutBox(), nullptr);
    EXPECT_TRUE(form->aboutBox()->isVisible());
}

// The menus show the keys of their commands (Qt writes an action's shortcut beside it).
TEST_F(KeyboardTest, TheMenusListTheShortcuts) {
    const struct {
        const char* command;
        QKeySequence keys;
    } cases[] = {
        {names::kOpenKissFile, QKeySequence(Qt::CTRL | Qt::Key_O)},
        {names::kOpenSatnogsCsv, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)},
        {names::kExit, QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {names::kNextTab, QKeySequence(Qt::CTRL | Qt::Key_PageDown)},
        {names::kPreviousTab, QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
        {names::kInfo, QKeySequence(Qt::Key_F1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const QAction* action = Command(c.command);
        EXPECT_EQ(action->shortcut(), c.keys);
    }
}

}  // namespace
}  // namespace kx::test
