// The day brief window: today's members, tomorrow's highlighted, the greeting sent.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "cashier/dialogs/birthremind_form.h"
#include "common/db/connection.h"
#include "common/text/textfile.h"
#include "tests/support/core/fixed_clock.h"
#include "tests/support/core/temp_shop.h"
#include "tests/support/scripted_prompter.h"
#include "tests/support/till_harness.h"

using namespace shop;
using namespace shop::till;
using shop::test::Part;

// The fixed clock makes today 2026-03-02. 甲, 乙 and 丙 have birthdays today and 丁 has one tomorrow.
// 乙's phone has ten digits, so no text is tried for 乙. shopSms reports failure for 丙's number, so
// the summary counts one text sent and names 丙 as unsent. 乙 is neither counted nor named.
TEST(DayBriefWindow, SendsTheGreetingToElevenDigitPhonesAndNamesFailures) {
  test::TempShop shop;
  test::FixedClock clock(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
  test::ScriptedPrompter prompter;
  db::Connection& c = shop.conn();
  c.exec("INSERT INTO member (card_id, name, tel, birthday, lunar) VALUES ('1', '甲', '13800000001', '3月2日', 0)");
  c.exec("INSERT INTO member (card_id, name, tel, birthday, lunar) VALUES ('2', '乙', '1380000000', '3月2日', 0)");
  c.exec("INSERT INTO member (card_id, name, tel, birthday, lunar) VALUES ('3', '丙', '13800000003', '3月2日', 0)");
  c.exec("INSERT INTO member (card_id, name, tel, birthday, lunar) VALUES ('4', '丁', '13800000004', '3月3日', 0)");
  std::vector<QString> sent;
  QString status;
  DayBriefContext ctx;
  ctx.conn = &c;
  ctx.appPath = shop.dir();
  ctx.shopName = "小店";
  ctx.shopId = "S1";
  ctx.online = true;
  ctx.setStatus = [&](const QString& s) { status = s; };
  // Records each call as "tel template params" and returns whether that send worked; only
  // 13800000003 fails.
  ctx.shopSms = [&](const QString&, const QString& tel, const QString& templ, const QString& params) {
    sent.push_back(tel + " " + templ + " " + params);
    return tel != "13800000003";
  };
  TbirthRemindForm f(ctx);
  // The overview counts all four members for the window it is given. The status line set at
  // construction reports 3 for today and tomorrow.
  EXPECT_EQ(f.overviewText(5), QStringLiteral("有4个会员即将过生日"));
  EXPECT_EQ(status, QStringLiteral("今明日3位会员过生日"));
  // Tomorrow's grid holds only 丁, and its cells carry the highlight colour.
  f.showTomorrow();
  auto* tomorrow = Part<QTableWidget>(f, "DBGridEh1");
  ASSERT_EQ(tomorrow->rowCount(), 1);
  EXPECT_EQ(tomorrow->item(0, 0)->background().color(), QColor(0xA6, 0xCA, 0xF0));

  auto* send = Part<QPushButton>(f, "sButton2");
  // The click disables the button until sending ends. The test waits up to 5 seconds for it to be
  // enabled again before checking what was sent.
  send->click();
  EXPECT_FALSE(send->isEnabled());
  ASSERT_TRUE(QTest::qWaitFor([&] { return send->isEnabled(); }, 5000));
  // Each text uses template 8380, with the member's name and the shop name joined by "|&|" as
  // parameters.
  EXPECT_EQ(sent, (std::vector<QString>{QStringLiteral("13800000001 8380 甲|&|小店"),
                                        QStringLiteral("13800000003 8380 丙|&|小店")}));
  EXPECT_EQ(prompter.lastText(), QStringLiteral("已发送生日短信1条，未发送：丙"));

  // Leaving the memo saves its text to 生日短信.txt in GBK, which is why it is read back through
  // GbkToUtf8.
  Part<QPlainTextEdit>(f, "sMemo1")->setPlainText(QStringLiteral("[会员名]生日快乐"));
  f.sMemo1Exit();
  EXPECT_EQ(GbkToUtf8(shop.readFile(QStringLiteral("生日短信.txt")).toStdString()), "[会员名]生日快乐");
}
