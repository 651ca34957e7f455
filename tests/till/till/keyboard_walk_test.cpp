// Keyboard walks: the till window as a cashier with a scanner drives it, by
// keys alone, one row per flow. Every walk ends with a scan, and that scan
// must be a line on the sale; the card on the sale is the one the walk put
// there, unchanged; a walk that settles has its order saved; no payment
// dialog opens on the way but those the walk asks for. A new flow is a new row.
#include "tests/support/till/keyboard_walk.h"

#include <gtest/gtest.h>

#include <QToolButton>
#include <functional>

#include "cashier/receipt/till_receipts.h"
#include "cashier/settle/order_save.h"
#include "cashier/settle/till_settle_steps.h"
#include "cashier/till/sale_view.h"
#include "common/core/net/push_messages.h"
#include "tests/support/core/fake_web_api.h"
#include "tests/support/core/order_fixture.h"

namespace shop::till::test {
namespace {

using shop::test::kCrisps;
using shop::test::KeyboardTill;
using shop::test::kTea;
using shop::test::kWater;
using shop::test::Part;
using K = KeyboardTill;

// The till of one walk, with the web API faked for the walks that charge.
struct WalkTill : KeyboardTill {
  ~WalkTill() {
    if (printer) printer->release();  // a printer left hanging would keep a pool thread
    w.reset();                        // before the fake it may still be talking to
  }
  std::unique_ptr<FakeWebApi> api;
};

struct Walk {
  using Step = std::function<void(WalkTill&)>;
  using Options = std::function<void(WalkTill&, TillWindowOptions&)>;
  explicit Walk(const char* n) : name(n) {}
  Walk& Before(Step s) { return before = std::move(s), *this; }
  Walk& Window(Options o) { return window = std::move(o), *this; }
  Walk& Keys(Step s) { return keys = std::move(s), *this; }
  Walk& LastScan(const char* k) { return lastScan = k, *this; }
  Walk& Lines(std::vector<std::string> l) { return lines = std::move(l), *this; }
  Walk& Card(const char* c) { return card = c, *this; }
  Walk& Saved(const char* n) { return saved = n, *this; }
  Walk& PayModes(int n) { return payModes = n, *this; }
  Walk& FocusBeforeScan(const char* f) { return focusBeforeScan = f, *this; }
  Walk& Then(Step s) { return then = std::move(s), *this; }
  Walk& RealBoxes() { return realBoxes = true, *this; }

  const char* name;
  Step before;                            // shop data before the window
  Options window;                         // the window's options, where a walk needs its own
  Step keys;                              // the walk up to its last scan
  const char* lastScan = kTea;            // the last scan's keys (Return follows)
  std::vector<std::string> lines;         // "barcode x quantity" at the end, in order
  const char* card = "";                  // on the sale and in the card box at the end
  const char* saved = "0";                // orders saved
  int payModes = 0;                       // payment-mode dialogs the walk opens
  const char* focusBeforeScan = nullptr;  // where the last scan starts, when it matters
  Step then;                              // more to check at the end
  bool realBoxes = false;                 // the real message boxes, driven by keys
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
        "INSERT INTO goods (barcode, goods_no, name, price, costprice, amount, addup_rate, ifdis, hide, "
        "g_type) "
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

// Card 8001 (balance 500) bought 3 waters and a tea, 9.50, on receipt
// 60301100000 and paid 5.00 of it from its stored value.
void ReceiptPaidPartlyFromTheCard(KeyboardTill& t) {
  auto& c = t.conn();
  const auto id = [&](const char* barcode) {
    return std::stoll(c.scalarText("SELECT goods_id FROM goods WHERE barcode = ?", barcode));
  };
  shop::test::AddOrder(c, {.orderId = "60301100000",
                           .date = "2026-03-01 10:00:00",
                           .cardId = "8001",
                           .lines = {{id(kWater), kWater, 3, 6}, {id(kTea), kTea, 1, 3.5}}});
  c.exec("UPDATE orderlist SET cash = cash - 5 WHERE order_id = '60301100000'");
  c.exec("UPDATE member SET balance = balance - 5 WHERE card_id = '8001'");
}

// The return window by keys: the receipt looked up, its first `rows` rows
// ticked, 退货 pressed; the till takes the receipt's card 8001.
void ReceiptBackByKeys(KeyboardTill& t, const char* receipt, int rows) {
  t.inDialog("TrefundForm", [receipt, rows](QDialog&) {
    K::scan(receipt);  // 查询: the list takes the focus on its first row
    for (int i = 0; i < rows; ++i) {
      if (i > 0) K::key(Qt::Key_Down);
      K::key(Qt::Key_Right);  // ticked
    }
    K::key(Qt::Key_Return);  // on to 退货
    K::key(Qt::Key_Return);  // pressed
  });
  QTest::mouseClick(Part<QToolButton>(*t.w, "refundBtn"), Qt::LeftButton);  // no key for it
  QApplication::processEvents();                                            // the till active again
  EXPECT_EQ(t.box("cardNoEdit"), "8001") << "the receipt's card";
}

std::string CardBalance(KeyboardTill& t) {
  return t.conn().scalarText("SELECT balance FROM member WHERE card_id = '8001'");
}

const char kLoose[] = "2000000000001";    // 散装糖, priced at the till
const char kUnknown[] = "6909999999999";  // no goods has it

// Card 8002 holds five uses of 洗剪吹.
void CountCard8002(KeyboardTill& t) {
  t.conn().exec(
      "UPDATE member SET cardtype = -1, count = 5, count_spent = 0, goods_id = "
      "(SELECT goods_id FROM goods WHERE barcode = 'S001') WHERE card_id = '8002'");
}

// The real dialog in place of the walk's scripted answer.
void RealQuantityDialog(KeyboardTill&, TillWindowOptions& o) { o.quantityDialog = nullptr; }
void RealDiscountDialog(KeyboardTill&, TillWindowOptions& o) { o.discountDialog = nullptr; }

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
    Walk("return by receipt paid from stored value, settled by keys")
        .Before(ReceiptPaidPartlyFromTheCard)
        .Keys([](KeyboardTill& t) {
          ReceiptBackByKeys(t, "60301100000", 2);
          K::key(Qt::Key_Return);  // empty code box: the salesperson box
          K::key(Qt::Key_Return);  // no salesperson: the cash box
          K::key(Qt::Key_Return);  // empty cash box: the card's part back onto it
          EXPECT_EQ(t.box("kafuEdit"), "-5.00");
          EXPECT_EQ(t.box("changeMoneyEdit"), "4.50");
          K::key(Qt::Key_PageDown);
          EXPECT_EQ(t.box("cardNoEdit"), "") << "settled and cleared";
        })
        .Lines({"6902345678901 x 1"})
        .Saved("2")
        .Then([](KeyboardTill& t) {
          // Raised by what the card paid of the receipt, and no more.
          EXPECT_EQ(CardBalance(t), "500");
          EXPECT_EQ(t.conn().scalarText("SELECT cash||'/'||total_money FROM orderlist WHERE total_money < 0"),
                    "-4.5/-9.5");
        }),
    Walk("price typed as 1.2.3, then goods")
        .Before([](KeyboardTill& t) {
          t.conn().exec(
              "INSERT INTO goods (barcode, name, price, costprice, amount, hide) "
              "VALUES (?, '散装糖', 0, 0, 10, 0)",
              kLoose);
        })
        // The real price window.
        .Window([](KeyboardTill&, TillWindowOptions& o) { o.priceDialog = nullptr; })
        .Keys([](KeyboardTill& t) {
          t.inDialog("TinputPriceForm", [&t](QDialog&) {
            K::scan("1.2.3");
            EXPECT_EQ(t.prompter.lastText(), "价格格式不对，请重新填写");
            EXPECT_EQ(t.focusName(), "priceEdit");
            K::key(Qt::Key_Escape);
          });
          K::scan(kLoose);
        })
        .Lines({"6902345678901 x 1"})
        .FocusBeforeScan("barcodeinputEdit"),
    Walk("a print server that never answers, from the start through a settle")
        .Before([](WalkTill& t) { t.writeIni("printer=POS58\r\n"); })
        .Window([](WalkTill& t, TillWindowOptions& o) {
          // The list and the default asked at the start, the receipt, the drawer: none answers.
          t.printer->hang();
          o.printWait = std::chrono::milliseconds(100);
          o.settle.steps = std::make_shared<TillSettleSteps>();  // the receipt as the program prints it
        })
        .Keys([](WalkTill& t) {
          GoodsAndCash(kWater, "10");
          K::key(Qt::Key_PageDown);
          EXPECT_EQ(t.savedOrders(), "1");
          EXPECT_TRUE(QTest::qWaitFor([&] { return t.w->status1Text() == kReceiptNotPrintedYet; }, 5000))
              << t.w->status1Text().toStdString();
        })
        .Lines({"6902345678901 x 1"})
        .Saved("1")
        .Then([](WalkTill& t) {
          EXPECT_EQ(t.printer->printedCount(), 0);
          EXPECT_EQ(t.printer->blockedCalls(), 1);  // one call holds one pool thread, not the till
          t.printer->release();
          ASSERT_TRUE(QTest::qWaitFor([&] { return t.w->receipts().idle(); }, 5000));
          EXPECT_EQ(t.printer->printedCount(), 1);
          EXPECT_EQ(t.printer->rawCount(), 1);  // the drawer
          EXPECT_EQ(t.w->status1Text(), kLateReceiptPrinted);
          EXPECT_EQ(t.printer->windowThreadCalls(), 0);
        }),
    Walk("no to the scan payment, then cash")
        .Before([](WalkTill& t) {
          t.api = std::make_unique<FakeWebApi>();
          t.api->useAsApi();
          // Sent, and no answer that reads: the charge is in doubt.
          t.api->setReply("/pay/wx/scan", {"", 504});
          t.payModeAnswer = kModeWeChatPay;
        })
        .Keys([](WalkTill& t) {
          K::scan(kWater);
          K::key(Qt::Key_Return);  // empty code box: the salesperson box
          K::key(Qt::Key_Return);  // no salesperson: the cash box
          K::key(Qt::Key_Return);  // empty cash box: the other means, its mode asked; on to 结算
          EXPECT_EQ(t.focusName(), "printBtn");
          t.prompter.answerInput("134567890123456789");
          K::key(Qt::Key_PageDown);
          ASSERT_EQ(t.prompter.lastText(), "支付结果未知，请在顾客手机上确认是否已付款");
          t.prompter.answerNo();  // 顾客是否已完成支付？
          K::key(Qt::Key_PageDown);
          EXPECT_EQ(t.w->status1Text(), "微信支付失败,请使用现金结账");
          EXPECT_EQ(t.focusName(), "receivemoneyEdit");
          K::scan("20");  // the cash, then the check
          K::key(Qt::Key_PageDown);
        })
        .Lines({"6902345678901 x 1"})
        .Saved("1")
        .PayModes(1)
        .Then([](WalkTill& t) {
          // One charge, with the code; the cash went out as nothing.
          const auto sent = t.api->requestsTo("/pay/wx/scan");
          ASSERT_EQ(sent.size(), 1u);
          EXPECT_NE(sent[0].body.find("134567890123456789"), std::string::npos) << sent[0].body;
          EXPECT_EQ(t.prompter.count(ui::BoxKind::Input), 1);
          EXPECT_EQ(t.conn().scalarText("SELECT cash||'/'||weixin FROM orderlist"), "2.0/0.0");
        }),
    Walk("unknown code, then goods scanned over its message")
        .RealBoxes()
        .Keys([](KeyboardTill& t) {
          K::scan(kWater);
          // "未找到此编号的商品": the next scan closes it and goes on the sale.
          t.inDialog("infoBox", [](QDialog&) { K::scan(kTea); });
          K::scan(kUnknown);
          EXPECT_EQ(t.w->status1Text().toStdString(), "未找到此编号的商品");
        })
        .Lines({"6901234567892 x 1", "6902345678901 x 2"})
        .FocusBeforeScan("barcodeinputEdit"),
    Walk("goods scanned over the quantity dialog's message")
        .RealBoxes()
        .Window(RealQuantityDialog)
        .Keys([](KeyboardTill& t) {
          K::scan(kWater);
          K::key(Qt::Key_Up);  // the line
          t.inDialog("TgoodsNumForm", [&t](QDialog& d) {
            t.inDialog("infoBox", [](QDialog&) { K::scan(kTea); });
            K::type("1.2.3");
            K::key(Qt::Key_Return);  // "数量格式不对，请重新填写", closed by the scan
            EXPECT_TRUE(d.isVisible()) << "the scan pressed nothing in the quantity dialog";
            EXPECT_EQ(t.w->sale().lines.size(), 1u) << "the scan waits for the dialog";
            EXPECT_EQ(t.w->status1Text().toStdString(), "数量格式不对，请重新填写");
            K::key(Qt::Key_Escape);
          });
          K::key(Qt::Key_F7);
        })
        .Lines({"6901234567892 x 1", "6902345678901 x 2"})
        .FocusBeforeScan("barcodeinputEdit"),
    Walk("goods scanned over an unfinished discount dialog")
        .Window(RealDiscountDialog)
        .Keys([](KeyboardTill& t) {
          K::scan(kWater);
          t.inDialog("TdiscountForm", [&t](QDialog& d) {
            K::type("9");
            K::scan(kTea);
            EXPECT_TRUE(d.isVisible()) << "the scan closed the discount dialog";
            EXPECT_EQ(Part<QLineEdit>(d, "discountEdit")->text().toStdString(), "9")
                << "nothing of the scan typed";
            EXPECT_EQ(t.w->sale().lines.size(), 1u) << "the scan waits for the dialog";
            EXPECT_EQ(t.w->status1Text().toStdString(), "已扫描6902345678901，关闭窗口后录入");
            K::key(Qt::Key_Escape);
          });
          K::key(Qt::Key_F6);  // the whole order
        })
        .Lines({"6901234567892 x 1", "6902345678901 x 2"})
        .FocusBeforeScan("barcodeinputEdit")
        .Then([](KeyboardTill& t) {
          EXPECT_EQ(t.w->sale().lines[0].discount, 100) << "no discount applied";
          EXPECT_EQ(t.box("realmoneyEdit").toStdString(), "9.00");
        }),
    Walk("goods scanned over the new-card question")
        .RealBoxes()
        .Keys([](KeyboardTill& t) {
          // "此会员卡尚未录入到数据库中,是否现在录入?": a scan answers nothing.
          t.inDialog("questionBox", [](QDialog& d) {
            K::scan(kTea);
            EXPECT_TRUE(d.isVisible()) << "the scan answered the question";
            K::key(Qt::Key_Escape);  // 否
          });
          K::type("12345");
          K::key(Qt::Key_Return);
        })
        .Lines({"6902345678901 x 2"})
        .FocusBeforeScan("barcodeinputEdit"),
    Walk("part of a card number with goods on the sale, pick list left with Esc")
        .Keys([](KeyboardTill& t) {
          K::scan(kWater);
          K::key(Qt::Key_Home);
          K::type("800");
          K::key(Qt::Key_Return);
          EXPECT_EQ(t.focusName().toStdString(), "memberGrid") << "the pick list";
          K::key(Qt::Key_Escape);
          EXPECT_EQ(t.box("cardNoEdit").toStdString(), "");
        })
        .Lines({"6901234567892 x 1", "6902345678901 x 1"})
        .FocusBeforeScan("barcodeinputEdit"),
    Walk("part of a card number with goods on the sale, goods scanned over the pick list")
        .Keys([](KeyboardTill&) {
          K::scan(kWater);
          K::key(Qt::Key_Home);
          K::type("800");
          K::key(Qt::Key_Return);
        })
        .Lines({"6901234567892 x 1", "6902345678901 x 1"})
        .FocusBeforeScan("memberGrid"),
    Walk("count-card use with goods on the sale, then cash")
        .Before(CountCard8002)
        .Keys([](KeyboardTill& t) {
          K::scan(kWater);
          K::key(Qt::Key_Home);
          t.inDialog("TcountForm", [](QDialog&) {
            K::key(Qt::Key_Return);  // one use: on to 确定
            K::key(Qt::Key_Return);  // pressed
          });
          K::scan("8002");
          EXPECT_EQ(t.w->status1Text().toStdString(), "请输入现金收款金额后再结算");
          EXPECT_EQ(t.focusName().toStdString(), "receivemoneyEdit");
          K::scan("10");  // the cash, then the check
          K::key(Qt::Key_PageDown);
        })
        .Lines({"6902345678901 x 1"})
        .Saved("1")
        .FocusBeforeScan("cardNoEdit")
        .Then([](KeyboardTill& t) {
          EXPECT_EQ(t.conn().scalarText("SELECT count||'/'||count_spent FROM member WHERE card_id = '8002'"),
                    "4/1");
          EXPECT_EQ(t.conn().scalarText("SELECT card_id FROM orderlist"), "8002");
        }),
};

// ---- what a card is given and takes back, by keys ----

const char kBox[] = "9900000000001";  // 礼盒 30.00, one point per 10.00

std::string CardFigures(KeyboardTill& t, const char* card) {
  return t.conn().scalarText(
      "SELECT round(addup,4)||'|'||count||'/'||count_spent||'|'||round(balance,2) FROM member WHERE card_id "
      "= ?",
      std::string(card));
}

// A sale of `boxes` boxes to card 8001 saved as the till saves it, at `at`,
// the points it gave kept on its line and added to the card.
void BoxesSoldToTheCard(KeyboardTill& t, int boxes, double points, const QDateTime& at) {
  auto& c = t.conn();
  c.exec(
      "INSERT INTO goods (barcode, name, price, price2, costprice, amount, addup_rate, ifdis, hide, g_type) "
      "VALUES (?, '礼盒', 30, 0, 10, 100, 10, 0, 0, 1)",
      kBox);
  SaleLine l;
  l.barcode = kBox;
  l.name = "礼盒";
  l.quantity = boxes;
  l.subtotal = Money::FromDouble(30.0 * boxes);
  l.goods_id = std::stoll(c.scalarText("SELECT goods_id FROM goods WHERE barcode = ?", kBox));
  l.points = points;
  OrderInput in;
  in.lines = {l};
  in.due = l.subtotal;
  in.user = "收银员";
  in.time = at;
  OrderMember m;
  m.card_id = "8001";
  m.points = points;
  in.member = m;
  (void)SaveOrder(c, BuildOrder(in), at);
}

// The receipt of the boxes back by keys, all of it, refunded in cash.
void BoxesReturnedByKeys(KeyboardTill& t, const char* receipt) {
  ReceiptBackByKeys(t, receipt, 1);
  K::key(Qt::Key_Return);  // empty code box: the salesperson box
  K::key(Qt::Key_Return);  // no salesperson: the cash box
  K::key(Qt::Key_Return);  // empty cash box: nothing onto the card, the refund in cash
  EXPECT_EQ(t.box("kafuEdit"), "0");
  K::key(Qt::Key_PageDown);
  EXPECT_EQ(t.box("cardNoEdit"), "") << "settled and cleared";
}

// From 结算 back to the stored-value box, `typed` over what it shows, and the
// settle key: refused with `message`, nothing saved, the box back to `proposal`.
void StoredPartRefused(KeyboardTill& t, const char* typed, const char* message, const char* proposal) {
  K::key(Qt::Key_Backtab);
  EXPECT_EQ(t.focusName(), "kafuEdit");
  const std::string saved = t.savedOrders();
  K::key(Qt::Key_A, Qt::ControlModifier);
  K::type(typed);
  K::key(Qt::Key_PageDown);
  EXPECT_EQ(t.w->status1Text(), QString::fromUtf8(message));
  EXPECT_EQ(t.box("kafuEdit"), proposal) << "back to what it proposed";
  EXPECT_EQ(t.savedOrders(), saved);
}

// Card 8003 counts 5 uses of a service and has taken none.
void CountCard(KeyboardTill& t) {
  t.conn().exec(
      "INSERT INTO member (card_id, name, tel, discount, addup, exchange, balance, status, cardtype, "
      "count, count_spent, fromdate, enddate) VALUES ('8003', '王五', '13800000003', 100, 0, 0, 0, -1, -1, "
      "5, 0, '2026-01-05', '2031-12-31 23:59:59.999')");
}

const Walk kLedgerWalks[] = {
    Walk("held count-card use recalled and settled")
        .Before(CountCard)
        .Keys([](KeyboardTill& t) {
          K::scan(kTea);
          K::key(Qt::Key_Home);  // the card box
          t.inDialog("TcountForm", [](QDialog&) { K::scan("2"); });
          K::scan("8003");  // two uses: the settle stops for the tea's cash
          EXPECT_EQ(t.savedOrders(), "0");
          HoldAndRecall(t);
          EXPECT_EQ(t.box("cardNoEdit"), "8003") << "the count card back on the sale";
          EXPECT_EQ(t.box("cardtypeEdit"), "次数卡");
          K::key(Qt::Key_Home);
          K::key(Qt::Key_Return);  // from the card box on to the code box
          K::key(Qt::Key_Return);  // empty code box: the salesperson box
          K::key(Qt::Key_Return);  // no salesperson: the cash box
          K::scan("10");
          K::key(Qt::Key_PageDown);
        })
        .Lines({"6902345678901 x 1"})
        .Saved("1")
        .Then([](KeyboardTill& t) {
          // Two uses taken off; the tea earned the card its points.
          EXPECT_EQ(CardFigures(t, "8003"), "0.3|3/2|0.0");
          EXPECT_EQ(t.conn().scalarText("SELECT amount FROM order_detail WHERE barcode = '次卡消费'"), "2");
        }),
    Walk("return after the holiday, points exact")
        .Before([](KeyboardTill& t) {
          t.conn().exec(
              "UPDATE setting SET holidaydouble = -1, holidayfrom = '2026-02-20', holidayto = '2026-02-26'");
          // Two boxes in the holiday: 12 points, the card at 132.
          BoxesSoldToTheCard(t, 2, 12, QDateTime(QDate(2026, 2, 22), QTime(10, 0)));
        })
        .Keys([](KeyboardTill& t) { BoxesReturnedByKeys(t, "60222100000"); })
        .Lines({"6902345678901 x 1"})
        .Saved("2")
        .Then([](KeyboardTill& t) { EXPECT_EQ(CardFigures(t, "8001"), "120.0|0/0|500.0"); }),
    Walk("return after a rate change, points exact")
        .Before([](KeyboardTill& t) {
          BoxesSoldToTheCard(t, 1, 3, QDateTime(QDate(2026, 2, 25), QTime(10, 0)));
          t.conn().exec("UPDATE goods SET addup_rate = 5 WHERE barcode = ?", kBox);
        })
        .Keys([](KeyboardTill& t) { BoxesReturnedByKeys(t, "60225100000"); })
        .Lines({"6902345678901 x 1"})
        .Saved("2")
        .Then([](KeyboardTill& t) { EXPECT_EQ(CardFigures(t, "8001"), "120.0|0/0|500.0"); }),
    Walk("stored value above the amount due refused")
        .Keys([](KeyboardTill& t) {
          CardByEnter(t, "8001");
          K::scan(kWater);
          K::key(Qt::Key_Return);  // empty code box: the salesperson box
          K::key(Qt::Key_Return);  // no salesperson: the cash box
          K::key(Qt::Key_Return);  // empty cash box: the card proposes the amount due
          EXPECT_EQ(t.box("kafuEdit"), "1.80");
          StoredPartRefused(t, "100", kStoredAboveDue, "1.80");
        })
        .Lines({"6901234567892 x 1", "6902345678901 x 1"})
        .Card("8001")
        .Then([](KeyboardTill& t) { EXPECT_EQ(CardFigures(t, "8001"), "120.0|0/0|500.0"); }),
    Walk("stored value above the balance cut down, told in the message panel")
        .Before(
            [](KeyboardTill& t) { t.conn().exec("UPDATE member SET balance = 1 WHERE card_id = '8001'"); })
        .Keys([](KeyboardTill& t) {
          CardByEnter(t, "8001");
          GoodsAndCash(kWater, "5");  // the cash alone covers it: on to 结算
          K::key(Qt::Key_Backtab);    // back to the stored-value box
          EXPECT_EQ(t.focusName(), "kafuEdit");
          K::type("3");
          K::key(Qt::Key_Tab);  // left: cut down to the balance
          EXPECT_EQ(t.box("kafuEdit"), "1.00");
          EXPECT_EQ(t.w->status1Text(), QString::fromUtf8(kStoredAboveBalance));
          EXPECT_EQ(t.w->status2Text(), QStringLiteral("收银员：收银员"))
              << "the cashier's panel keeps its name";
        })
        .Lines({"6901234567892 x 1", "6902345678901 x 1"})
        .Card("8001"),
    Walk("stored value refused by the save after the balance changed")
        .Keys([](KeyboardTill& t) {
          CardByEnter(t, "8001");
          K::scan(kWater);
          K::key(Qt::Key_Return);  // empty code box: the salesperson box
          K::key(Qt::Key_Return);  // no salesperson: the cash box
          K::key(Qt::Key_Return);  // empty cash box: 1.80 from the card, on to 结算
          // The back office takes the card down to 1.00 meanwhile.
          t.shop.openConnection()->exec("UPDATE member SET balance = 1 WHERE card_id = '8001'");
          K::key(Qt::Key_PageDown);
          EXPECT_EQ(t.prompter.lastText(), QStringLiteral("卡付不能大于卡余额（卡内余额：1.00）"));
          EXPECT_EQ(t.box("yuEEdit"), "1.00") << "the balance as it is now";
          EXPECT_EQ(t.box("kafuEdit"), "1.00") << "what the card can pay now";
        })
        .Lines({"6901234567892 x 1", "6902345678901 x 1"})
        .Card("8001")
        .Then([](KeyboardTill& t) { EXPECT_EQ(CardFigures(t, "8001"), "120.0|0/0|1.0"); }),
    Walk("held member sale recalled with the balance of the recall")
        .Keys([](KeyboardTill& t) {
          CardByEnter(t, "8001");
          K::scan(kWater);
          EXPECT_EQ(t.box("yuEEdit"), "500.00");
          t.prompter.answerYes();  // 是否进行挂单操作？
          K::key(Qt::Key_F11);
          t.conn().exec("UPDATE member SET balance = 320 WHERE card_id = '8001'");  // the back office
          t.inDialog("TguadanForm", [](QDialog&) { K::key(Qt::Key_Return); });
          K::key(Qt::Key_F12);
          EXPECT_EQ(t.box("yuEEdit"), "320.00");
        })
        .Lines({"6901234567892 x 1", "6902345678901 x 1"})
        .Card("8001")
        .FocusBeforeScan("barcodeinputEdit"),
    Walk("stored value on a refund refused")
        .Before(ReceiptPaidPartlyFromTheCard)
        .Keys([](KeyboardTill& t) {
          ReceiptBackByKeys(t, "60301100000", 2);
          // 卡支付F8 puts back what the card paid of the receipt, not the whole refund.
          t.inDialog("TcardinputForm", [](QDialog&) { K::key(Qt::Key_F8); });
          K::key(Qt::Key_F8);
          EXPECT_EQ(t.box("kafuEdit"), "-5.00");
          EXPECT_EQ(t.focusName(), "receivemoneyEdit") << "the rest of the refund in cash";
          K::key(Qt::Key_Return);  // empty cash box: the same proposal, then the check
          EXPECT_EQ(t.box("changeMoneyEdit"), "4.50");
          StoredPartRefused(t, "5", kStoredOnRefund, "-5.00");
        })
        // Another goods: a tea would join the returned tea's line.
        .LastScan(kCrisps)
        .Lines({"6901234567892 x -3", "6902345678901 x -1", "6903456789012 x 1"})
        .Card("8001")
        .Saved("1")
        .Then([](KeyboardTill& t) { EXPECT_EQ(CardBalance(t), "495"); }),
};

class KeyboardWalk : public ::testing::TestWithParam<Walk> {};

std::vector<std::string> Lines(const Sale& sale) {
  std::vector<std::string> out;
  for (const SaleLine& l : sale.lines)
    out.push_back(l.barcode + " x " + QString::number(l.quantity).toStdString());
  return out;
}

TEST_P(KeyboardWalk, EndsWithTheScanOnTheSale) {
  const Walk& walk = GetParam();
  WalkTill t;
  t.shop.writeFile("output.txt", "x");  // not the first start: no help window
  if (walk.realBoxes) t.realBoxes();
  if (walk.before) walk.before(t);
  TillWindowOptions options = t.options();
  if (walk.window) walk.window(t, options);
  TmainForm& w = t.start(std::move(options));
  walk.keys(t);
  if (walk.focusBeforeScan) {
    EXPECT_EQ(t.focusName().toStdString(), walk.focusBeforeScan);
  }
  K::scan(walk.lastScan);

  EXPECT_EQ(Lines(w.sale()), walk.lines);
  EXPECT_EQ(t.box("cardNoEdit").toStdString(), walk.card);
  EXPECT_EQ(w.sale().ismember ? w.sale().card_id : std::string(), walk.card);
  EXPECT_EQ(t.savedOrders(), walk.saved);
  EXPECT_EQ(t.payModeAsked, walk.payModes) << "payment-mode dialogs";
  EXPECT_TRUE(t.newCardAsked.empty()) << "a scan was taken for a new card";
  EXPECT_TRUE(t.dialogsDone()) << "an expected dialog never came";
  // The last scan went into the code box and left it empty.
  EXPECT_EQ(t.box("barcodeinputEdit"), "");
  if (walk.then) walk.then(t);
}

std::string WalkName(const ::testing::TestParamInfo<Walk>& info) {
  std::string n;
  for (const char c : std::string(info.param.name))
    n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(Till, KeyboardWalk, ::testing::ValuesIn(kWalks), WalkName);
INSTANTIATE_TEST_SUITE_P(Ledger, KeyboardWalk, ::testing::ValuesIn(kLedgerWalks), WalkName);

}  // namespace
}  // namespace shop::till::test
