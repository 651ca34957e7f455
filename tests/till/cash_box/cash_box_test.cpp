// The day's cash account and the drawer pulse.
#include "cashier/cash_box/cash_box.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "cashier/cash_box/cash_box_dialog.h"
#include "cashier/receipt/cash_drawer.h"
#include "cashier/receipt/till_receipts.h"
#include "tests/support/core/fixed_clock.h"
#include "tests/support/core/order_fixture.h"
#include "tests/support/core/temp_shop.h"
#include "tests/support/fake_printer.h"
#include "tests/support/scripted_prompter.h"
#include "tests/support/till_harness.h"

using namespace shop;
using namespace shop::till;
using shop::test::Part;

namespace {

// Orders in these tests sit on this day and one second on either side of it.
const QDate kDay(2026, 3, 2);
// Turns a decimal into Money so comparisons are exact.
Money M(double v) { return Money::FromDouble(v); }

class CashBox : public ::testing::Test {
 protected:
  db::Connection& conn() { return shop.conn(); }
  // An order of `cash` at the given time (its total is its cash).
  void order(const char* id, const char* date, double cash) {
    // A single line of barcode x, quantity 1, with the given subtotal.
    shop::test::AddOrder(
        conn(), {.orderId = id, .date = date, .lines = {{.barcode = "x", .amount = 1, .subtotal = cash}}});
  }
  shop::test::TempShop shop;
};

}  // namespace

TEST_F(CashBox, TheFirstOpeningOfTheDayMakesItsRowAndCountsTheDaysCash) {
  // Orders 1 and 5 each lie one second outside the day, testing both ends of its range.
  order("1", "2026-03-01 23:59:59", 100);  // yesterday
  order("2", "2026-03-02 00:00:00", 10);
  order("3", "2026-03-02", 0.1);  // no time: still the day
  order("4", "2026-03-02 23:59:59", 0.2);
  order("5", "2026-03-03 00:00:00", 1000);  // tomorrow
  // The day's recharge of 50 counts as cash coming in.
  shop::test::AddRecharge(conn(), "6", "2026-03-02 09:00:00", "8001", 50);
  // Income is 10 + 0.1 + 0.2 + 50 = 60.3. With no opening float and nothing taken out, the balance
  // is the same 60.3.
  const CashBoxRows r = RefreshCashBox(conn(), kDay);
  EXPECT_EQ(r.chushi, Money());
  EXPECT_EQ(r.jiezhang, Money());
  EXPECT_EQ(r.income, M(60.3));
  EXPECT_EQ(r.balance(), M(60.3));
  // The first refresh makes exactly one row for the day and stores the balance in jieyu.
  EXPECT_EQ(conn().scalarText("SELECT count(*) FROM cashbox WHERE cash_date = '2026-03-02'"), "1");
  EXPECT_EQ(conn().scalarText("SELECT jieyu FROM cashbox"), "60.3");
  (void)RefreshCashBox(conn(), kDay);
  // A second refresh of the same day updates its row and adds none.
  EXPECT_EQ(conn().scalarText("SELECT count(*) FROM cashbox"), "1");
}

TEST_F(CashBox, CashTakenOutAddsUpAndYesterdaysBalanceCarriesOver) {
  // Yesterday's row starts with an opening float of 50 and a NULL amount taken.
  conn().exec("INSERT INTO cashbox (cash_date, chushi, jiezhang, jieyu) VALUES ('2026-03-01', 50, NULL, 0)");
  order("1", "2026-03-01 10:00:00", 300);
  // 50 + 300 = 350 is stored as yesterday's balance by this refresh. YesterdayBalance then reads
  // it for the next day.
  EXPECT_EQ(RefreshCashBox(conn(), kDay.addDays(-1)).balance(),
            M(350));  // yesterday's last refresh stores it
  EXPECT_EQ(YesterdayBalance(conn(), kDay), M(350));
  // No row exists for the day before 03-01, so there is no balance at all rather than zero.
  EXPECT_EQ(YesterdayBalance(conn(), kDay.addDays(-1)), std::nullopt);

  // AddCashTaken makes the day's row when none exists; the second call adds to it for 200 in all.
  AddCashTaken(conn(), kDay, M(100));  // the day's row made by this write
  AddCashTaken(conn(), kDay, M(100));
  // Opening float 350, no sales, and 200 taken leaves a balance of 150.
  SetOpeningFloat(conn(), kDay, M(350));
  const CashBoxRows r = RefreshCashBox(conn(), kDay);
  EXPECT_EQ(r.jiezhang, M(200));
  EXPECT_EQ(r.balance(), M(150));
  // Adding 1 to a row whose jiezhang is NULL gives 1, not NULL.
  AddCashTaken(conn(), kDay.addDays(-1), M(1));  // a NULL jiezhang counts 0
  EXPECT_EQ(RefreshCashBox(conn(), kDay.addDays(-1)).jiezhang, M(1));
}

TEST(CashAmount, ParsesStrictly) {
  struct Row {
    const char* text;
    std::optional<double> value;
  };
  // Only plain decimals with an optional sign and surrounding blanks parse. Empty text, trailing
  // letters, an exponent and a currency sign all give nullopt.
  const Row rows[] = {{"100", 100},          {" 12.5 ", 12.5},      {"-20", -20},         {"", std::nullopt},
                      {"12a", std::nullopt}, {"1e3", std::nullopt}, {"￥5", std::nullopt}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    const auto got = ParseCashAmount(QString::fromUtf8(r.text));
    if (r.value)
      EXPECT_EQ(got, M(*r.value));
    else
      EXPECT_EQ(got, std::nullopt);
  }
}

TEST_F(CashBox, TheWindowTakesCashOutAndAsksAboveTheBalance) {
  shop::test::FixedClock clock(QDateTime(kDay, QTime(18, 0)));
  shop::test::ScriptedPrompter prompter;
  order("1", "2026-03-02 10:00:00", 150);
  TcashmgrForm f(conn());
  f.show();
  // Reads the second column of a top-level list row: row 0 is the opening float, 1 the income, 2
  // the cash taken and 3 the balance, as the checks below use them.
  auto value = [&](int row) { return Part<QTreeWidget>(f, "ListView")->topLevelItem(row)->text(1); };
  EXPECT_EQ(value(1), "150.00");

  // Opens the panel for taking cash out.
  Part<QPushButton>(f, "sBitBtn2")->click();
  auto* box = Part<QLineEdit>(f, "newEdit");
  box->setText("abc");
  // An invalid amount shows the warning and stays in the box to be corrected.
  Part<QPushButton>(f, "saveBtn")->click();
  EXPECT_EQ(prompter.lastText(), kCashAmountInvalid);
  EXPECT_EQ(box->text(), "abc");

  box->setText("100");
  // Return in the box saves as the button does: 150 − 100 leaves 50.
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_EQ(value(2), "100.00");
  EXPECT_EQ(value(3), "50.00");

  Part<QPushButton>(f, "sBitBtn2")->click();
  box->setText("60");
  // Taking 60 from a balance of 50 asks first. Answering no writes nothing and leaves the panel
  // open.
  prompter.answerNo();
  Part<QPushButton>(f, "saveBtn")->click();
  EXPECT_EQ(prompter.lastText(), kCashTakeAboveBalance);
  EXPECT_TRUE(Part<QWidget>(f, "Panel2")->isVisible());
  EXPECT_EQ(value(2), "100.00");
  prompter.answerYes();
  // After yes, 160 has been taken in all, so the balance is 150 − 160 = −10.
  Part<QPushButton>(f, "saveBtn")->click();
  EXPECT_EQ(value(3), "-10.00");

  Part<QPushButton>(f, "sBitBtn1")->click();
  // A negative opening float is accepted, and saving it closes its panel.
  Part<QLineEdit>(f, "todayEdit")->setText("-5");  // a correction
  Part<QPushButton>(f, "save2Btn")->click();
  EXPECT_EQ(value(0), "-5.00");
  EXPECT_FALSE(Part<QWidget>(f, "Panel1")->isVisible());
}

TEST(CashDrawer, ThePulseGoesAsOneRawJobAndFailuresSayWhy) {
  shop::test::FakePrinter printer;
  QString why;
  // The pulse goes to the printer named, with the reason and the operator.
  ASSERT_TRUE(PulseCashDrawer(printer, "POS58", kDrawerKeyReason, "收银员", &why));
  ASSERT_EQ(printer.rawJobs.size(), 1u);
  EXPECT_EQ(printer.rawJobs[0].printer, "POS58");
  // The exact bytes are fixed, so any change in the sequence sent fails here.
  EXPECT_EQ(printer.rawJobs[0].bytes, QByteArray("\x1B\x70\x00\x3C\xFF", 5));

  printer.failRaw = true;
  // The print system's own words are not passed on; the caller gets a fixed message.
  printer.failure = QStringLiteral("client-error-not-possible");  // the print system's words
  EXPECT_FALSE(PulseCashDrawer(printer, "POS58", SettleDrawerReason("60302150000"), "收银员", &why));
  EXPECT_EQ(why, QStringLiteral("打印机未接受任务"));
  // An empty printer name fails with its own reason.
  EXPECT_FALSE(PulseCashDrawer(printer, "", kDrawerKeyReason, "收银员", &why));
  EXPECT_EQ(why, QStringLiteral("未设置小票打印机"));
}

TEST(CashDrawer, InsertOnTheTillPulsesTheDrawerOfTheIniPrinter) {
  shop::test::TillHarness h;
  // The ini is written with \r\n line ends, as the till's file has them.
  h.writeIni("printer=POS58\r\n");
  auto w = h.make();
  w->OpenCashDrawer();
  // The pulse goes on the print line: the till does not wait for it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->receipts().idle(); }, 5000));
  ASSERT_EQ(h.printer->rawJobs.size(), 1u);
  EXPECT_EQ(h.printer->rawJobs[0].printer, "POS58");
  h.printer->failRaw = true;
  w->OpenCashDrawer();
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->receipts().idle(); }, 5000));
  // The failed pulse is reported on the status line, and no printer call ran on the window thread.
  EXPECT_TRUE(w->status1Text().startsWith(QStringLiteral("钱箱未打开：")));
  EXPECT_EQ(h.printer->windowThreadCalls(), 0);
}
