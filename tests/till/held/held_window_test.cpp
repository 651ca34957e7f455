// Holding and taking back sales on the till window (F11, the held-order
// window's recall): the sale leaves the screen whole and comes back whole,
// with its member as the card is now and its salesperson by code.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>

#include "cashier/held/held_orders.h"
#include "cashier/held/held_orders_dialog.h"
#include "cashier/sale/sale_engine.h"
#include "common/core/text/textfile.h"
#include "tests/support/till/sale_window_fixture.h"

using namespace shop;
using namespace shop::till;
using shop::test::kCrisps;
using shop::test::kTea;
using shop::test::kWater;
using shop::test::Part;
using shop::test::SaleWindow;

namespace {

// Test fixture that holds a sale through the till window. The index is read back after each hold,
// and setHeader can rewrite the newest entry in the index file afterwards.
class HeldWindow : public SaleWindow {
 public:
  // The till asks before holding, so the yes is queued before F11 is pressed. An empty index gives
  // an empty number, which lets callers tell that nothing was held.
  QString holdWithF11() {
    prompter.answerYes();
    press(Qt::Key_F11);
    const HeldIndex index = ReadHeldIndex(shop.dir());
    return index.items.empty() ? QString() : index.items.back().no;
  }
  // Gives the newest entry a member and a salesperson, as a hold with them would.
  void setHeader(const QString& card, const QString& salesNo) {
    // back() needs at least one entry, so a hold must come first. ismember follows the card: an
    // empty card means no member.
    HeldIndex index = ReadHeldIndex(shop.dir());
    index.items.back().card_id = card;
    index.items.back().ismember = !card.isEmpty();
    index.items.back().sales_no = salesNo;
    // ASSERT_TRUE inside a void helper ends only the helper, not the calling test.
    ASSERT_TRUE(
        SaveFileAtomically((shop.dir() + kHeldIndexName).toStdString(), HeldIndexBytes(index).toStdString()));
  }
};

}  // namespace

TEST(HeldOrders, F11HoldsTheSaleAndTheRecallBringsItBack) {
  HeldWindow t;
  TmainForm& w = t.open();
  t.scan(kWater);
  t.scan(kTea);
  const QString no = t.holdWithF11();
  EXPECT_EQ(no, "60302150000");
  // The first box shown is the hold confirmation.
  EXPECT_EQ(t.prompter.boxes().at(0).text, QStringLiteral("是否进行挂单操作？"));
  EXPECT_EQ(t.rows(), 0);
  EXPECT_EQ(Part<QLabel>(w, "liushuiLbl")->text(), QStringLiteral("小票流水号：") + no);

  // Taking the sale back restores its rows and removes both its index entry and its lines file.
  ASSERT_TRUE(w.qudan(no));
  ASSERT_EQ(t.rows(), 2);
  EXPECT_EQ(t.cell(0, kCellBarcode), kWater);
  EXPECT_EQ(t.cell(1, kCellSubtotal), "3.50");
  // 5.50 is water's 2.00 plus tea's 3.50.
  EXPECT_EQ(Part<QLineEdit>(w, "realmoneyEdit")->text(), "5.50");
  EXPECT_TRUE(ReadHeldIndex(t.shop.dir()).items.empty());
  EXPECT_FALSE(QFile::exists(HeldLinesPath(t.shop.dir(), no)));
}

TEST(HeldOrders, TheIndexItemKeepsThePointsAsShownAndTheSaleAtUnitPrices) {
  HeldWindow t;
  t.conn().exec("UPDATE member SET addup = 130.5, exchange = 10 WHERE card_id = '8001'");
  t.conn().exec("UPDATE goods SET price2 = 0 WHERE barcode = ?",
                std::string(kWater));  // the card's rate applies
  TmainForm& w = t.open();
  t.scan(kWater);
  // The amount due becomes 1.80, which is 2.00 × 0.9, and the points field reads 120.5 where addup
  // was set to 130.5 and exchange to 10.
  w.ApplyCardAgain("8001");  // 90 per cent off: the amount due is below the sale at unit prices
  ASSERT_EQ(Part<QLineEdit>(w, "addupEdit")->text(), "120.5");
  ASSERT_EQ(Part<QLineEdit>(w, "realmoneyEdit")->text(), "1.80");
  ASSERT_FALSE(t.holdWithF11().isEmpty());
  const HeldIndex index = ReadHeldIndex(t.shop.dir());
  ASSERT_EQ(index.items.size(), 1u);
  // The entry keeps the points as they were shown, and its sum at unit prices, 2.00 rather than
  // the 1.80 due.
  EXPECT_EQ(index.items[0].jifen, "120.5");
  EXPECT_EQ(index.items[0].sum, "2.00");
}

TEST(HeldOrders, TheHeldOrderWindowListsNewestFirst) {
  HeldWindow t;
  TmainForm& w = t.open();
  t.scan(kWater);
  const QString a = t.holdWithF11();
  // The second hold is made at a later time than the first.
  t.clock.advanceSecs(60);
  t.scan(kTea);
  const QString b = t.holdWithF11();
  // The callback always answers true.
  TguadanForm form(
      t.shop.dir(), [](const QString&) { return true; }, &w);
  auto* list = Part<QTreeWidget>(form, "gdListView");
  ASSERT_EQ(list->topLevelItemCount(), 2);
  EXPECT_EQ(list->topLevelItem(0)->text(0), b);
  EXPECT_EQ(list->topLevelItem(1)->text(0), a);
  // Column 2 is the sum with the ￥ sign: the newest hold holds tea alone, 3.50.
  EXPECT_EQ(list->topLevelItem(0)->text(2), QStringLiteral("￥3.50"));
  EXPECT_EQ(list->topLevelItem(0)->text(4), "");  // no salesperson
  EXPECT_EQ(list->topLevelItem(0)->text(5), "");  // no member
  // The newest entry starts selected, so deleteClick drops b from the list, from the index and
  // from the lines on disk.
  EXPECT_EQ(form.selectedNo(), b);
  form.deleteClick();
  EXPECT_EQ(list->topLevelItemCount(), 1);
  EXPECT_EQ(ReadHeldIndex(t.shop.dir()).items.size(), 1u);
  EXPECT_FALSE(QFile::exists(HeldLinesPath(t.shop.dir(), b)));
}

TEST(HeldOrders, RecallOverASaleAsksToHoldIt) {
  HeldWindow t;
  TmainForm& w = t.open();
  t.scan(kWater);
  const QString held = t.holdWithF11();
  // The hold made during the recall falls at a later second than the first hold.
  t.clock.advanceSecs(5);
  t.scan(kTea);

  // Refusing to hold the sale on screen stops the recall: tea stays and the index still has one
  // entry.
  t.prompter.answerNo();
  EXPECT_FALSE(w.qudan(held));
  ASSERT_EQ(t.rows(), 1);
  EXPECT_EQ(t.cell(0, kCellBarcode), kTea);
  EXPECT_EQ(ReadHeldIndex(t.shop.dir()).items.size(), 1u);

  // Agreeing holds tea and brings water back. The index still has one entry, now tea's 3.50,
  // because water's entry was taken out.
  t.prompter.answerYes();
  EXPECT_TRUE(w.qudan(held));
  ASSERT_EQ(t.rows(), 1);
  EXPECT_EQ(t.cell(0, kCellBarcode), kWater);
  const HeldIndex index = ReadHeldIndex(t.shop.dir());
  ASSERT_EQ(index.items.size(), 1u);
  EXPECT_EQ(index.items[0].sum, "3.50");
}

TEST(HeldOrders, TheMemberComesBackAsTheCardIsNow) {
  struct Row {
    const char* name;
    const char* mtype;
    int status;
    const char* subtotal;
    bool member;
  };
  const Row rows[] = {
      {"as held: the class's special price", "金卡", -1, "3.00", true},
      {"class changed: its member price", "银卡", -1, "6.00", true},
      {"card disabled: no member", "金卡", 0, "6.50", false},
  };
  // Each row gets a fresh window, so no state carries between rows. Crisps is held, the entry then
  // gets card 8001 and salesperson "01", and the card's class or status is changed before the
  // recall.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HeldWindow t;
    TmainForm& w = t.open();
    t.scan(kCrisps);
    const QString no = t.holdWithF11();
    t.setHeader("8001", "01");
    t.conn().exec("UPDATE member SET mtype = ?, status = ? WHERE card_id = '8001'", row.mtype, row.status);
    // Clearing the prompter first means the warning count below sees only the recall's boxes.
    t.prompter.clear();
    ASSERT_TRUE(w.qudan(no));
    EXPECT_EQ(t.cell(0, kCellSubtotal), row.subtotal);
    EXPECT_EQ(w.sale().ismember, row.member);
    // A card that is disabled comes back without a member, with a single warning and the plain
    // price.
    EXPECT_EQ(t.prompter.count(ui::BoxKind::Warning), row.member ? 0 : 1);
    // In every row the salesperson is found by code: id 1 in the shell, and "01" in the field.
    EXPECT_EQ(w.shell().sales_id, 1);
    EXPECT_EQ(Part<QLineEdit>(w, "salesEdit")->text(), "01");
  }
}

TEST(HeldOrders, ABrokenLinesFileLeavesTheSaleAndTheEntry) {
  HeldWindow t;
  TmainForm& w = t.open();
  t.scan(kWater);
  const QString no = t.holdWithF11();
  // The lines file of this hold is overwritten with text that is not a held sale.
  t.shop.writeFile(no + ".txt", "not a held sale");
  t.prompter.clear();
  // A recall that fails shows one error, adds no rows and keeps the entry.
  EXPECT_FALSE(w.qudan(no));
  EXPECT_EQ(t.rows(), 0);
  EXPECT_EQ(t.prompter.count(ui::BoxKind::Error), 1);
  EXPECT_EQ(ReadHeldIndex(t.shop.dir()).items.size(), 1u);
}

TEST(HeldOrders, KeysAndButtonsOpenTheTillsWindows) {
  HeldWindow t;
  TmainForm& w = t.open();
  // Each key or button opens one window, checked in the same order as the presses: F12, the cash
  // box button, F4, F2, F3.
  t.press(Qt::Key_F12);
  Part<QToolButton>(w, "cashboxBtn")->click();
  t.press(Qt::Key_F4);
  t.press(Qt::Key_F2);
  t.press(Qt::Key_F3);
  EXPECT_EQ(t.dialogsShown, (std::vector<QString>{"TguadanForm", "TcashmgrForm", "TtongjiForm",
                                                  "TbirthRemindForm", "TgoodsqueryForm"}));
}

// The held lines would recount past the money bound: nothing changes, not
// the entry and not the sale on the till, which is not held for nothing.
TEST(HeldOrders, ALinesFileBeyondTheBoundsLeavesTheSaleOnScreenAndTheEntry) {
  HeldWindow t;
  TmainForm& w = t.open();
  t.scan(kWater);
  const QString no = t.holdWithF11();
  // The water line's price becomes 999999999999.00, and the first quantity after it becomes 99999.
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(HeldLinesPath(t.shop.dir(), no).toStdString(), &bytes));
  // The file's price cell made the largest a box takes, its quantity too.
  const std::string price = "\"2.00\"";
  const size_t at = bytes.find(price);
  ASSERT_NE(at, std::string::npos) << bytes;
  bytes.replace(at, price.size(), "\"999999999999.00\"");
  // Searching from the price's offset picks the quantity that follows that price. Four characters
  // are replaced, the length of "1" with its quotes and comma.
  const size_t q = bytes.find("\"1\",", at);
  ASSERT_NE(q, std::string::npos) << bytes;
  bytes.replace(q, 4, "\"99999\",");
  ASSERT_TRUE(WriteRawFile(HeldLinesPath(t.shop.dir(), no).toStdString(), bytes));
  // The index bytes are kept so they can be compared byte for byte after the failed recall.
  const QByteArray index = t.shop.readFile(kHeldIndexName);
  t.clock.advanceSecs(5);
  t.scan(kTea);
  t.prompter.clear();

  // The recall fails before the tea sale is held. Only the broken-lines message appears, tea stays
  // on screen at 3.50, and the index bytes are unchanged.
  EXPECT_FALSE(w.qudan(no));
  ASSERT_EQ(t.prompter.boxes().size(), 1u);
  EXPECT_EQ(t.prompter.boxes().at(0).text, kHeldLinesBroken + QString::fromUtf8(kLineAmountBeyondBound));
  ASSERT_EQ(t.rows(), 1);
  EXPECT_EQ(t.cell(0, kCellBarcode), kTea);
  EXPECT_EQ(Part<QLineEdit>(w, "realmoneyEdit")->text(), "3.50");
  EXPECT_EQ(t.shop.readFile(kHeldIndexName), index);
}
