// A return of a receipt paid from the card's stored value goes back onto the
// card: never more than the receipt's stored part (less what earlier returns
// of it put back) and never more than the refund; nothing else may carry a
// negative stored part.
#include <gtest/gtest.h>

#include <functional>

#include "cashier/settle/order_save.h"
#include "tests/support/core/temp_shop.h"
#include "tests/support/till/settle_fixtures.h"

namespace shop::till::test {
namespace {

using shop::test::TempShop;

// Fixed time of the card sale; every return below is saved some seconds or an hour after it, so it
// comes later than the receipt it returns.
const QDateTime kSoldAt(QDate(2026, 12, 16), QTime(10, 20, 30));

// 50.00 for 矿泉水 x2 (4.00) and 洗剪吹 (46.00), 20.00 of it from card 8001's
// balance of 500, the rest in cash.
std::string SellFromTheCard(db::Connection& c, const char* stored = "20") {
  // The amount due, 50, is the sum of the two line subtotals (4.00 + 46.00). The stored argument
  // sets how much of it comes off the card, so passing "0" gives a receipt paid wholly in cash.
  OrderInput in = CashSale(
      Yuan("50"), {Line({.quantity = "2", .subtotal = "4.00", .goodsId = "1"}),
                   Line({.barcode = "S001", .subtotal = "46.00", .costTotal = "0", .goodsId = "4"})});
  in.member = Member("8001");
  // With both the member and the stored part set, the sale takes 20 off card 8001: its balance
  // goes from 500 to the 480 that the tests check.
  in.stored = Yuan(stored);
  // Only the order number is kept, because a return refers back to its receipt through returnOf.
  return SaveOrder(c, BuildOrder(in), kSoldAt).orderNo;
}

// Callers pass a negative quantity and amount. The ReturnOrder kind together with returnOf is what
// makes a line a return of that receipt; a ReturnCode line has no receipt, and any stored part on
// it is refused.
SaleLine ReturnOf(const std::string& receipt, const char* quantity, const char* amount, const char* goodsId) {
  SaleLine l = Line({.quantity = quantity, .subtotal = amount, .costTotal = "0", .goodsId = goodsId});
  l.kind = LineKind::ReturnOrder;
  l.lineMark = 1;
  l.returnOf = receipt;
  return l;
}

// The amount due is the sum of the line subtotals, so sale lines mixed with return lines net
// against the refund: -2.00 + 3.50 = 1.50 is no refund at all. A negative stored part means money
// goes back onto the card. The card defaults to 8001, the card that paid the receipt.
OrderInput Return(const std::vector<SaleLine>& lines, const char* stored, const char* card = "8001") {
  Money due;
  for (const SaleLine& l : lines) due += l.subtotal;
  OrderInput in = CashSale(due, lines);
  in.member = Member(card);
  in.stored = Yuan(stored);
  in.time = kSoldAt.addSecs(3600);
  return in;
}

// The balance is read back as text, so the expectations compare strings such as "480", not money
// values.
std::string CardBalance(db::Connection& c, const char* card = "8001") {
  return c.scalarText("SELECT balance FROM member WHERE card_id = ?", std::string(card));
}

// For a refund, the proposal is the refund capped by the room, as a negative amount: room 20 and
// due -46 give -20.00, while room 20 and due -4 give -4.00. A zero or positive amount due proposes
// 0.00.
TEST(StoredBack, TheProposalIsTheSmallerOfTheRoomAndTheRefund) {
  struct Row {
    const char* name;
    const char* room;
    const char* due;
    const char* proposal;
  };
  const Row rows[] = {
      {"refund above the stored part", "20", "-46", "-20.00"},
      {"refund below it", "20", "-4", "-4.00"},
      {"no room: all cash", "0", "-46", "0.00"},
      {"nothing refunded", "20", "0", "0.00"},
      {"a sale, not a refund", "20", "5", "0.00"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(StoredBackProposal(Yuan(r.room), Yuan(r.due)).text2(), r.proposal) << r.name;
}

TEST(StoredBack, AReturnOfTheReceiptRaisesTheBalanceByItsStoredPartAtMost) {
  TempShop shop({.sample = true});
  auto& c = shop.conn();
  const std::string receipt = SellFromTheCard(c);
  ASSERT_EQ(CardBalance(c), "480");
  const std::vector<SaleLine> lines = {ReturnOf(receipt, "-1", "-46.00", "4")};
  // The room is the receipt's stored part, 20, for the card that paid it. Card 8002 gets none of
  // it.
  EXPECT_EQ(StoredBackRoom(c, {receipt}, "8001").text2(), "20.00");
  EXPECT_EQ(StoredBackRoom(c, {receipt}, "8002").text2(), "0.00") << "another card";

  // The -46 refund is split: 20 goes back onto the card and 26 is paid in cash.
  const SavedOrder saved = SaveOrder(c, BuildOrder(Return(lines, "-20")), kSoldAt.addSecs(3600));
  EXPECT_EQ(CardBalance(c), "500");
  // The stored part reads back from the columns: -46 = -26 cash - 20 onto the card.
  EXPECT_EQ(c.scalarText("SELECT total_money||'|'||cash FROM orderlist WHERE rowid = ?", saved.rowid),
            "-46.0|-26.0");
  // The room is spent, so a later return of the same receipt can put nothing more onto the card.
  EXPECT_EQ(StoredBackRoom(c, {receipt}, "8001").text2(), "0.00");
}

// After the first return of 2 the room is 20 - 2 = 18. The second return puts those 18 back, which
// brings the balance to 480 + 2 + 18 = 500. A third return asking 1 onto the card then finds no
// room.
TEST(StoredBack, PartialReturnsShareTheStoredPart) {
  TempShop shop({.sample = true});
  auto& c = shop.conn();
  const std::string receipt = SellFromTheCard(c);
  (void)SaveOrder(c, BuildOrder(Return({ReturnOf(receipt, "-1", "-2.00", "1")}, "-2")), kSoldAt.addSecs(60));
  EXPECT_EQ(StoredBackRoom(c, {receipt}, "8001").text2(), "18.00");
  (void)SaveOrder(c, BuildOrder(Return({ReturnOf(receipt, "-1", "-46.00", "4")}, "-18")),
                  kSoldAt.addSecs(120));
  EXPECT_EQ(CardBalance(c), "500");
  // The last unit comes back in cash only.
  const OrderInput last = Return({ReturnOf(receipt, "-1", "-2.00", "1")}, "-1");
  // If the save returns instead of throwing, the test fails; otherwise the exact message of the
  // refusal is checked.
  try {
    (void)SaveOrder(c, BuildOrder(last), kSoldAt.addSecs(180));
    FAIL() << "saved";
  } catch (const OrderError& e) {
    EXPECT_STREQ(e.what(), kStoredBackAboveOrder);
  }
  EXPECT_EQ(CardBalance(c), "500");
}

// Each row is refused and leaves the file as it was.
TEST(StoredBack, WhatIsNotAReturnOfTheCardsReceiptIsRefused) {
  // Each row builds its order from the receipt number. Rows that do not need the receipt simply
  // ignore the argument, so every row has the same std::function type.
  struct Row {
    const char* name;
    std::function<OrderInput(const std::string& receipt)> sale;
    const char* message;
  };
  // Why each row is refused: 25 is above the room of 20; 5 is above the 4.00 refunded; card 8002
  // has no room on this receipt; a return by code and a sale may carry no negative stored part;
  // and the mixed lines net to 1.50, which is no refund.
  const Row rows[] = {
      {"above the receipt's stored part",
       [](const std::string& r) { return Return({ReturnOf(r, "-1", "-46.00", "4")}, "-25"); },
       kStoredBackAboveOrder},
      {"above the refund",
       [](const std::string& r) { return Return({ReturnOf(r, "-2", "-4.00", "1")}, "-5"); },
       kStoredBackAboveRefund},
      {"onto another card",
       [](const std::string& r) { return Return({ReturnOf(r, "-1", "-46.00", "4")}, "-10", "8002"); },
       kStoredBackAboveOrder},
      {"a return by code",
       [](const std::string&) {
         SaleLine l = Line({.quantity = "-1", .subtotal = "-2.00", .goodsId = "1"});
         l.kind = LineKind::ReturnCode;
         return Return({l}, "-2");
       },
       kStoredNegative},
      {"a sale",
       [](const std::string&) {
         OrderInput in = CashSale(Yuan("2"), {Line({})});
         in.member = Member("8001");
         in.stored = Yuan("-2");
         return in;
       },
       kStoredNegative},
      {"returned goods and new goods that cost more",
       [](const std::string& r) {
         return Return({ReturnOf(r, "-1", "-2.00", "1"), Line({.subtotal = "3.50", .goodsId = "2"})}, "-1");
       },
       kStoredBackAboveRefund},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Each row gets a fresh shop and its own receipt, so one row cannot change another row's room
    // or balance.
    TempShop shop({.sample = true});
    auto& c = shop.conn();
    const std::string receipt = SellFromTheCard(c);
    // The picture of the whole database, taken before the save, shows that a refused save writes
    // nothing at all.
    const std::string before = DatabasePicture(c);
    try {
      (void)SaveOrder(c, BuildOrder(r.sale(receipt)), kSoldAt.addSecs(3600));
      ADD_FAILURE() << "saved";
    } catch (const OrderError& e) {
      EXPECT_STREQ(e.what(), r.message);
    }
    EXPECT_EQ(DatabasePicture(c), before);
  }
}

// A receipt sold with a stored part of 0 leaves no room, and neither does an empty list of
// receipts. A return of it with a stored part of 0 is still saved, and the balance stays at 500.
TEST(StoredBack, AReceiptPaidInCashLeavesNoRoom) {
  TempShop shop({.sample = true});
  auto& c = shop.conn();
  const std::string receipt = SellFromTheCard(c, "0");
  EXPECT_EQ(StoredBackRoom(c, {receipt}, "8001").text2(), "0.00");
  EXPECT_EQ(StoredBackRoom(c, {}, "8001").text2(), "0.00") << "no receipt";
  // The refund in cash goes through; the balance stays.
  (void)SaveOrder(c, BuildOrder(Return({ReturnOf(receipt, "-1", "-46.00", "4")}, "0")), kSoldAt.addSecs(60));
  EXPECT_EQ(CardBalance(c), "500");
}

// What the card may pay: never more than is left to pay after the other
// means, and nothing off the card on a refund.
TEST(CardPays, NeverAboveWhatIsDueNorOffTheCardOnARefund) {
  // The three amounts are the stored part, the amount due and what the other means pay. Worked
  // cases: 0.80 + 1 = 1.80 exactly fills the amount due, while 1 + 1 = 2 goes above it. A due of 0
  // leaves no room even for 1. On a refund a positive stored part is refused, but a negative one
  // passes this check.
  struct Row {
    const char* name;
    const char* stored;
    const char* due;
    const char* other;
    const char* refusal;  // "" allowed
  };
  const Row rows[] = {
      {"the whole amount due", "1.80", "1.80", "0", ""},
      {"above the amount due", "100", "1.80", "0", kStoredAboveDue},
      {"a fen above", "1.81", "1.80", "0", kStoredAboveDue},
      {"with the other means, exactly the rest", "0.80", "1.80", "1", ""},
      {"with the other means, above the rest", "1", "1.80", "1", kStoredAndOtherAboveDue},
      {"nothing due (a count card's use)", "1", "0", "0", kStoredAboveDue},
      {"off the card on a refund", "5", "-9.50", "0", kStoredOnRefund},
      {"onto the card on a refund", "-5", "-9.50", "0", ""},
      {"nothing from the card", "0", "-9.50", "0", ""},
  };
  for (const Row& r : rows) {
    // An empty result means the part is allowed; it is turned into "" so one column can hold both
    // outcomes.
    const auto why = StoredPartRefusal(Yuan(r.stored), Yuan(r.due), Yuan(r.other));
    EXPECT_EQ(why ? std::string(*why) : std::string(), r.refusal) << r.name;
  }
}

// Sale rows: the proposal is the smaller of the balance and the amount due less the other means
// (80 - 30 = 50 against 500 gives 50.00). Refund rows: it comes from the room (-9.50 due with room
// 5 gives -5.00, and room 0 gives 0.00).
TEST(CardPays, TheBoxProposesWhatTheCardMayPay) {
  struct Row {
    const char* name;
    const char* due;
    const char* other;
    const char* balance;
    const char* room;
    const char* proposal;
  };
  const Row rows[] = {
      {"the amount due, below the balance", "1.80", "0", "500", "0", "1.80"},
      {"the balance, below the amount due", "80", "0", "50", "0", "50.00"},
      {"the rest after the other means", "80", "30", "500", "0", "50.00"},
      {"no balance", "80", "0", "0", "0", "0.00"},
      {"a refund: the receipt's stored part", "-9.50", "0", "500", "5", "-5.00"},
      {"a refund of a receipt paid in cash", "-9.50", "0", "500", "0", "0.00"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(StoredPartProposal(Yuan(r.due), Yuan(r.other), Yuan(r.balance), Yuan(r.room)).text2(),
              r.proposal)
        << r.name;
}

// An order that reaches the save with a part the card may not pay is refused
// inside the transaction, and nothing of it is written.
TEST(CardPays, TheSaveChecksThePartAgain) {
  // Unlike the earlier tests, one shop and receipt serve every row. This works because each row
  // must be refused and leave the database as it found it.
  TempShop shop({.sample = true});
  auto& c = shop.conn();
  const std::string receipt = SellFromTheCard(c);
  struct Row {
    const char* name;
    std::function<BuiltOrder()> order;
    const char* message;
  };
  const Row rows[] = {
      {"above the amount due",
       [] {
         OrderInput in = CashSale(Yuan("1.80"), {Line({.subtotal = "1.80"})});
         in.member = Member("8001");
         BuiltOrder o = BuildOrder(in);
         // The stored part is changed after BuildOrder has already run. Set on the input,
         // BuildOrder would throw on it (as the last check shows), so only the save's own check is
         // exercised here.
         o.member->stored = Yuan("100");
         return o;
       },
       kStoredAboveDue},
      {"off the card on a refund",
       [&receipt] {
         BuiltOrder o = BuildOrder(Return({ReturnOf(receipt, "-1", "-46.00", "4")}, "0"));
         o.member->stored = Yuan("5");
         return o;
       },
       kStoredOnRefund},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string before = DatabasePicture(c);
    try {
      (void)SaveOrder(c, r.order(), kSoldAt.addSecs(3600));
      ADD_FAILURE() << "saved";
    } catch (const OrderError& e) {
      EXPECT_STREQ(e.what(), r.message);
    }
    EXPECT_EQ(DatabasePicture(c), before);
  }
  // BuildOrder refuses them before: the sale as the till hands it over.
  OrderInput above = CashSale(Yuan("1.80"), {Line({.subtotal = "1.80"})});
  above.member = Member("8001");
  above.stored = Yuan("100");
  EXPECT_THROW((void)BuildOrder(above), OrderError);
}

// ReturnedReceipts gives each receipt once, in the order it first appears, and skips plain sale
// lines: A, -, B, A gives A, B.
TEST(StoredBack, TheReceiptsOfTheLinesEachOnce) {
  const std::vector<SaleLine> lines = {ReturnOf("A", "-1", "-1", "1"), Line({}),
                                       ReturnOf("B", "-1", "-1", "2"), ReturnOf("A", "-1", "-1", "3")};
  EXPECT_EQ(ReturnedReceipts(lines), (std::vector<std::string>{"A", "B"}));
}

}  // namespace
}  // namespace shop::till::test
