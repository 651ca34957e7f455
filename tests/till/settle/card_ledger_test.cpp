// The ledger of a member's card through its sales and returns: the points,
// count-card uses and stored value after every step, worked out by hand, the
// sale and its returns side by side in one row. Each step goes through the
// till's own units: the engine prices the sale for the card, the return
// window's rows make the return lines, the settle works out the points and
// the saving books them.
#include <gtest/gtest.h>

#include "cashier/member_card/db_member_data.h"
#include "cashier/member_card/member_card.h"
#include "cashier/returns/refund.h"
#include "cashier/sale/db_pricing_data.h"
#include "cashier/sale/sale_engine.h"
#include "cashier/settle/order_save.h"
#include "common/core/db/upgrade.h"
#include "common/core/text/numbers.h"
#include "tests/support/core/order_fixture.h"
#include "tests/support/core/temp_shop.h"
#include "tests/support/till/settle_fixtures.h"

namespace shop::till::test {
namespace {

using shop::test::TempShop;

constexpr const char kBox[] = "9900000000001";  // 礼盒 30.00, one point per 10.00

// What a step does; the card's figures after it follow in the row.
struct Step {
  enum Kind {
    Sell,           // `units` boxes to card 8002, `stored` of it from the card
    ReturnReceipt,  // `units` boxes back from sale number `sale`, `stored` onto the card
    ReturnCode,     // `units` boxes back by barcode, card 8002 on the return
    RateTo,         // the boxes' points rate changes to `rate`
    CountUse,       // `units` uses of count card 8003
    NothingBack,    // sale number `sale` lists nothing to return
  } kind;
  const char* day;  // the till's date, "yyyy-MM-dd" (holiday 10-01 to 10-07)
  int units = 0;
  const char* stored = "0";
  int sale = 1;
  double rate = 0;
  // After the step: "points|uses left/uses taken|balance" of the card.
  const char* card = "";
};

struct LedgerCase {
  const char* name;
  std::vector<Step> steps;
  bool before = false;  // the first sale saved as a till did before lines kept their points
};

void PrintTo(const LedgerCase& c, std::ostream* os) { *os << c.name; }

class Ledger {
 public:
  Ledger() : pricing_(shop_.conn()), members_(shop_.conn()), engine_(pricing_, settings_) {
    auto& c = shop_.conn();
    settings_.holidayDoubleOn = true;
    settings_.holidayFrom = QDate(2026, 10, 1);
    settings_.holidayTo = QDate(2026, 10, 7);
    boxId_ = shop::test::AddGoods(c, {.barcode = kBox, .name = "礼盒", .price = 30, .costprice = 10});
    c.exec("UPDATE goods SET addup_rate = 10, price2 = 0 WHERE goods_id = ?", boxId_);
    c.exec("UPDATE member SET discount = 100, balance = 100 WHERE card_id = '8002'");
    c.exec(
        "INSERT INTO member (card_id, name, tel, discount, addup, exchange, balance, status, cardtype, "
        "count, count_spent, enddate) VALUES ('8003', '王五', '13800000003', 100, 0, 0, 0, -1, -1, 5, 0, "
        "'2031-12-31 23:59:59.999')");
  }

  void run(const Step& s, bool before) {
    now_ = QDateTime(QDate::fromString(s.day, "yyyy-MM-dd"), QTime(10, 0).addSecs(++steps_));
    switch (s.kind) {
      case Step::Sell:
        receipts_.push_back(before ? SaleAsBefore(s.units) : Sell(s.units, s.stored));
        return;
      case Step::ReturnReceipt:
        ReturnReceipt(receipts_.at(s.sale - 1), s.units, s.stored);
        return;
      case Step::ReturnCode:
        ReturnCode(s.units);
        return;
      case Step::RateTo:
        shop_.conn().exec("UPDATE goods SET addup_rate = ? WHERE goods_id = ?", s.rate, boxId_);
        return;
      case Step::CountUse:
        receipts_.push_back(CountUse(s.units));
        return;
      case Step::NothingBack: {
        const ReceiptLookup r = LookUpReceipt(shop_.conn(), receipts_.at(s.sale - 1), Sale{});
        EXPECT_TRUE(r.hadLines);
        EXPECT_TRUE(r.rows.empty()) << "a count card's use is no goods";
        return;
      }
    }
  }

  std::string card(const char* id) {
    auto st = shop_.conn().prepare(
        "SELECT round(addup, 4), count, count_spent, round(balance, 4) FROM member WHERE card_id = ?");
    st.bind(1, std::string(id));
    if (!st.step()) return "no card";
    return NumberText(st.getDouble(0)) + "|" + st.text(1) + "/" + st.text(2) + "|" +
           NumberText(st.getDouble(3));
  }

 private:
  // The settle: the points, then the order saved whole.
  std::string Settle(Sale& sale, const char* stored) {
    auto& c = shop_.conn();
    if (sale.ismember) ComputeSettlePoints(c, sale, settings_, now_.date());
    OrderInput in = CashSale(sale.totals.due, sale.lines);
    in.stored = Yuan(stored);
    in.time = now_;
    if (sale.ismember) {
      OrderMember m = Member(sale.card_id.c_str());
      m.rowid = sale.memberRowid;
      m.points = sale.jf_addup;
      m.rateText = sale.zhekou;
      if (sale.cika && sale.countUse) m.countUses = sale.countUse->uses;
      in.member = m;
    }
    return SaveOrder(c, BuildOrder(in), now_).orderNo;
  }

  void Card(Sale& sale, const std::string& id) {
    const ApplyResult r = ApplyMemberCardText(members_, engine_, sale, id, now_);
    EXPECT_FALSE(r.refusal) << r.refusal->toStdString();
  }

  std::string Sell(int units, const char* stored) {
    Sale sale;
    Card(sale, "8002");
    for (int i = 0; i < units; ++i) (void)engine_.Scan(sale, kBox, now_);
    return Settle(sale, stored);
  }

  // The sale as an older till saved it: its lines without their points.
  std::string SaleAsBefore(int units) {
    const std::string no = "6100" + std::to_string(steps_) + "0000000";
    shop::test::AddOrder(shop_.conn(), {.orderId = no.substr(0, 11),
                                        .date = now_.toString("yyyy-MM-dd hh:mm:ss").toStdString(),
                                        .cardId = "8002",
                                        .lines = {{boxId_, kBox, double(units), 30.0 * units}}});
    const double f = HolidayDoubles(settings_, now_.date()) ? 2 : 1;
    shop_.conn().exec("UPDATE member SET addup = addup + ? WHERE card_id = '8002'", 3.0 * units * f);
    return no.substr(0, 11);
  }

  void ReturnReceipt(const std::string& receipt, int units, const char* stored) {
    Sale sale;
    const ReceiptLookup r = LookUpReceipt(shop_.conn(), receipt, sale);
    ASSERT_EQ(r.rows.size(), 1u);
    RefundRow row = r.rows.front();
    ASSERT_FALSE(SetReceiptRowQuantity(row, QString::number(units)));
    sale.lines.push_back(ReturnLineOf(row));
    Card(sale, r.card_id);
    (void)engine_.Recount(sale, now_);
    (void)Settle(sale, stored);
  }

  void ReturnCode(int units) {
    Sale sale;
    Card(sale, "8002");
    const std::optional<RefundRow> row = CodeRow(shop_.conn(), boxId_, QString::number(units));
    ASSERT_TRUE(row);
    sale.lines.push_back(ReturnLineOf(*row));
    (void)engine_.Recount(sale, now_);
    (void)Settle(sale, "0");
  }

  std::string CountUse(int uses) {
    Sale sale;
    const std::vector<MemberRow> rows = members_.Members(MemberMatch::Card, "8003");
    EXPECT_EQ(rows.size(), 1u);
    const ApplyResult r = ApplyCountCard(engine_, sale, rows.front(), QString::number(uses), Money(), now_);
    EXPECT_FALSE(r.refusal);
    return Settle(sale, "0");
  }

  TempShop shop_{{.sample = true}};
  TillSettings settings_;
  DbPricingData pricing_;
  DbMemberData members_;
  SaleEngine engine_;
  int64_t boxId_ = 0;
  QDateTime now_;
  int steps_ = 0;
  std::vector<std::string> receipts_;
};

using S = Step;

// Card 8002 starts with 0 points and 100.00 on the card; two boxes (60.00)
// give 6 points, 12 in the holiday.
const LedgerCase kCases[] = {
    {"sold in the holiday, returned after it",
     {{S::Sell, "2026-10-03", 2, "0", 1, 0, "12|0/0|100"},
      {S::ReturnReceipt, "2026-10-09", 2, "0", 1, 0, "0|0/0|100"}}},
    {"sold before the holiday, returned in it",
     {{S::Sell, "2026-09-28", 2, "0", 1, 0, "6|0/0|100"},
      {S::ReturnReceipt, "2026-10-02", 2, "0", 1, 0, "0|0/0|100"}}},
    {"the rate lowered from 10 to 5 before two one-box returns",
     {{S::Sell, "2026-09-28", 2, "0", 1, 0, "6|0/0|100"},
      {S::RateTo, "2026-09-28", 0, "0", 1, 5, "6|0/0|100"},
      {S::ReturnReceipt, "2026-09-29", 1, "0", 1, 0, "3|0/0|100"},
      {S::ReturnReceipt, "2026-09-30", 1, "0", 1, 0, "0|0/0|100"}}},
    {"three partial returns of a holiday sale paid partly from the card",
     {{S::Sell, "2026-10-03", 3, "50", 1, 0, "18|0/0|50"},
      {S::ReturnReceipt, "2026-10-08", 1, "-30", 1, 0, "12|0/0|80"},
      {S::ReturnReceipt, "2026-10-09", 1, "-20", 1, 0, "6|0/0|100"},
      {S::ReturnReceipt, "2026-10-10", 1, "0", 1, 0, "0|0/0|100"}}},
    {"two sales, the second one returned",
     {{S::Sell, "2026-09-28", 2, "0", 1, 0, "6|0/0|100"},
      {S::Sell, "2026-10-03", 1, "0", 1, 0, "12|0/0|100"},
      {S::ReturnReceipt, "2026-10-09", 1, "0", 2, 0, "6|0/0|100"}}},
    // No receipt, so nothing known of what the sale gave: today's rate and factor.
    {"returned by barcode in the holiday",
     {{S::Sell, "2026-09-28", 2, "0", 1, 0, "6|0/0|100"},
      {S::ReturnCode, "2026-10-02", 1, "0", 1, 0, "0|0/0|100"}}},
    // Its lines carry no points: at the goods' rate now and its own day's factor.
    {"a holiday sale saved before lines kept their points, two returns",
     {{S::Sell, "2026-10-03", 2, "0", 1, 0, "12|0/0|100"},
      {S::ReturnReceipt, "2026-10-09", 1, "0", 1, 0, "6|0/0|100"},
      {S::ReturnReceipt, "2026-10-10", 1, "0", 1, 0, "0|0/0|100"}},
     true},
};

class CardLedger : public ::testing::TestWithParam<LedgerCase> {};

TEST_P(CardLedger, PointsUsesAndStoredValueComeBackAsTheyWentOut) {
  const LedgerCase& c = GetParam();
  Ledger l;
  ASSERT_EQ(l.card("8002"), "0|0/0|100");
  bool first = true;
  for (const Step& s : c.steps) {
    l.run(s, c.before && first && s.kind == Step::Sell);
    if (s.kind == Step::Sell) first = false;
    EXPECT_EQ(l.card("8002"), s.card) << "after the step of " << s.day;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CardLedger, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string n;
  for (const char ch : std::string(info.param.name))
    n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return n;
});

// A count card's uses go out with the use and never come back with a return:
// the use is no goods the return window lists.
TEST(CardLedgerUses, ACountCardsUsesStayTakenWhenItsReceiptIsLookedUp) {
  Ledger l;
  ASSERT_EQ(l.card("8003"), "0|5/0|0");
  l.run({S::CountUse, "2026-10-02", 2}, false);
  EXPECT_EQ(l.card("8003"), "0|3/2|0");
  l.run({S::NothingBack, "2026-10-09", 0, "0", 1}, false);
  EXPECT_EQ(l.card("8003"), "0|3/2|0");
}

// Two tills working out the same receipt's points at once: the save of the
// second finds what the first took back, and refuses more than the receipt gave.
TEST(CardLedgerPoints, TheSaveTakesBackNoMoreThanTheReceiptGave) {
  TempShop shop({.sample = true});
  auto& c = shop.conn();
  const QDateTime at(QDate(2026, 10, 3), QTime(10, 0));
  SaleLine sold = Line({.quantity = "2", .subtotal = "4.00", .goodsId = "1"});
  sold.points = 6;
  OrderInput sale = CashSale(Yuan("4"), {sold});
  sale.member = Member("8002");
  sale.member->points = 6;
  const std::string receipt = SaveOrder(c, BuildOrder(sale), at).orderNo;
  const auto back = [&](const char* points, int second) {
    SaleLine l = Line({.quantity = "-1", .subtotal = "-2.00", .goodsId = "1"});
    l.kind = LineKind::ReturnOrder;
    l.returnOf = receipt;
    l.points = std::stod(points);
    OrderInput in = CashSale(Yuan("-2"), {l});
    in.member = Member("8002");
    in.member->points = l.points;
    return SaveOrder(c, BuildOrder(in), at.addSecs(second));
  };
  (void)back("-4", 60);
  const std::string before = DatabasePicture(c);
  try {
    (void)back("-3", 120);
    ADD_FAILURE() << "saved";
  } catch (const OrderError& e) {
    EXPECT_STREQ(e.what(), kPointsBackAboveEarned);
  }
  EXPECT_EQ(DatabasePicture(c), before);
  (void)back("-2", 180);
  EXPECT_EQ(c.scalarText("SELECT addup FROM member WHERE card_id = '8002'"), "0");
}

// An older file gets the column the lines keep their points in; its lines
// saved before read as NULL and are reckoned as ReadReceiptEarnings says.
TEST(CardLedgerPoints, AnOlderFileGetsTheLinesPointsColumn) {
  TempShop old({.oldLayout = true});
  EXPECT_FALSE(db::CheckField(old.conn(), "order_detail", "jifen"));
  EXPECT_TRUE(db::PrepareShopDatabase(old.conn()));
  EXPECT_TRUE(db::CheckField(old.conn(), "order_detail", "jifen"));
  EXPECT_FALSE(db::PrepareShopDatabase(old.conn()));  // the start-up check finds it now
}

}  // namespace
}  // namespace shop::till::test
