// Keyboard walks: the till window as a cashier with a scanner drives it, by
// keys alone, one row per flow. Every walk ends with a scan, and that scan
// must be a line on the sale; the card on the sale is the one the walk put
// there, unchanged; a walk that settles has its order saved; no payment
// dialog opens on the way. A new flow is a new row.
#include <gtest/gtest.h>

#include <QToolButton>
#include <functional>

#include "cashier/till/sale_view.h"
#include "common/core/net/push_messages.h"
#include "tests/support/till/keyboard_walk.h"

namespace shop::till::test {
namespace {

using shop::test::kCrisps;
using shop::test::kTea;
using shop::test::kWater;
using shop::test::KeyboardTill;
using shop::test::Part;
using K = KeyboardTill;

struct Walk {
  using Step = std::function<void(KeyboardTill&)>;
  explicit Walk(const char* n) : name(n) {}
  Walk& Before(Step s) { return before = std::move(s), *this; }
  Walk& Keys(Step s) { return keys = std::move(s), *this; }
  Walk& LastScan(const char* k) { return lastScan = k, *this; }
  Walk& Lines(std::vector<std::string> l) { return lines = std::move(l), *this; }
  Walk& Card(const char* c) { return card = c, *this; }
  Walk& Saved(const char* n) { return saved = n, *this; }
  Walk& FocusBeforeScan(const char* f) { return focusBeforeScan = f, *this; }
  Walk& Elsewhere(const char* why) { return elsewhere = why, *this; }
  Walk& Then(Step s) { return then = std::move(s), *this; }

  const char* name;
  // Rows whose flow is built elsewhere say why here, and are skipped.
  const char* elsewhere = nullptr;
  Step before;                            // shop data before the window
  Step keys;                              // the walk up to its last scan
  const char* lastScan = kTea;            // the last scan's keys (Return follows)
  std::vector<std::string> lines;         // "barcode x quantity" at the end, in order
  const char* card = "";                  // on the sale and in the card box at the end
  const char* saved = "0";                // orders saved
  const char* focusBeforeScan = nullptr;  // where the last scan starts, when it matters
  Step then;                              // more to check at the end
};

void PrintTo(const Walk& w, std::ostream* os) { *os << w.name; }

// A card typed or scanned into the card box (it has the focus on an empty
// sale), confirmed in the card dialog with Enter on 确认.
void CardByEnter(KeyboardTill& t, const char* card) {
  t.inDialog("TcardinputForm", [](QDialog&) { K::key(Qt::Key_Return); });
  K::scan(card);
}

// Goods, the way to the cash box (the salesperson box first: the shop has
// one), the cash and the check; the settle button has the focus then.
void GoodsAndCash(const char* code, const char* cash) {
  K::scan(code);
  K::key(Qt::Key_Return);  // empty code box: the salesperson box
  K::key(Qt::Key_Return);  // no salesperson: the cash box
  K::scan(cash);           // typed, then Enter: the payment check
}

void Push(KeyboardTill& t, const std::string& text) {
  const std::optional<PushMessage> m = ParsePushMessage(text, "S1");
  ASSERT_TRUE(m) << text;
  t.w->WSClientMessage(*m);
  QApplication::processEvents();
}

void TwoGoodsOfOneCode(KeyboardTill& t) {
  for (const char* name : {"毛巾", "浴巾"}) {
    t.conn().exec(
        "INSERT INTO goods (barcode, goods_no, name, price, costprice, amount, addup_rate, ifdis, hide, g_type) "
        "VALUES ('777', '', ?, 5, 0, 10, 10, 0, 0, 1)",
        name);
  }
}

void HoldAndRecall(KeyboardTill& t) {
  t.prompter.answerYes();  // 是否进行挂单操作？
  K::key(Qt::Key_F11);
  t.inDialog("TguadanForm", [](QDialog&) { K::key(Qt::Key_Return); });
  K::key(Qt::Key_F12);
}

const Walk kWalks[] = {
    Walk("card first, then goods")
        .Keys([](KeyboardTill& t) { CardByEnter(t, "8001"); })
        .Lines({"6902345678901 x 1"})
        .Card("8001")
        .FocusBeforeScan("barcodeinputEdit"),
    Walk("card by F8, then goods")
        .Keys([](KeyboardTill& t) {
          t.inDialog("TcardinputForm", [](QDialog&) {
            K::scan("8001");         // looked up in the dialog; 确认 takes the focus
            K::key(Qt::Key_Return);  // 确认
          });
          K::key(Qt::Key_F8);
        })
        .Lines({"6902345678901 x 1"})
        .Card("8001")
        .FocusBeforeScan("barcodeinputEdit"),
    Walk("goods scanned while the card dialog is up")
        .Keys([](KeyboardTill& t) {
          t.inDialog("TcardinputForm", [](QDialog&) { K::scan(kTea); });
          K::scan("8001");
        })
        .Lines({"6902345678901 x 2"})
        .Card("8001"),
    Walk("another card scanned while the card dialog is up")
        .Keys([](KeyboardTill& t) {
          t.inDialog("TcardinputForm", [](QDialog&) {
            K::scan("8002");         // looked up in place of the one shown
            K::key(Qt::Key_Return);  // 确认
          });
          K::scan("8001");
        })
        .Lines({"6902345678901 x 1"})
        .Card("8002")
        .FocusBeforeScan("barcodeinputEdit"),
    Walk("card dialog left with Esc, then goods")
        .Keys([](KeyboardTill& t) {
          t.inDialog("TcardinputForm", [](QDialog&) { K::key(Qt::Key_Escape); });
          K::scan("8001");
        })
        .Lines({"6902345678901 x 1"})
        .FocusBeforeScan("barcodeinputEdit"),
    Walk("Home to the card on the sale, then goods")
        .Keys([](KeyboardTill& t) {
          CardByEnter(t, "8001");
          K::key(Qt::Key_Home);
        })
        .Lines({"6902345678901 x 1"})
        .Card("8001")
        .FocusBeforeScan("cardNoEdit"),
    Walk("card on the sale cleared with Backspace, then goods")
        .Keys([](KeyboardTill& t) {
          CardByEnter(t, "8001");
          K::key(Qt::Key_Home);
          K::key(Qt::Key_Backspace);  // the whole card, and the member with it
          EXPECT_FALSE(t.w->sale().ismember);
        })
        .Lines({"6902345678901 x 1"})
        .FocusBeforeScan("cardNoEdit"),
    Walk("pushed card, then goods")
        .Keys([](KeyboardTill& t) {
          Push(t, R"({"shopid":"S1","action":"pc_wx_member","new":"false","card_id":"8002","openid":"o1",)"
                  R"("nickname":"小明","headimgurl":""})");
          EXPECT_EQ(t.box("cardNoEdit"), "8002");
          // Looked up once the scan is on the sale.
          t.inDialog("TcardinputForm", [](QDialog&) { K::key(Qt::Key_Return); });
        })
        .Lines({"6902345678901 x 1"})
        .Card("8002")
        .FocusBeforeScan("cardNoEdit"),
    Walk("settle, settle again, then goods")
        .Keys([](KeyboardTill& t) {
          GoodsAndCash(kWater, "10");
          K::key(Qt::Key_PageDown);  // settled
          K::key(Qt::Key_PageDown);
          EXPECT_EQ(t.w->status1Text(), QStringLiteral("没有商品，无法结算"));
        })
        .Lines({"6902345678901 x 1"})
        .Saved("1"),
    Walk("settle twice on a fresh start, then goods")
        .Keys([](KeyboardTill& t) {
          K::key(Qt::Key_PageDown);
          K::key(Qt::Key_PageDown);
          EXPECT_EQ(t.w->status1Text(), QStringLiteral("没有商品，无法结算"));
        })
        .Lines({"6902345678901 x 1"}),
    Walk("member pick list left with Esc, then goods")
        .Keys([](KeyboardTill&) {
          K::scan("1380000000");  // part of two members' phones: the pick list
          K::key(Qt::Key_Escape);
        })
        .Lines({"6902345678901 x 1"})
        .FocusBeforeScan("barcodeinputEdit"),
    Walk("goods scanned over the member pick list")
        .Keys([](KeyboardTill&) { K::scan("1380000000"); })
        .Lines({"6902345678901 x 1"})
        .FocusBeforeScan("memberGrid"),
    Walk("goods pick list left with Esc, then goods")
        .Before(TwoGoodsOfOneCode)
        .Keys([](KeyboardTill&) {
          K::scan(kWater);
          K::scan("777");  // two goods: the pick list
          K::key(Qt::Key_Escape);
        })
        .Lines({"6901234567892 x 1", "6902345678901 x 1"})
        .FocusBeforeScan("barcodeinputEdit"),
    Walk("goods scanned over the goods pick list")
        .Before(TwoGoodsOfOneCode)
        .Keys([](KeyboardTill&) {
          K::scan(kWater);
          K::scan("777");
        })
        .Lines({"6901234567892 x 1", "6902345678901 x 1"})
        .FocusBeforeScan("listGrid"),
    Walk("held sale recalled, then goods")
        .Keys([](KeyboardTill& t) {
          K::scan(kWater);
          HoldAndRecall(t);
        })
        .Lines({"6901234567892 x 1", "6902345678901 x 1"})
        .FocusBeforeScan("barcodeinputEdit"),
    Walk("held member sale recalled, then goods")
        .Keys([](KeyboardTill& t) {
          CardByEnter(t, "8001");
          K::scan(kWater);
          HoldAndRecall(t);
        })
        .Lines({"6901234567892 x 1", "6902345678901 x 1"})
        .Card("8001")
        .FocusBeforeScan("barcodeinputEdit"),
    Walk("return by barcode, then goods")
        .Keys([](KeyboardTill& t) {
          t.inDialog("TrefundForm", [](QDialog&) {
            K::key(Qt::Key_Right);   // the tab by goods code
            K::scan(kWater);         // found: on to the quantity
            K::key(Qt::Key_Return);  // the amount
            K::key(Qt::Key_Return);  // 确定
            K::key(Qt::Key_Return);  // pressed: the row is ticked
            K::key(Qt::Key_Return);  // empty code: on to the list
            K::key(Qt::Key_Return);  // 退货
            K::key(Qt::Key_Return);  // pressed
          });
          // The toolbar's button: the till has no key for the return window.
          QTest::mouseClick(Part<QToolButton>(*t.w, "refundBtn"), Qt::LeftButton);
        })
        .Lines({"6901234567892 x -1", "6902345678901 x 1"})
        .FocusBeforeScan("barcodeinputEdit"),
    Walk("goods scanned into the cash box")
        .Keys([](KeyboardTill&) {
          K::scan(kWater);
          K::key(Qt::Key_Return);
          K::key(Qt::Key_Return);
        })
        .Lines({"6901234567892 x 1", "6902345678901 x 1"})
        .FocusBeforeScan("receivemoneyEdit")
        .Then([](KeyboardTill& t) { EXPECT_EQ(t.box("receivemoneyEdit"), ""); }),
    Walk("goods scanned into the cash box after an amount")
        .Keys([](KeyboardTill&) {
          K::scan(kWater);
          K::key(Qt::Key_Return);
          K::key(Qt::Key_Return);
          K::type("20");
        })
        .Lines({"6901234567892 x 1", "6902345678901 x 1"})
        .Then([](KeyboardTill& t) { EXPECT_EQ(t.box("receivemoneyEdit"), "20"); }),
    Walk("goods scanned onto the settle button")
        .Keys([](KeyboardTill&) { GoodsAndCash(kWater, "10"); })
        .Lines({"6901234567892 x 1", "6902345678901 x 1"})
        .FocusBeforeScan("printBtn"),
    Walk("goods scanned into the salesperson box")
        .Keys([](KeyboardTill&) {
          K::scan(kWater);
          K::key(Qt::Key_Return);
        })
        .Lines({"6901234567892 x 1", "6902345678901 x 1"})
        .FocusBeforeScan("salesEdit"),
    Walk("goods pushed while a code is typed")
        .Keys([](KeyboardTill& t) {
          K::scan(kWater);
          K::type("690234");
          Push(t, R"({"shopid":"S1","action":"app_goods","rows":[{"goods_id":"3","amount":"1"}]})");
        })
        .LastScan("5678901")
        .Lines({"6901234567892 x 1", "6903456789012 x 1", "6902345678901 x 1"})
        .FocusBeforeScan("barcodeinputEdit"),
    Walk("settled sale, then goods for the next customer")
        .Keys([](KeyboardTill& t) {
          CardByEnter(t, "8001");
          GoodsAndCash(kWater, "10");
          K::key(Qt::Key_PageDown);
        })
        .Lines({"6902345678901 x 1"})
        .Saved("1")
        .FocusBeforeScan("cardNoEdit"),
    // Flows whose fixes are built with the settle's save, the payment entry,
    // the price entry and the scan payment: their rows go here.
    Walk("return by receipt paid from stored value, settled by keys")
        .Elsewhere("the return onto the card's stored value is built with the settle's save"),
    Walk("price typed as 1.2.3, then goods").Elsewhere("the price refusal is built with the sale's entry rules"),
    Walk("no to the scan payment, then cash").Elsewhere("built with the scan payment"),
};

class KeyboardWalk : public ::testing::TestWithParam<Walk> {};

std::vector<std::string> Lines(const Sale& sale) {
  std::vector<std::string> out;
  for (const SaleLine& l : sale.lines) out.push_back(l.barcode + " x " + QString::number(l.quantity).toStdString());
  return out;
}

TEST_P(KeyboardWalk, EndsWithTheScanOnTheSale) {
  const Walk& walk = GetParam();
  if (walk.elsewhere) GTEST_SKIP() << walk.elsewhere;
  KeyboardTill t;
  t.shop.writeFile("output.txt", "x");  // not the first start: no help window
  if (walk.before) walk.before(t);
  TmainForm& w = t.start();
  walk.keys(t);
  if (walk.focusBeforeScan) {
    EXPECT_EQ(t.focusName().toStdString(), walk.focusBeforeScan);
  }
  K::scan(walk.lastScan);

  EXPECT_EQ(Lines(w.sale()), walk.lines);
  EXPECT_EQ(t.box("cardNoEdit").toStdString(), walk.card);
  EXPECT_EQ(w.sale().ismember ? w.sale().card_id : std::string(), walk.card);
  EXPECT_EQ(t.savedOrders(), walk.saved);
  EXPECT_EQ(t.payModeAsked, 0) << "a payment dialog opened";
  EXPECT_TRUE(t.newCardAsked.empty()) << "a scan was taken for a new card";
  EXPECT_TRUE(t.dialogsDone()) << "an expected dialog never came";
  // The last scan went into the code box and left it empty.
  EXPECT_EQ(t.box("barcodeinputEdit"), "");
  if (walk.then) walk.then(t);
}

INSTANTIATE_TEST_SUITE_P(Till, KeyboardWalk, ::testing::ValuesIn(kWalks), [](const auto& info) {
  std::string n;
  for (const char c : std::string(info.param.name)) n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return n;
});

}  // namespace
}  // namespace shop::till::test
