// The till's windows under the scanner rule: those that take codes get a
// scan as typed keys; every other one gets none of it, and the scan is
// handed on for the sale (a box that only tells, and the help, closed by it).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>
#include <memory>

#include "cashier/brief/goods_query_dialog.h"
#include "cashier/cash_box/cash_box_dialog.h"
#include "cashier/held/held_orders_dialog.h"
#include "cashier/member_card/card_dialog.h"
#include "cashier/member_card/card_issue_dialog.h"
#include "cashier/member_card/count_card_dialog.h"
#include "cashier/member_card/db_member_data.h"
#include "cashier/returns/refund_dialog.h"
#include "cashier/sale/db_pricing_data.h"
#include "cashier/sale/discount_dialog.h"
#include "cashier/sale/price_dialog.h"
#include "cashier/sale/quantity_dialog.h"
#include "cashier/shared/terminal_settings.h"
#include "cashier/till/key_help_dialog.h"
#include "common/ui/prompter.h"
#include "common/ui/scanner_run.h"
#include "tests/support/scripted_prompter.h"
#include "tests/support/till_harness.h"
#include "tests/support/timed_keys.h"

namespace shop::till::test {
namespace {

// The one code every scan types; each diverted scan must carry it, and the payment-code box must
// return it as its answer.
const QString kScannedCode = QStringLiteral("6902345678901");

// Codes: the window keeps the scan and nothing is handed on. NoCodes: the scan is handed on and
// the window stays up. ClosedByScan: the scan is handed on and the window is no longer visible.
enum class Takes { Codes, NoCodes, ClosedByScan };

TEST(TillScannerRun, OnlyTheWindowsThatTakeCodesGetAScan) {
  shop::test::TillHarness h(shop::test::TempShop::Options{.sample = true});
  db::Connection& conn = h.conn();
  DbMemberData members(conn);
  DbPricingData pricing(conn);
  TillSettings settings;
  SaleEngine engine(pricing, settings);
  Sale sale;
  // Exactly one member must match, because the count-card window is built from card.front().
  const std::vector<MemberRow> card = members.Members(MemberMatch::Card, "8001");
  ASSERT_EQ(card.size(), 1u);
  // What the windows ask themselves is answered, not shown.
  shop::test::ScriptedPrompter answers;

  // Collects the scans the guard diverts; it is cleared before each window so every check sees
  // only that window's scan.
  std::vector<ui::ScannerRunGuard::Scan> handed;
  ui::ScannerRunGuard guard([&](const ui::ScannerRunGuard::Scan& s) { handed.push_back(s); },
                            std::chrono::hours(1));
  // Installed on the application, so the guard sees key events bound for every window; it is
  // removed at the end of the test.
  qApp->installEventFilter(&guard);
  shop::test::TimedKeys keys;

  struct Row {
    const char* name;
    Takes takes;
    std::function<std::unique_ptr<QDialog>()> make;
  };
  // Each row builds a fresh dialog. The lambdas capture the locals above by reference, so those
  // must outlive both loops.
  const Row windows[] = {
      {"会员卡 (a card number)", Takes::Codes,
       [&] {
         CardDialogContext ctx{members, engine, sale, false, {}, h.shop.dir(), true, {}, {}, {}, {}, {}};
         return std::make_unique<TcardinputForm>(std::move(ctx), CardDialogInput{});
       }},
      {"会员录入 (a card number)", Takes::Codes,
       [&] { return std::make_unique<TmemberaddForm>(conn, QString()); }},
      {"退货 (a receipt number, a barcode)", Takes::Codes,
       [&] { return std::make_unique<TrefundForm>(conn, sale); }},
      {"商品查询 (a barcode)", Takes::Codes, [&] { return std::make_unique<TgoodsqueryForm>(conn); }},
      {"次数卡", Takes::NoCodes,
       [&] {
         return std::make_unique<TcountForm>(
             CountFormInput{card.front(), ViewCountCard(pricing, card.front())}, engine, sale);
       }},
      {"商品数量", Takes::NoCodes,
       [&] {
         return std::make_unique<TgoodsNumForm>(QuantityInput{"矿泉水", "2", "1"});
       }},
      {"折扣", Takes::NoCodes,
       [&] {
         DiscountOpen open;
         open.ok = true;
         open.context.before = Money::FromDouble(10);
         return std::make_unique<TdiscountForm>(open);
       }},
      {"输入价格/数量", Takes::NoCodes, [&] { return std::make_unique<TinputPriceForm>(); }},
      {"钱箱", Takes::NoCodes, [&] { return std::make_unique<TcashmgrForm>(conn); }},
      {"取单", Takes::NoCodes,
       [&] { return std::make_unique<TguadanForm>(h.shop.dir(), [](const QString&) { return false; }); }},
      {"帮助", Takes::ClosedByScan, [&] { return std::make_unique<ThelpForm>(TerminalSettings{}, true); }},
  };
  for (const Row& r : windows) {
    SCOPED_TRACE(r.name);
    handed.clear();
    std::unique_ptr<QDialog> d = r.make();
    d->show();
    // Keys go to the active window, so the test makes the dialog active and waits for it before
    // scanning.
    QApplication::setActiveWindow(d.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));
    keys.scan(kScannedCode);
    // Delivers any events still queued from the scan before the checks read handed.
    QApplication::processEvents();
    if (r.takes == Takes::Codes) {
      EXPECT_TRUE(handed.empty()) << "its own box did not get the scan";
      continue;
    }
    ASSERT_EQ(handed.size(), 1u) << "the scan was not kept out";
    EXPECT_EQ(handed[0].code, kScannedCode);
    // For example, the help window (ClosedByScan) must be hidden after the scan, while the cash
    // box window (NoCodes) must still be showing.
    EXPECT_EQ(d->isVisible(), r.takes == Takes::NoCodes);
    d->close();
  }

  // The prompter's boxes, each driven while it is up.
  ui::QtPrompter real;
  struct Box {
    const char* name;
    Takes takes;
    std::function<void()> show;
  };
  std::optional<QString> answer;
  // Starts true, so the final check proves that Escape, not the initial value, made the answer
  // false.
  bool yes = true;
  const Box boxes[] = {
      {"提示", Takes::ClosedByScan,
       [&] { real.showMessage(ui::BoxKind::Info, ui::kInfoCaption, "未找到此编号的商品"); }},
      {"警告", Takes::ClosedByScan,
       [&] { real.showMessage(ui::BoxKind::Warning, ui::kWarningCaption, "此卡已过期"); }},
      {"询问 (never answered by a scan)", Takes::NoCodes,
       [&] { yes = real.askYesNo(ui::kQuestionCaption, QStringLiteral("是否现在录入?")); }},
      {"查看密码", Takes::NoCodes,
       [&] {
         answer = real.inputText(QStringLiteral("请输入查看密码"), QStringLiteral("密码："), {}, true);
       }},
      {"付款码 (a payment code)", Takes::Codes,
       [&] { answer = real.inputCode(QStringLiteral("微信支付"), QStringLiteral("请扫描顾客付款码"), {}); }},
  };
  for (const Box& b : boxes) {
    SCOPED_TRACE(b.name);
    handed.clear();
    bool stillUp = false;
    // Queued with a zero delay, the driver runs inside the modal loop that b.show() enters,
    // because each prompter call blocks until its box closes. A failed ASSERT in it only leaves
    // the lambda.
    QTimer::singleShot(0, qApp, [&] {
      QWidget* box = QApplication::activeModalWidget();
      ASSERT_NE(box, nullptr);
      QApplication::setActiveWindow(box);
      (void)QTest::qWaitForWindowActive(box);
      keys.scan(kScannedCode);
      // Read right after the scan: a Codes box closes on the Return that ends the scan, a
      // ClosedByScan box is closed by the guard, and only NoCodes boxes stay up.
      stillUp = box->isVisible();
      // Closed by the cashier where the scan left it up.
      if (stillUp) keys.key(Qt::Key_Escape);
    });
    b.show();
    EXPECT_EQ(stillUp, b.takes == Takes::NoCodes);
    if (b.takes == Takes::Codes) {
      EXPECT_TRUE(handed.empty());
      EXPECT_EQ(answer, kScannedCode) << "typed into the box, and its Return is the box's";
      continue;
    }
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].code, kScannedCode);
  }
  EXPECT_FALSE(yes) << "Escape is 否";
  qApp->removeEventFilter(&guard);
}

}  // namespace
}  // namespace shop::till::test
