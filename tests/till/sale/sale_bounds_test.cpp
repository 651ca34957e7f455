// Entries the engine refuses leave the sale exactly as it was, and every entry
// is held to the bounds: a line's quantity, a line's amount, the amount due.
#include <gtest/gtest.h>

#include <functional>

#include "cashier/sale/sale_engine.h"
#include "common/core/text/numbers.h"
#include "tests/support/till/fake_pricing_data.h"

namespace shop::till::test {
namespace {

// One fixed moment is passed to every engine call, so a line's result does not depend on when the
// test runs.
const QDateTime kNow(QDate(2026, 3, 2), QTime(10, 0));

// Each goods row differs only by id, barcode and price, and cost price, rate and stock are the
// same for all. For example, Goods(6, "C", "3.50") gives a line of 3.50 each, which the last test
// multiplies by 4 to get 14.00.
GoodsRow Goods(int64_t id, const char* barcode, const char* price) {
  GoodsRow g;
  g.goods_id = id;
  g.barcode = barcode;
  g.name = std::string("商品") + barcode;
  g.price = ParseMoneyValue(price);
  g.costprice = "1";
  g.addup_rate = "1";
  g.amount = 100;
  return g;
}

// The whole sale as text: every cell of every line, its rate, the selection and the totals.
std::string SalePicture(const Sale& s) {
  // The selection is part of the picture, so a refused entry that moved the selected line shows up
  // as a difference.
  std::string out = "selected " + std::to_string(s.selected) + "\n";
  for (const SaleLine& l : s.lines) {
    for (const std::string& c : SaleLineCells(l)) out += c + "|";
    out += NumberText(l.rate) + "\n";
  }
  const SaleTotals& t = s.totals;
  // The change is optional and prints as "-" when absent, so that state is part of the comparison
  // too.
  out += t.unitTotal.text2() + " " + t.listTotal.text2() + " " + t.due.text2() + " " + t.noDiscount.text2() +
         " " + t.quantityText + " " + (t.change ? t.change->text2() : "-");
  return out;
}

QuantityCheck SetQuantity(double q) {
  QuantityCheck c;
  c.verdict = QuantityCheck::Verdict::Set;
  c.quantity = q;
  return c;
}

// T is one cent under the amount that AtTheBoundItselfTheEntryIsTaken reaches as kMaxMoney. H and
// J each fit alone, but together they are 1,200,000,000,000, which is past the amount due that
// test accepts. Z is priced 0, so it needs a typed price.
class SaleBounds : public ::testing::Test {
 protected:
  SaleBounds() {
    data.t.goods = {Goods(1, "T", "999999999999.99"), Goods(2, "H", "600000000000"),
                    Goods(3, "J", "600000000000"),    Goods(4, "Z", "0"),
                    Goods(5, "B", "1000000000"),      Goods(6, "C", "3.50")};
  }
  FakePricingData data;
  TillSettings settings;
  // Members are built in declaration order, so data and settings exist before the engine is given
  // them.
  SaleEngine engine{data, settings};
};

// A refusal case. The name labels failures, and message is the exact what() text the refusal must
// carry.
struct Entry {
  const char* name;
  // Puts the sale in place; what it does is allowed.
  std::function<void(SaleEngine&, Sale&)> before;
  // The entry that must be refused.
  std::function<void(SaleEngine&, Sale&)> refused;
  const char* message;
};

TEST_F(SaleBounds, ARefusedEntryLeavesTheSaleAsItWasAndSaysWhichBound) {
  // Each scan returns a step that adds goods by barcode and drops the engine's answer, for use as
  // either half of an Entry.
  const auto scan = [](const char* code) {
    return [code](SaleEngine& e, Sale& s) { (void)e.Scan(s, code, kNow); };
  };
  // Worked bounds: T at quantity 2 is 1,999,999,999,999.98. Goods 4 at 999999999999 × 2 is
  // 1,999,999,999,998. Goods 5 at 1,000,000,000 × 99999 is far over. The quantity 100000 trips the
  // quantity bound before any amount is checked.
  const Entry entries[] = {
      {"a quantity that takes the line past the bound", scan("T"),
       [](SaleEngine& e, Sale& s) { (void)e.ChangeQuantity(s, 0, SetQuantity(2), kNow); },
       kLineAmountBeyondBound},
      {"a quantity beyond the range of Money", scan("T"),
       [](SaleEngine& e, Sale& s) { (void)e.ChangeQuantity(s, 0, SetQuantity(99999), kNow); },
       kLineAmountBeyondBound},
      {"the same goods scanned again", scan("T"), scan("T"), kLineAmountBeyondBound},
      {"another goods that takes the amount due past the bound", scan("H"), scan("J"), kDueBeyondBound},
      {"a price typed for goods priced 0", scan("C"),
       [](SaleEngine& e, Sale& s) {
         (void)e.AddGoods(s, *e.data().GoodsById(4, false), kNow,
                          PriceEntry{ParseMoneyValue("999999999999"), "2"});
       },
       kLineAmountBeyondBound},
      {"a quantity typed with the price beyond a line's quantity", scan("C"),
       [](SaleEngine& e, Sale& s) {
         (void)e.AddGoods(s, *e.data().GoodsById(4, false), kNow, PriceEntry{ParseMoneyValue("1"), "100000"});
       },
       kLineQuantityBeyondBound},
      {"goods from the phone app", scan("C"),
       [](SaleEngine& e, Sale& s) { (void)e.AddAppGoods(s, 5, 99999, kNow); }, kLineAmountBeyondBound},
      {"a recall whose lines recount past the bound",
       [](SaleEngine& e, Sale& s) {
         (void)e.Scan(s, "C", kNow);
         // Lines as a held sale brings them back, before their recount.
         SaleLine l = s.lines.front();
         // The copied line becomes T's goods at three times T's price, pushed straight into the
         // lines so nothing has checked it until Recount.
         l.goods_id = 1;
         l.price = ParseMoneyValue("999999999999.99");
         l.quantity = 3;
         s.lines.push_back(l);
       },
       [](SaleEngine& e, Sale& s) { (void)e.Recount(s, kNow); }, kLineAmountBeyondBound},
  };
  // Every case starts from a new sale but reuses the fixture's one engine, so one refusal must not
  // spoil the next case.
  for (const Entry& r : entries) {
    SCOPED_TRACE(r.name);
    Sale sale;
    r.before(engine, sale);
    // Without a line, "left as it was" could not tell a refused entry from one that emptied the
    // sale.
    ASSERT_FALSE(sale.lines.empty());
    // The picture is taken after the allowed steps and before the refused one, so only the refused
    // entry is judged.
    const std::string before = SalePicture(sale);
    try {
      r.refused(engine, sale);
      // Reached only if the entry threw nothing. An exception of another type leaves the loop and
      // fails the test.
      ADD_FAILURE() << "not refused";
    } catch (const SaleRefused& e) {
      EXPECT_STREQ(e.what(), r.message);
    }
    // The check runs whether or not the entry threw, so a partial change before the throw fails
    // here.
    EXPECT_EQ(SalePicture(sale), before);
  }
}

TEST_F(SaleBounds, AtTheBoundItselfTheEntryIsTaken) {
  Sale sale;
  (void)engine.Scan(sale, "Z", kNow);  // priced 0: nothing added without the price
  (void)engine.AddGoods(sale, *data.GoodsById(4, false), kNow,
                        PriceEntry{ParseMoneyValue("1000000000000"), "1"});
  ASSERT_EQ(sale.lines.size(), 1u);
  // A due exactly equal to kMaxMoney is taken, so the bound includes its own value.
  EXPECT_EQ(sale.totals.due, kMaxMoney);
  EXPECT_NO_THROW(CheckSaleBounds(sale));
}

TEST_F(SaleBounds, ARefusalLeavesTheEngineReadyForTheNextEntry) {
  Sale sale;
  (void)engine.Scan(sale, "C", kNow);
  // This is refused because 1e15 × 3.50 is past the bound.
  EXPECT_THROW((void)engine.ChangeQuantity(sale, 0, SetQuantity(1e15), kNow), SaleRefused);
  (void)engine.ChangeQuantity(sale, 0, SetQuantity(4), kNow);
  EXPECT_EQ(sale.totals.due.text2(), "14.00");
}

}  // namespace
}  // namespace shop::till::test
