// Returns: the rows of a receipt and of a goods code, the return lines they
// become, and the saving's limit on what comes back.
#include <gtest/gtest.h>

#include "cashier/returns/refund.h"
#include "cashier/settle/order_save.h"
#include "common/core/db/upgrade.h"
#include "tests/support/core/order_fixture.h"
#include "tests/support/core/temp_shop.h"

using namespace shop;
using namespace shop::till;

namespace {

// Checks returns end to end against a temporary shop database. A receipt lookup turns each sold
// line into an unticked RefundRow, and a return quantity can be set on it. ReturnLineOf turns the
// row into a negative SaleLine, and saving that line through BuildOrder and SaveOrder records it
// with a link to the receipt. Later lookups, given the current Sale, subtract what saved returns
// and lines already in the sale took back, and saving refuses a return beyond what was sold.
// Returns by goods code go through CodeRow and CodeAmount, and the last test covers the return_of
// column on an older database layout.
Money Yuan(double v) { return Money::FromDouble(v); }
const QDateTime kNow(QDate(2026, 3, 2), QTime(15, 0));

class Returns : public ::testing::Test {
 protected:
  db::Connection& conn() { return shop.conn(); }
  // Adds goods that use the barcode as the name and have a cost price of 4, then stores the
  // commission rule text in ticheng; an empty rule gives a commission of 0.00, as the code-return
  // test's last row shows.
  int64_t goods(const char* barcode, double price, const char* rule = "") {
    const int64_t id =
        shop::test::AddGoods(conn(), {.barcode = barcode, .name = barcode, .price = price, .costprice = 4});
    conn().exec("UPDATE goods SET ticheng = ?, addup_rate = 10 WHERE goods_id = ?", rule, id);
    return id;
  }
  // Saves a sale of the given lines as the till does; the order number it got.
  std::string save(const std::vector<SaleLine>& lines) {
    OrderInput in;
    in.lines = lines;
    for (const SaleLine& l : lines) in.due += l.subtotal;
    in.user = "收银员";
    // Each save is one second later than the one before, so orders saved within one test never
    // share a time.
    in.time = kNow.addSecs(++saves_);
    return SaveOrder(conn(), BuildOrder(in), in.time).orderNo;
  }
  // An index past the end fails the test but returns an empty RefundRow instead of reading out of
  // range, so the test can go on to its other checks.
  RefundRow row(const std::string& order, size_t i, const Sale& sale = {}) {
    ReceiptLookup r = LookUpReceipt(conn(), order, sale);
    EXPECT_LT(i, r.rows.size());
    return i < r.rows.size() ? r.rows[i] : RefundRow{};
  }
  shop::test::TempShop shop;
  int saves_ = 0;
};

}  // namespace

TEST_F(Returns, AReceiptListsItsGoodsUntickedAndTheTickedOnesBecomeReturnLines) {
  const int64_t a = goods("A", 10), b = goods("B", 5), c = goods("C", 2);
  shop::test::AddOrder(conn(), {.orderId = "60301100000",
                                .date = "2026-03-01 10:00:00",
                                .salesId = 1,
                                .lines = {{a, "A", 3, 30, 1.5}, {b, "B", 1, 5}, {c, "C", 2, 4}}});
  conn().exec("UPDATE orderlist SET cash = 20, yinlian = 10 WHERE order_id = '60301100000'");
  const ReceiptLookup r = LookUpReceipt(conn(), "60301100000", {});
  ASSERT_EQ(r.rows.size(), 3u);
  for (const RefundRow& x : r.rows) EXPECT_FALSE(x.ticked);
  EXPECT_EQ(r.sales_id, 1);
  EXPECT_EQ(r.kafu, Yuan(9));
  EXPECT_EQ(r.rows[0].row.quantity, "3");
  EXPECT_EQ(r.rows[0].row.amount, "30.00");
  // The return line negates the row: 3 units for 30.00 become -3 and -30, the cost of 3 × 4 = 12
  // becomes -12, and the 1.5 commission becomes -1.5.
  const SaleLine l = ReturnLineOf(r.rows[0]);
  EXPECT_EQ(l.kind, LineKind::ReturnOrder);
  EXPECT_EQ(l.quantity, -3);
  EXPECT_EQ(l.subtotal, Yuan(-30));
  EXPECT_EQ(l.costTotal, Yuan(-12));
  EXPECT_EQ(l.ticheng, Yuan(-1.5));
  EXPECT_EQ(l.returnOf, "60301100000");
  EXPECT_EQ(l.lineMark, kMarkReturn);
}

TEST_F(Returns, UnknownReceiptsGoneGoodsAndBuiltInRowsAreNotListed) {
  const int64_t a = goods("A", 10);
  shop::test::AddOrder(conn(),
                       {.orderId = "1",
                        .date = "2026-03-01",
                        .lines = {{a, "A", 1, 10}, {999, "gone", 1, 3}, {-2, "bk", 1, 20}, {a, "A", 0, 0}}});
  const ReceiptLookup r = LookUpReceipt(conn(), "1", {});
  // hadLines is true as soon as the receipt has any detail rows, even though only one row is
  // listed: goods 999 does not exist, -2 is a built-in row and the last row sold nothing.
  EXPECT_TRUE(r.hadLines);
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(r.rows[0].row.barcode, "A");
  EXPECT_FALSE(LookUpReceipt(conn(), "nope", {}).hadLines);
  // A bound value: a quote in the number finds nothing and breaks nothing.
  EXPECT_FALSE(LookUpReceipt(conn(), "1' OR '1'='1", {}).hadLines);
}

TEST_F(Returns, ThreeUnitsReturnedOneByOneAddUpToWhatWasPaid) {
  const int64_t a = goods("A", 10);
  shop::test::AddOrder(conn(), {.orderId = "R", .date = "2026-03-01", .lines = {{a, "A", 3, 10, 3}}});
  // Three units for 10.00 come back one at a time. The first two each take 10 / 3 rounded to 3.33,
  // and the last takes the rest, 10.00 - 6.66 = 3.34, so the parts add up exactly; the 3.00
  // commission splits evenly.
  const char* expected[] = {"3.33", "3.33", "3.34"};
  const char* commission[] = {"-1.00", "-1.00", "-1.00"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    RefundRow r = row("R", 0);
    // Each saved return lowers what the next lookup offers: 3, then 2, then 1.
    EXPECT_EQ(r.returnable(), 3 - i);
    ASSERT_EQ(SetReceiptRowQuantity(r, "1"), std::nullopt);
    EXPECT_EQ(r.row.amount, expected[i]);
    const SaleLine l = ReturnLineOf(r);
    EXPECT_EQ(l.ticheng.text2(), commission[i]);
    (void)save({l});
  }
  // Once all three units are back, the receipt offers no rows at all.
  EXPECT_TRUE(LookUpReceipt(conn(), "R", {}).rows.empty());
  EXPECT_EQ(conn().scalarText("SELECT total(subtotal) FROM order_detail WHERE return_of = 'R'"), "-10");
  EXPECT_EQ(conn().scalarText("SELECT total(ticheng) FROM order_detail WHERE return_of = 'R'"), "-3");
}

TEST_F(Returns, TheSameReceiptTwiceInOneSaleCountsTheLinesAlreadyThere) {
  const int64_t a = goods("A", 10);
  shop::test::AddOrder(conn(), {.orderId = "R", .date = "2026-03-01", .lines = {{a, "A", 3, 30}}});
  RefundRow first = row("R", 0);
  ASSERT_EQ(SetReceiptRowQuantity(first, "2"), std::nullopt);
  Sale sale;
  sale.lines.push_back(ReturnLineOf(first));
  // The sale already holds a 2-unit return of this receipt, so 1 unit is left, priced at 30 / 3 =
  // 10.00, and asking for 2 more is above what was sold.
  RefundRow second = row("R", 0, sale);
  EXPECT_EQ(second.returnable(), 1);
  EXPECT_EQ(second.row.amount, "10.00");
  EXPECT_EQ(SetReceiptRowQuantity(second, "2"), kAboveSold);
}

TEST_F(Returns, AReturnSettledAfterAnotherOfTheSameUnitsIsRefused) {
  const int64_t a = goods("A", 10);
  shop::test::AddOrder(conn(), {.orderId = "R", .date = "2026-03-01", .lines = {{a, "A", 3, 30}}});
  // Two tills (or a held return) made their lines before either was saved.
  const SaleLine one = ReturnLineOf(row("R", 0));
  const SaleLine other = ReturnLineOf(row("R", 0));
  (void)save({one});
  try {
    (void)save({other});
    FAIL() << "saved twice";
  } catch (const OrderError& e) {
    EXPECT_STREQ(e.what(), kReturnAboveSold);
  }
  // The refused save leaves nothing behind: one return detail row, and only the receipt and the
  // first return in orderlist.
  EXPECT_EQ(conn().scalarText("SELECT count(*) FROM order_detail WHERE return_of = 'R'"), "1");
  EXPECT_EQ(conn().scalarText("SELECT count(*) FROM orderlist"), "2");
}

TEST_F(Returns, QuantitiesThatAreNotAboveZeroOrNotNumbersAreRefused) {
  const int64_t a = goods("A", 10);
  shop::test::AddOrder(conn(), {.orderId = "R", .date = "2026-03-01", .lines = {{a, "A", 3, 30}}});
  // Zero, a negative, non-numbers, empty text and 4 (one above the 3 sold) are all refused, and a
  // refusal leaves the row's quantity at its listed 3.
  for (const char* text : {"0", "-1", "abc", "", "4"}) {
    SCOPED_TRACE(text);
    RefundRow r = row("R", 0);
    EXPECT_NE(SetReceiptRowQuantity(r, text), std::nullopt);
    EXPECT_EQ(r.row.quantity, "3");
  }
}

TEST_F(Returns, ByCodeTheCommissionFollowsTheGoodsRuleAndIsTakenBack) {
  struct Row {
    const char* name;
    const char* rule;
    double price;
    const char* quantity;
    const char* amount;
    const char* commission;
  };
  // Worked rules: 5% of 2 × 20 = 40.00 is 2.00, and 1.5 yuan per unit for 2 units is 3.00. No rule
  // gives 0.00. Each is negated on the return line.
  const Row rows[] = {
      {"percent of the amount", "5%", 20, "2", "40.00", "-2.00"},
      {"yuan per unit", "￥1.5", 7, "2", "14.00", "-3.00"},
      {"no rule", "", 7, "1", "7.00", "0.00"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const int64_t id = goods(r.name, r.price, r.rule);
    // A row found by goods code comes back already ticked and, being a code return, links to no
    // receipt.
    const std::optional<RefundRow> got = CodeRow(conn(), id, r.quantity);
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->ticked);
    EXPECT_EQ(got->row.amount, r.amount);
    const SaleLine l = ReturnLineOf(*got);
    EXPECT_EQ(l.kind, LineKind::ReturnCode);
    EXPECT_EQ(l.ticheng.text2(), r.commission);
    EXPECT_EQ(l.returnOf, "");
  }
}

TEST_F(Returns, TheCodeAmountIsQuantityTimesPriceHoweverOftenItIsLeft) {
  EXPECT_EQ(CodeAmount("3", Yuan(2.5)), Yuan(7.5));
  // The same arguments give the same 7.5 on a second call, so the call keeps no state. Text that
  // is not a number counts as one unit, giving the bare price 2.5.
  EXPECT_EQ(CodeAmount("3", Yuan(2.5)), Yuan(7.5));
  EXPECT_EQ(CodeAmount("x", Yuan(2.5)), Yuan(2.5));
}

TEST_F(Returns, TheSavingWritesTheLinkAndOlderFilesGetTheColumn) {
  const int64_t a = goods("A", 10);
  shop::test::AddOrder(conn(), {.orderId = "R", .date = "2026-03-01", .lines = {{a, "A", 1, 10}}});
  const std::string no = save({ReturnLineOf(row("R", 0))});
  EXPECT_EQ(conn().scalarText("SELECT return_of FROM order_detail WHERE order_id = ?", no), "R");
  // A plain sale line built by hand, with no return link, is saved as NULL in return_of rather
  // than as an empty string.
  const std::string sold = save({[] {
    SaleLine l;
    l.barcode = "A";
    l.quantity = 1;
    l.subtotal = Yuan(10);
    return l;
  }()});
  EXPECT_EQ(conn().scalarText("SELECT ifnull(return_of, 'NULL') FROM order_detail WHERE order_id = ?", sold),
            "NULL");

  shop::test::TempShop old({.oldLayout = true});
  EXPECT_FALSE(db::CheckField(old.conn(), "order_detail", "return_of"));
  // On the old layout the first PrepareShopDatabase adds the missing return_of column and reports
  // true; the second finds the column there and reports false.
  EXPECT_TRUE(db::PrepareShopDatabase(old.conn()));
  EXPECT_TRUE(db::CheckField(old.conn(), "order_detail", "return_of"));
  EXPECT_FALSE(db::PrepareShopDatabase(old.conn()));  // the start-up check finds it now
}
