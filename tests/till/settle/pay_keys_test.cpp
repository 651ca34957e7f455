// Payment flows of the till driven by keys alone, as a cashier with a
// scanner and no mouse drives them: a return settled back onto the card or
// in cash, and a mistyped price. Each ends with a scan whose line must be on
// the sale.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>

#include "cashier/till/main_form.h"
#include "cashier/till/sale_view.h"
#include "tests/support/core/order_fixture.h"
#include "tests/support/till/dialog_driver.h"
#include "tests/support/till/sale_window_fixture.h"

namespace shop::till::test {
namespace {

using shop::test::kTea;
using shop::test::kWater;
using shop::test::Part;
using shop::test::Press;
using shop::test::SaleWindow;
using shop::test::Type;

// Runs `keys` in the modal window that opens next, once it is active.
void InTheNextDialog(std::function<void(QWidget&)> keys) {
  QTimer::singleShot(0, [keys = std::move(keys)] {
    QWidget* d = QApplication::activeModalWidget();
    ASSERT_NE(d, nullptr) << "no dialog opened";
    QApplication::setActiveWindow(d);
    if (QTest::qWaitForWindowActive(d)) keys(*d);
    // A window the keys left open fails the test instead of holding it.
    if (auto* dialog = qobject_cast<QDialog*>(d); dialog && dialog->isVisible()) {
      QWidget* f = QApplication::focusWidget();
      ADD_FAILURE() << "still open, focus on " << (f ? f->objectName().toStdString() : "nothing");
      dialog->reject();
    }
  });
}

std::string MemberBalance(db::Connection& c) {
  return c.scalarText("SELECT balance FROM member WHERE card_id = '8001'");
}

// Card 8001 bought 3 waters (6.00) and a tea (3.50) on receipt 60301100000,
// `stored` of the 9.50 from its balance.
void StoredValueReceipt(SaleWindow& t, double stored) {
  auto& c = t.conn();
  const auto id = [&](const char* barcode) {
    return std::stoll(c.scalarText("SELECT goods_id FROM goods WHERE barcode = ?", barcode));
  };
  shop::test::AddOrder(c, {.orderId = "60301100000",
                           .date = "2026-03-01 10:00:00",
                           .cardId = "8001",
                           .lines = {{id(kWater), kWater, 3, 6}, {id(kTea), kTea, 1, 3.5}}});
  c.exec("UPDATE orderlist SET cash = cash - ? WHERE order_id = '60301100000'", stored);
  c.exec("UPDATE member SET balance = balance - ? WHERE card_id = '8001'", stored);
}

TEST(PayKeys, AReturnByReceiptGoesBackOntoTheCardUpToWhatTheCardPaid) {
  struct Row {
    const char* name;
    double stored;           // of the receipt's 9.50
    const char* proposed;    // the stored-value box after Enter in the empty cash box
    const char* change;      // handed back in cash
    const char* balance;     // afterwards
    const char* cashColumn;  // of the return order
  };
  const Row rows[] = {
      {"partly from the card", 5, "-5.00", "4.50", "500", "-4.5"},
      {"all from the card", 9.5, "-9.50", "0.00", "500", "0"},
      {"in cash", 0, "0", "9.50", "500", "-9.5"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    SaleWindow t;
    t.shop.writeFile("output.txt", "x");  // not the first run: no help window
    t.writeIni("onlyhotkey=1\r\n");
    StoredValueReceipt(t, r.stored);
    TmainForm& w = t.open();

    InTheNextDialog([](QWidget&) {
      Type("60301100000");
      Press(Qt::Key_Return);  // 查询: the list takes the focus on its first row
      Press(Qt::Key_Right);   // ticked
      Press(Qt::Key_Down);
      Press(Qt::Key_Right);   // ticked
      Press(Qt::Key_Return);  // on to 退货
      Press(Qt::Key_Space);
    });
    w.refundBtnClick();                 // the toolbar's 退货
    QApplication::setActiveWindow(&w);  // back to the till, as the desktop does when a dialog closes
    ASSERT_EQ(t.rows(), 2);
    EXPECT_EQ(Part<QLineEdit>(w, "realmoneyEdit")->text(), "-9.50");

    t.scan("");  // Enter in the empty code box: on to the cash box
    ASSERT_EQ(QApplication::focusWidget(), Part<QLineEdit>(w, "receivemoneyEdit"));
    t.press(Qt::Key_Return);
    EXPECT_EQ(Part<QLineEdit>(w, "kafuEdit")->text(), r.proposed);
    EXPECT_EQ(Part<QLineEdit>(w, "changeMoneyEdit")->text(), r.change);
    t.press(Qt::Key_PageDown);

    EXPECT_EQ(t.conn().scalarText("SELECT count(*) FROM orderlist"), "2") << w.status1Text().toStdString();
    EXPECT_EQ(t.conn().scalarText("SELECT cash FROM orderlist WHERE total_money < 0"), r.cashColumn);
    EXPECT_EQ(MemberBalance(t.conn()), r.balance);
    EXPECT_EQ(t.prompter.count(), 0) << t.prompter.lastText().toStdString();
    t.scan(kWater);
    EXPECT_EQ(t.rows(), 1);
  }
}

TEST(PayKeys, AMistypedPriceAddsNothing) {
  SaleWindow t;
  t.shop.writeFile("output.txt", "x");
  t.conn().exec(
      "INSERT INTO goods (barcode, name, price, costprice, amount, hide) VALUES ('2000000000001', '散装糖', "
      "0, 0, 10, 0)");
  till::TillWindowOptions o = t.options();
  o.priceDialog = nullptr;  // the real price window
  TmainForm& w = t.open(std::move(o));

  InTheNextDialog([&t](QWidget& d) {
    Type("1.2.3");
    Press(Qt::Key_Return);
    EXPECT_EQ(t.prompter.lastText(), "价格格式不对，请重新填写");
    EXPECT_EQ(QApplication::focusWidget(), Part<QLineEdit>(d, "priceEdit"));
    Press(Qt::Key_Escape);
  });
  t.scan("2000000000001");
  EXPECT_EQ(t.rows(), 0);
  EXPECT_EQ(Part<QLineEdit>(w, "barcodeinputEdit")->text(), "");

  t.scan(kWater);
  ASSERT_EQ(t.rows(), 1);
  EXPECT_EQ(t.cell(0, kColSubtotal), "2.00");
}

}  // namespace
}  // namespace shop::till::test
