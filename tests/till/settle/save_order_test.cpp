// SaveOrder on a real shop file: what one settle writes, the guards checked
// inside the transaction, and a failure that leaves the file as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "cashier/settle/order_save.h"
#include "common/core/db/conventions.h"
#include "common/core/db/upgrade.h"
#include "tests/support/core/temp_shop.h"
#include "tests/support/till/settle_fixtures.h"

namespace shop::till::test {
namespace {

using shop::test::TempShop;

// This settle time yields order number 61216102030 in the first test, and the taken-number test
// reserves that very number first.
const QDateTime kSavedAt(QDate(2026, 12, 16), QTime(10, 20, 30));

// A member sale due 50.00, with 20.00 from stored value and so 30.00 left as cash. It has a gift
// line of 2 items and a line with ticheng 4.60, 3 items in all.
OrderInput MemberSale() {
  OrderInput in = CashSale(
      Yuan("50"),
      {Line({.quantity = "2", .subtotal = "4.00", .goodsId = "1", .gift = "1"}),
       Line({.barcode = "S001", .subtotal = "46.00", .costTotal = "0", .goodsId = "4", .ticheng = "4.60"})});
  in.member = Member("8001");
  in.member->points = 5;
  in.member->rateText = "90";
  in.stored = Yuan("20");
  in.salesId = 1;
  return in;
}

TEST(SaveOrder, WritesHeaderLinesGiftsAndTotalsOnce) {
  TempShop shop({.sample = true});
  auto& c = shop.conn();
  const SavedOrder saved = SaveOrder(c, BuildOrder(MemberSale()), kSavedAt);
  EXPECT_EQ(saved.orderNo, "61216102030");
  EXPECT_EQ(saved.quantityTotal, 3);

  // The header's cash is the amount due less stored value, 50 − 20 = 30, and its ticheng is the
  // sum over the lines, 0 + 4.6.
  EXPECT_EQ(c.scalarText(
                "SELECT order_id||'|'||card_id||'|'||total_money||'|'||cash||'|'||sales_id||'|'||send||'|'||"
                "ticheng||'|'||order_date||'|'||seller FROM orderlist WHERE rowid=?",
                saved.rowid),
            "61216102030|8001|50.0|30.0|1|0|4.6|2026-12-16 10:20:30|收银员");
  EXPECT_EQ(c.scalarText(
                "SELECT group_concat(barcode||':'||amount||':'||subtotal||':'||goods_id||':'||ticheng, ' ') "
                "FROM order_detail WHERE order_id=?",
                saved.orderNo),
            "6901234567892:2.0:4.0:1:0.0 S001:1.0:46.0:4:4.6");
  // Only the line marked gift yields a member_detail row.
  EXPECT_EQ(
      c.scalarText("SELECT card_id||'|'||goods_id||'|'||soldtime||'|'||seller||'|'||sold FROM member_detail"),
      "8001|1|2026-12-16|收银员|1.0");
  // The 20.00 taken from stored value leaves the balance at 480, buy_times rises by one, and
  // discount takes the rate text 90.
  EXPECT_EQ(c.scalarText(
                "SELECT addup||'|'||buy_times||'|'||balance||'|'||discount FROM member WHERE card_id='8001'"),
            "125.0|1|480.0|90");
  // The sales person's row gains the whole 50.00 and the 4.60 ticheng.
  EXPECT_EQ(c.scalarText("SELECT amount||'|'||ticheng FROM sales WHERE sales_id=1"), "50.0|4.6");
  // The other member is untouched.
  EXPECT_EQ(c.scalarText("SELECT buy_times||'|'||balance FROM member WHERE card_id='8002'"), "0|0.0");
}

TEST(SaveOrder, ATakenNumberMovesOnOneSecond) {
  TempShop shop({.sample = true});
  auto& c = shop.conn();
  // Reserving the number this time would yield forces the save onto the next second's number.
  c.exec("INSERT INTO orderlist (order_id, send) VALUES (?, 0)", db::OrderNo(kSavedAt));
  const SavedOrder saved = SaveOrder(c, BuildOrder(CashSale(Yuan("2"), {Line({})})), kSavedAt);
  EXPECT_EQ(saved.orderNo, db::OrderNo(kSavedAt.addSecs(1)));
  // The order's own time stays the settle's time.
  EXPECT_EQ(c.scalarText("SELECT order_date FROM orderlist WHERE rowid=?", saved.rowid),
            "2026-12-16 10:20:30");
}

TEST(SaveOrder, AFailingThirdLineLeavesTheFileAsItWas) {
  TempShop shop({.sample = true});
  auto& c = shop.conn();
  // The trigger lets two lines of an order in and aborts the third. The extra gift line therefore
  // fails only after the header and two lines are already written inside the transaction.
  c.execScript(
      "CREATE TRIGGER third_line BEFORE INSERT ON order_detail "
      "WHEN (SELECT count(*) FROM order_detail WHERE order_id = NEW.order_id) >= 2 "
      "BEGIN SELECT RAISE(ABORT, 'disk trouble'); END");
  const std::string before = DatabasePicture(c);
  OrderInput in = MemberSale();
  in.lines.push_back(Line({.goodsId = "2", .gift = "1"}));
  const BuiltOrder o = BuildOrder(in);
  // The save throws the engine's error, leaves the file exactly as the snapshot showed it, and
  // leaves no transaction open.
  EXPECT_THROW(SaveOrder(c, o, kSavedAt), db::DbError);
  EXPECT_EQ(DatabasePicture(c), before);
  EXPECT_FALSE(c.inTransaction());
}

// Each row pairs an engine result code and message with the text the cashier is shown.
TEST(SaveOrder, ErrorsAreToldInOurOwnWords) {
  struct Row {
    const char* name;
    int code;
    const char* engineText;
    const char* shown;
  } rows[] = {
      {"busy past the wait", 5, "database is locked", "订单未保存：数据库正忙，请稍后再试"},
      {"disk full", 13, "database or disk is full", "订单未保存：磁盘已满，未能保存"},
      {"a trigger", 19, "disk trouble", "订单未保存：数据库操作失败，请重试"},
      {"damaged", 11, "database disk image is malformed",
       "订单未保存：数据库文件已损坏或不是本系统的数据库文件"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(OrderSaveErrorText(db::DbError(r.code, r.engineText)), r.shown) << r.name;
}

// The stored value of 50 passed when the order was built, but it is above the 40 another
// connection has since committed, so the check inside the transaction refuses it.
TEST(SaveOrder, ABalanceLoweredElsewhereRefusesTheSave) {
  TempShop shop({.sample = true});
  auto& c = shop.conn();
  OrderInput in = MemberSale();
  in.member->rowid = std::get<int64_t>(*c.scalar("SELECT rowid FROM member WHERE card_id='8001'"));
  in.stored = Yuan("50");
  const BuiltOrder o = BuildOrder(in);
  // Another program spends from the card after it was applied at the till.
  shop.openConnection()->exec("UPDATE member SET balance = 40 WHERE card_id='8001'");
  const std::string before = DatabasePicture(c);
  try {
    (void)SaveOrder(c, o, kSavedAt);
    FAIL() << "saved";
  } catch (const OrderError& e) {
    EXPECT_STREQ(e.what(), kStoredAboveBalance);
    // The balance as it is now, for the till to show beside the refusal.
    ASSERT_TRUE(e.balanceNow);
    // balanceNow carries the balance read at the refusal, formatted to two places.
    EXPECT_EQ(e.balanceNow->text2(), "40.00");
  }
  EXPECT_EQ(DatabasePicture(c), before);
}

// What the guarded update would only raise: refused before anything is written.
TEST(SaveOrder, ANegativeStoredValuePartOrCountIsRefused) {
  TempShop shop({.sample = true});
  auto& c = shop.conn();
  struct Row {
    const char* name;
    std::function<void(BuiltOrder&)> edit;
    const char* message;
  } rows[] = {
      {"stored value", [](BuiltOrder& o) { o.member->stored = Yuan("-30"); }, kStoredNegative},
      {"count-card uses", [](BuiltOrder& o) { o.member->countUses = -3; }, kUsesNegative},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The order is edited after BuildOrder, so the refusal can only come from SaveOrder's own
    // guard.
    BuiltOrder o = BuildOrder(MemberSale());
    r.edit(o);
    const std::string before = DatabasePicture(c);
    try {
      (void)SaveOrder(c, o, kSavedAt);
      ADD_FAILURE() << "saved";
    } catch (const OrderError& e) {
      EXPECT_STREQ(e.what(), r.message);
    }
    EXPECT_EQ(DatabasePicture(c), before);
  }
  // Nor does the settle build such an order.
  OrderInput in = MemberSale();
  in.stored = Yuan("-1");
  EXPECT_THROW(BuildOrder(in), OrderError);
}

// The other program holds the file a while: the save waits its turn and
// goes through whole, telling its caller it waits.
TEST(SaveOrder, ABusyFileIsWaitedForAndTheWholeSaveTriedAgain) {
  TempShop shop({.sample = true});
  auto& c = shop.conn();
  auto other = shop.openConnection();
  // The other connection's open transaction holds a pending write, so each try of the save finds
  // the file busy.
  auto held = std::make_unique<db::Transaction>(*other);
  other->exec("UPDATE member SET balance = balance + 100 WHERE card_id = '8001'");
  db::BusyRetry retry;
  retry.perTry = std::chrono::milliseconds(20);
  int waits = 0;
  // onBusy runs once per wait. On the third wait it commits and releases the other transaction, so
  // the next try can go through.
  retry.onBusy = [&](std::chrono::milliseconds) {
    if (++waits == 3) {
      held->commit();
      held.reset();
    }
  };
  const SavedOrder saved = SaveOrder(c, BuildOrder(MemberSale()), kSavedAt, retry);
  EXPECT_EQ(waits, 3);
  // The save lands once with its header and both lines, none of it written before the lock
  // cleared.
  EXPECT_EQ(c.scalarText("SELECT count(*) FROM orderlist WHERE order_id = ?", saved.orderNo), "1");
  EXPECT_EQ(c.scalarText("SELECT count(*) FROM order_detail WHERE order_id = ?", saved.orderNo), "2");
}

TEST(SaveOrder, TheWholeBalanceCanBeSpent) {
  TempShop shop({.sample = true});
  auto& c = shop.conn();
  // The stored balance lies a hair above 20.4. Spending 20.4 must leave exactly 0, not a leftover
  // of about 2e-15.
  c.exec("UPDATE member SET balance = 20.3 + 0.1 WHERE card_id='8001'");  // 20.400000000000002
  OrderInput in = MemberSale();
  in.stored = Yuan("20.4");
  (void)SaveOrder(c, BuildOrder(in), kSavedAt);
  EXPECT_EQ(c.scalarText("SELECT balance FROM member WHERE card_id='8001'"), "0");
}

TEST(SaveOrder, CountCardUsesAreCheckedAndTaken) {
  TempShop shop({.sample = true});
  auto& c = shop.conn();
  // A count card with 5 uses, 1 already spent. Taking 2 leaves count at 3 and count_spent at 3.
  c.exec("INSERT INTO member (card_id, cardtype, count, count_spent, balance) VALUES ('C1', -1, 5, 1, 0)");
  OrderInput in = CashSale(
      Yuan("0"), {Line({.barcode = "次卡消费", .quantity = "2", .subtotal = "0.00", .goodsId = "-1"})});
  in.member = Member("C1");
  in.member->countUses = 2;
  (void)SaveOrder(c, BuildOrder(in), kSavedAt);
  EXPECT_EQ(c.scalarText("SELECT count||'|'||count_spent FROM member WHERE card_id='C1'"), "3|3");

  // Asking for 4 of the 3 left is refused, and the card and the order list stay as the first save
  // left them.
  in.member->countUses = 4;
  try {
    (void)SaveOrder(c, BuildOrder(in), kSavedAt.addSecs(5));
    FAIL() << "saved";
  } catch (const OrderError& e) {
    EXPECT_STREQ(e.what(), kUsesAboveCount);
  }
  EXPECT_EQ(c.scalarText("SELECT count||'|'||count_spent FROM member WHERE card_id='C1'"), "3|3");
  EXPECT_EQ(c.scalarText("SELECT count(*) FROM orderlist"), "1");
}

TEST(SaveOrder, TheMemberUpdateChangesExactlyOneRow) {
  TempShop shop({.sample = true});
  auto& c = shop.conn();
  // Two rows share a card number (the table has no key): the one applied is updated.
  c.exec("INSERT INTO member (card_id, balance, buy_times) VALUES ('8001', 7, 0)");
  const int64_t second = c.lastInsertRowid();
  OrderInput in = MemberSale();
  in.stored = Money();
  in.member->rowid = second;
  (void)SaveOrder(c, BuildOrder(in), kSavedAt);
  // Only the chosen second row gains a purchase, giving 0 for the first row and 1 for the second.
  EXPECT_EQ(c.scalarText("SELECT group_concat(buy_times, ',') FROM (SELECT buy_times FROM member "
                         "WHERE card_id='8001' ORDER BY rowid)"),
            "0,1");

  // Without a rowid, a card with two rows is refused as not unique. A rowid that matches no row is
  // refused as not found, and neither case writes an order.
  struct Row {
    const char* name;
    std::optional<int64_t> rowid;
    const char* message;
  } rows[] = {
      {"recalled_sale_with_two_rows", std::nullopt, kMemberNotUnique},
      {"row_gone", 9999, kMemberNotFound},
  };
  for (const auto& r : rows) {
    in.member->rowid = r.rowid;
    try {
      (void)SaveOrder(c, BuildOrder(in), kSavedAt.addSecs(10));
      ADD_FAILURE() << r.name << ": saved";
    } catch (const OrderError& e) {
      EXPECT_STREQ(e.what(), r.message) << r.name;
    }
  }
  EXPECT_EQ(c.scalarText("SELECT count(*) FROM orderlist"), "1");
}

// Card 8002 has a single row, so a recalled sale with no rowid still finds and updates it.
TEST(SaveOrder, ARecalledSaleWithoutRowTakesTheSingleRowOfItsCard) {
  TempShop shop({.sample = true});
  auto& c = shop.conn();
  OrderInput in = MemberSale();
  in.member->card_id = "8002";
  in.stored = Money();
  (void)SaveOrder(c, BuildOrder(in), kSavedAt);
  EXPECT_EQ(c.scalarText("SELECT buy_times FROM member WHERE card_id='8002'"), "1");
}

// Sales id 42 is refused as gone, and nothing reaches the order list.
TEST(SaveOrder, AGoneSalesPersonRefusesTheSave) {
  TempShop shop({.sample = true});
  auto& c = shop.conn();
  OrderInput in = CashSale(Yuan("2"), {Line({})});
  in.salesId = 42;
  try {
    (void)SaveOrder(c, BuildOrder(in), kSavedAt);
    FAIL() << "saved";
  } catch (const OrderError& e) {
    EXPECT_STREQ(e.what(), kSalesPersonGone);
  }
  EXPECT_EQ(c.scalarText("SELECT count(*) FROM orderlist"), "0");
}

// A sale with no member writes no member_detail row, leaves every member's addup, buy_times and
// balance as before, and stores an empty card_id.
TEST(SaveOrder, SaleWithoutMemberWritesNoMemberRows) {
  TempShop shop({.sample = true});
  auto& c = shop.conn();
  const std::string members = c.scalarText("SELECT group_concat(addup||buy_times||balance) FROM member");
  (void)SaveOrder(c, BuildOrder(CashSale(Yuan("2"), {Line({.gift = "1"})})), kSavedAt);
  EXPECT_EQ(c.scalarText("SELECT count(*) FROM member_detail"), "0");
  EXPECT_EQ(c.scalarText("SELECT group_concat(addup||buy_times||balance) FROM member"), members);
  EXPECT_EQ(c.scalarText("SELECT card_id FROM orderlist"), "");
}

}  // namespace
}  // namespace shop::till::test

namespace shop::till::test {
namespace {

// PrepareShopDatabase returns true when it has to recreate the dropped index, and false on a
// second run that finds the index present.
TEST(UnsentIndex, AnOlderFileGetsItAtTheStartCheck) {
  shop::test::TempShop shop({.sample = true});
  auto& c = shop.conn();
  const char* find = "SELECT 1 FROM sqlite_master WHERE type='index' AND name='orderlist_send_ix'";
  ASSERT_TRUE(c.scalar(find));
  c.execScript("DROP INDEX orderlist_send_ix");
  EXPECT_TRUE(db::PrepareShopDatabase(c));
  EXPECT_TRUE(c.scalar(find));
  EXPECT_FALSE(db::PrepareShopDatabase(c));
}

}  // namespace
}  // namespace shop::till::test
