/*
 * Tests for four till windows: the screen lock, the login user list, the key help dialog and the
 * tiled background. The lock is driven through a login callback passed in place of the real
 * dialog, so each test controls when a login passes. Login lists and background pictures read from
 * the shop that TillHarness sets up, while the help dialog takes a TerminalSettings value
 * directly. Each test checks what the user sees: visibility, geometry, label text, list items or
 * painted pixels.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QTest>

#include "cashier/shared/terminal_settings.h"
#include "cashier/till/background_window.h"
#include "cashier/till/key_help_dialog.h"
#include "cashier/till/lock_screen.h"
#include "cashier/till/login_dialog.h"
#include "common/core/text/password.h"
#include "tests/support/till_harness.h"

using namespace shop;
using namespace shop::till;
using shop::test::TillHarness;

TEST(TillLock, OpensOnlyForAPassedLogin) {
  TillHarness h;
  int asked = 0;
  // The lock calls this in place of the login dialog, once per key pressed; only the second call
  // marks the login as passed and names a user.
  auto login = [&](TDM& dm, TloginForm::Mode mode, QWidget*) {
    EXPECT_EQ(mode, TloginForm::Mode::Unlock);
    EXPECT_FALSE(dm.state().LoginPassed);  // cleared before each question
    ++asked;
    if (asked == 2) {
      dm.state().LoginPassed = true;
      dm.state().CurrentUser = "店长";
    }
  };
  // Set before the lock exists, so the check inside the callback proves the lock clears the flag
  // itself before each question.
  h.dm->state().LoginPassed = true;
  TlockForm lock(*h.dm, login);
  lock.show();

  QTest::keyClick(&lock, Qt::Key_A);  // cancelled or wrong: back to the lock
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(lock.unlocked());
  EXPECT_TRUE(lock.isVisible());

  // The lock stays up whether it is rejected or asked to close, and close() reports the refusal as
  // false.
  lock.reject();  // Escape and the system's close do nothing
  EXPECT_FALSE(lock.close());
  EXPECT_TRUE(lock.isVisible());

  QTest::keyClick(&lock, Qt::Key_Space);
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(lock.unlocked());
  EXPECT_EQ(lock.result(), QDialog::Accepted);
  EXPECT_FALSE(lock.isVisible());
  EXPECT_EQ(h.dm->state().CurrentUser, "店长");
}

TEST(TillLock, CoversTheGivenAreaWithThePictureInTheMiddle) {
  TillHarness h;
  TlockForm lock(*h.dm, [](TDM&, TloginForm::Mode, QWidget*) {});
  // The rectangle is applied as the lock's whole geometry, with the picture centred across its
  // width.
  lock.cover(QRect(10, 50, 900, 600));
  lock.show();
  EXPECT_EQ(lock.geometry(), QRect(10, 50, 900, 600));
  auto* picture = lock.findChild<QLabel*>("lockPicture");
  auto* hint = lock.findChild<QLabel*>("lockHintLbl");
  ASSERT_TRUE(picture && hint);
  // With a width of 900 the picture starts at 450 - 128 = 322, and the hint sits 78 further right,
  // at 400.
  EXPECT_EQ(picture->x(), 900 / 2 - 128);
  EXPECT_EQ(hint->x(), picture->x() + 78);
  EXPECT_EQ(hint->text(), "按任意键继续...");
}

TEST(TillLock, UnlockAndHandoverListEachUserOnce) {
  TillHarness h;
  auto& c = h.conn();
  c.exec("DELETE FROM seller");
  c.exec("INSERT INTO seller (seller, pass, admin) VALUES ('小李', ?, 0)", HashPassword("1"));
  c.exec("INSERT INTO seller (seller, pass, admin) VALUES ('老板', ?, 2)", HashPassword("2"));
  // A second '小李' row with a different admin level, plus '老板' at admin 2, which none of the three
  // lists below show.
  c.exec("INSERT INTO seller (seller, pass, admin) VALUES ('小李', ?, 1)", HashPassword("3"));
  c.exec("INSERT INTO seller (seller, pass, admin) VALUES ('店长', ?, 1)", HashPassword("4"));
  auto items = [](const TloginForm& f) {
    QStringList out;
    for (int i = 0; i < f.userCbx()->count(); ++i) out << f.userCbx()->itemText(i);
    return out;
  };
  // Unlock and handover list the name '小李' once, while startup keeps both rows in order.
  EXPECT_EQ(items(TloginForm(*h.dm, TloginForm::Mode::Unlock)), (QStringList{"小李", "店长"}));
  EXPECT_EQ(items(TloginForm(*h.dm, TloginForm::Mode::ShiftHandover)), (QStringList{"小李", "店长"}));
  EXPECT_EQ(items(TloginForm(*h.dm, TloginForm::Mode::Startup)), (QStringList{"小李", "小李", "店长"}));
  TloginForm unlock(*h.dm, TloginForm::Mode::Unlock);
  // The unlock list opens with its first user already chosen.
  EXPECT_EQ(unlock.userCbx()->currentIndex(), 0);
}

TEST(TillHelp, KeysCarryTheConfiguredNames) {
  TerminalSettings keys;
  keys.shuliang = "*";
  keys.dazhe = "F6";
  keys.jifen = "+";
  ThelpForm help(keys);
  EXPECT_EQ(help.windowTitle(), "帮助");
  const auto rows = help.rows();
  // There are 15 rows; each remappable key shows its configured name, then the fixed F-key
  // alternative.
  ASSERT_EQ(rows.size(), 15);
  EXPECT_EQ(rows[0], qMakePair(QString("打开帮助"), QString("F1")));
  EXPECT_EQ(rows[1], qMakePair(QString("更改数量"), QString("* 或F7")));
  // A configured key that equals the fixed one is shown twice rather than merged.
  EXPECT_EQ(rows[2], qMakePair(QString("整单折扣"), QString("F6 或F6")));
  EXPECT_EQ(rows[3], qMakePair(QString("会员积分"), QString("+ 或F8")));
  EXPECT_EQ(rows[14], qMakePair(QString("窗口隐藏"), QString("F9")));
}

// The note says where Enter in the empty code box goes on this till.
TEST(TillHelp, TheEnterNoteFollowsTheSalesBoxAndTheHotKeyFlow) {
  // Each row gives the till's salesperson box and hot-key setting, and whether the note should
  // send Enter to the salesperson first.
  struct Row {
    const char* name;
    bool salesBox;
    bool onlyHotkey;
    bool salesFirst;
  };
  const Row rows[] = {
      {"no salespeople", false, false, false},
      {"salespeople", true, false, true},
      {"salespeople, hot keys only", true, true, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TerminalSettings keys;
    keys.onlyhotkey = r.onlyHotkey;
    const QString note = ThelpForm(keys, r.salesBox).note();
    // The dialog's note must match EnterFlowNote for the same two flags, and every variant
    // mentions cash payment.
    EXPECT_EQ(note, EnterFlowNote(r.salesBox, r.onlyHotkey));
    EXPECT_EQ(note.contains(QStringLiteral("先到“销售导购”")), r.salesFirst) << note.toStdString();
    EXPECT_TRUE(note.contains(QStringLiteral("现金收款"))) << note.toStdString();
  }
}

TEST(TillHelp, EscapeAndEnterClose) {
  for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
    // A fresh dialog for each key, so closing in one round cannot hide the next.
    ThelpForm help{TerminalSettings{}};
    help.show();
    QTest::keyClick(&help, key);
    EXPECT_FALSE(help.isVisible());
  }
}

// The help opens by itself on a new shop; a scan typed while it is up closes
// it with its Enter and is handed back for the sale, and Escape drops what
// was typed.
TEST(TillHelp, AScanTypedIntoTheHelpIsHandedBackForTheSale) {
  struct Row {
    const char* name;
    Qt::Key closeKey;
    const char* scanned;
  };
  for (const Row& r : {Row{"scan then Enter", Qt::Key_Return, "6901234567892"},
                       Row{"typed then Escape", Qt::Key_Escape, ""}}) {
    SCOPED_TRACE(r.name);
    ThelpForm help{TerminalSettings{}};
    help.show();
    // Digits alone leave the help open; only the closing key decides whether the typed code is
    // kept.
    QTest::keyClicks(&help, QStringLiteral("6901234567892"));
    EXPECT_TRUE(help.isVisible());
    QTest::keyClick(&help, r.closeKey);
    EXPECT_FALSE(help.isVisible());
    // Return hands back the typed code, while Escape hands back an empty string.
    EXPECT_EQ(help.scanned(), QString::fromLatin1(r.scanned));
  }
}

TEST(TillBackground, TilesAReadablePictureAndLeavesAnUnreadableOneUnpainted) {
  TillHarness h;
  QImage tile(10, 10, QImage::Format_RGB32);
  tile.fill(Qt::red);
  ASSERT_TRUE(tile.save(h.shop.file("bg.bmp")));
  h.shop.writeFile("bad.bmp", "not a picture");

  TBgForm bg(h.shop.file("bg.bmp"));
  EXPECT_TRUE(bg.hasPicture());
  // Tiles are 10 pixels wide, so x 24 lies in the span 20 to 29, and y 14 lies in the span 10 to
  // 19.
  bg.resize(25, 15);
  const QImage shot = bg.grab().toImage();
  EXPECT_EQ(QColor(shot.pixel(24, 14)), QColor(Qt::red));  // the third column of tiles, second row
  // An unreadable file returns false and also drops the picture loaded earlier; a missing file
  // returns false too.
  EXPECT_FALSE(bg.painttile(h.shop.file("bad.bmp")));
  EXPECT_FALSE(bg.hasPicture());
  EXPECT_FALSE(bg.painttile(h.shop.file("missing.bmp")));
}
