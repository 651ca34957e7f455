// Enter on the focused button of each till dialog presses it: the whole
// keyboard path works without a mouse. The till installs the key rule on
// the application (dialog_keys.h); here the test does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <memory>

#include "cashier/brief/goods_query_dialog.h"
#include "cashier/cash_box/cash_box_dialog.h"
#include "cashier/day_figures/day_figures_dialog.h"
#include "cashier/member_card/card_dialog.h"
#include "cashier/member_card/card_issue_dialog.h"
#include "cashier/member_card/count_card_dialog.h"
#include "cashier/member_card/db_member_data.h"
#include "cashier/returns/refund_dialog.h"
#include "cashier/sale/db_pricing_data.h"
#include "cashier/settings/settings_dialog.h"
#include "cashier/settle/pay_mode_dialog.h"
#include "common/ui/dialog_keys.h"
#include "tests/support/scripted_prompter.h"
#include "tests/support/till_harness.h"

namespace shop::till::test {
namespace {

using shop::test::Part;

TEST(TillDialogEnter, EnterPressesTheFocusedButtonOfEveryTillDialog) {
  shop::test::TillHarness h(shop::test::TempShop::Options{.sample = true});
  shop::test::ScriptedPrompter prompter;
  // The filter lives on the stack and is installed before any dialog is made, so every dialog
  // built below gets its key events through it. It must be removed before this object goes out of
  // scope.
  ui::EnterPressesButton enter;
  qApp->installEventFilter(&enter);
  db::Connection& conn = h.conn();
  DbMemberData members(conn);
  DbPricingData pricing(conn);
  TillSettings settings;
  SaleEngine engine(pricing, settings);
  Sale sale;
  // Gives card 8002 a count of five with none spent, so the count-card row has a member to open
  // with. The assertion stops the whole test unless the sample shop holds exactly one match.
  conn.exec("UPDATE member SET cardtype = -1, count = 5, count_spent = 0 WHERE card_id = '8002'");
  const std::vector<MemberRow> countCard = members.Members(MemberMatch::Card, "8002");
  ASSERT_EQ(countCard.size(), 1u);

  // One row per dialog: a label for the failure trace, a factory that builds the dialog fresh when
  // the loop reaches it, and the objectName of the button to focus. The factories capture this
  // test's locals by reference, which holds because they run inside the loop.
  struct Row {
    const char* name;
    std::function<std::unique_ptr<QDialog>()> make;
    const char* button;
  };
  const Row rows[] = {
      {"会员卡 确认",
       [&] {
         // Positional initialization, so the values must follow CardDialogContext's field order.
         // The card text 8001 is looked up as the dialog starts, which the loop waits for.
         CardDialogContext ctx{members, engine, sale, false, {}, h.shop.dir(), true, {}, {}, {}, {}, {}};
         CardDialogInput in;
         in.cardText = QStringLiteral("8001");
         return std::make_unique<TcardinputForm>(std::move(ctx), in);
       },
       "Okbtn"},
      {"次数卡 确定",
       [&] {
         // front() is valid here only because the size check above otherwise stopped the test.
         return std::make_unique<TcountForm>(
             CountFormInput{countCard.front(), ViewCountCard(pricing, countCard.front())}, engine, sale);
       },
       "OKbtn"},
      {"退货 查询", [&] { return std::make_unique<TrefundForm>(conn, sale); }, "qryBtn"},
      {"支付方式选择 取消", [&] { return std::make_unique<TFrmPayMode>(ServiceSwitches{}); }, "cancelBtn"},
      {"钱箱 设置", [&] { return std::make_unique<TcashmgrForm>(conn); }, "sBitBtn1"},
      {"商品查询 查询", [&] { return std::make_unique<TgoodsqueryForm>(conn); }, "queryBtn"},
      {"会员录入 录入保存", [&] { return std::make_unique<TmemberaddForm>(conn, QStringLiteral("N1")); },
       "bsSkinButton12"},
      {"设置 取消",
       [&] {
         TsettingForm::Input in;
         in.iniPath = h.iniPath();
         in.appPath = h.shop.dir();
         in.printers = QStringList{};
         in.defaultPrinter = QString();
         return std::make_unique<TsettingForm>(in);
       },
       "cancelBtn"},
      {"设置 快捷键",
       [&] {
         // Same input as the previous row; only the pressed button differs.
         TsettingForm::Input in;
         in.iniPath = h.iniPath();
         in.appPath = h.shop.dir();
         in.printers = QStringList{};
         in.defaultPrinter = QString();
         return std::make_unique<TsettingForm>(in);
       },
       "keysBtn"},
      {"日统计表 查询",
       [&] {
         DayStatsContext ctx;
         ctx.conn = &conn;
         ctx.appPath = h.shop.dir();
         return std::make_unique<TtongjiForm>(ctx);
       },
       "queryBtn"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::unique_ptr<QDialog> d = r.make();
    d->show();
    // The dialog is made active before any key is sent. If activation times out, the ASSERT ends
    // the test and the remaining rows are skipped.
    QApplication::setActiveWindow(d.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));
    QApplication::processEvents();  // a dialog's own start (the card look-up)
    auto* button = Part<QPushButton>(*d, r.button);
    // A disabled button takes neither focus nor clicks, so this separates a dialog that left its
    // button disabled from a failing key rule.
    ASSERT_TRUE(button->isEnabled());
    button->setFocus();
    QSignalSpy pressed(button, &QPushButton::clicked);
    QTest::keyClick(button, Qt::Key_Return);
    // Exactly one, so a Return that presses the button twice also fails.
    EXPECT_EQ(pressed.count(), 1);
    d->close();
  }
  qApp->removeEventFilter(&enter);
}

}  // namespace
}  // namespace shop::till::test
