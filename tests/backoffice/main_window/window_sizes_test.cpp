// Every window of the back office fits the smallest screen it is made for,
// a 1366 × 768 notebook, with its frame and the task bar.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <functional>
#include <memory>

#include "backoffice/card_classes/class_points_dialog.h"
#include "backoffice/card_classes/new_scheme_dialog.h"
#include "backoffice/main_window/about_dialog.h"
#include "backoffice/main_window/main_form.h"
#include "backoffice/main_window/page_registry.h"
#include "backoffice/members/member_history_dialog.h"
#include "backoffice/members/recharge_dialog.h"
#include "backoffice/messaging/sms_password_dialog.h"
#include "backoffice/prices/time_slot_price_dialog.h"
#include "backoffice/startup/login_form.h"
#include "backoffice/startup/splash_form.h"
#include "backoffice/startup/wizard_form.h"
#include "backoffice/stock/stock_movement_dialog.h"
#include "common/report/report_preview.h"
#include "tests/support/backoffice/fake_page_host.h"
#include "tests/support/backoffice/window_fixture.h"

namespace shop::test {
namespace {

// The screen, the task bar along its bottom, and the frame a window gets
// around its client area (its title bar on top).
constexpr QRect kSmallScreen(0, 0, 1366, 768);
constexpr int kTaskBar = 40;
constexpr QMargins kFrame(4, 30, 4, 4);
QRect FreeArea() { return kSmallScreen.adjusted(0, 0, 0, -kTaskBar); }
QSize LargestClient() { return FreeArea().marginsRemoved(kFrame).size(); }

struct WindowCase {
  const char* name;
  std::function<std::unique_ptr<QWidget>()> make;
};

class WindowSizesTest : public CardWindowTest {
 protected:
  // The size the window shows in: its own, or more where its contents ask for it.
  static QSize ShownSize(QWidget& w) {
    w.show();
    QApplication::processEvents();
    const QSize shown = w.size().expandedTo(w.minimumSizeHint()).expandedTo(w.minimumSize());
    w.hide();
    return shown;
  }

  FakePageHost host;
};

TEST_F(WindowSizesTest, EveryWindowFitsA1366By768Screen) {
  bo::TDM& d = openDm();
  d.state().IsLoggedIn = true;
  d.state().CurrentUser = "管理员";
  d.state().IsFullAdmin = true;
  bo::PageContext ctx{d, host};
  std::vector<WindowCase> cases;
  for (const char* name : {"TmemberaddForm", "TjifenSetForm", "TFrmCardGiftSet", "TaddGoodsForm",
                           "TSvrEditForm", "TFrmBarcodePrt", "TmsgForm", "TFrmSms", "TFrmWebChat",
                           "TFrmWebChatPay", "TFrmAliPay", "Tzengzhifrm"}) {
    cases.push_back({name, [&ctx, name] {
                       const bo::DialogFactory make = bo::FindDialogFactory(QLatin1String(name));
                       return std::unique_ptr<QWidget>(make ? make(ctx, nullptr) : nullptr);
                     }});
  }
  cases.push_back({"TmainForm", [this]() -> std::unique_ptr<QWidget> {
                     return LoggedInMainForm(openDm(), [](QDialog&) {});
                   }});
  cases.push_back({"TjifenSetForm (alone)", [&d] { return std::make_unique<bo::TjifenSetForm>(d); }});
  cases.push_back({"TFrmNewBatch", [&d] { return std::make_unique<bo::TFrmNewBatch>(d); }});
  cases.push_back({"TaboutForm", [] { return std::make_unique<bo::TaboutForm>("3.8", "S1"); }});
  cases.push_back({"TmemviewForm", [&d] { return std::make_unique<bo::TmemviewForm>(d.conn(), 1, "8001"); }});
  cases.push_back({"TrechargeForm", [&d] { return std::make_unique<bo::TrechargeForm>(d); }});
  cases.push_back({"TpsweditForm", [] { return std::make_unique<bo::TpsweditForm>("123"); }});
  cases.push_back(
      {"TFrmAddPrice", [&d] { return std::make_unique<bo::TFrmAddPrice>(d, bo::AddPriceSlot{}); }});
  cases.push_back({"TloginForm", [&d] { return std::make_unique<bo::TloginForm>(d); }});
  cases.push_back({"TFrmSplash", [&d] { return std::make_unique<bo::TFrmSplash>(d); }});
  cases.push_back({"TwizardForm", [&d] { return std::make_unique<bo::TwizardForm>(d); }});
  cases.push_back(
      {"TaddyidongForm", [&d] { return std::make_unique<bo::TaddyidongForm>(d.conn(), QDate(2026, 3, 1)); }});
  cases.push_back(
      {"ReportPreview", [] { return std::make_unique<report::ReportPreview>(report::ReportDocument{}); }});

  const QSize room = LargestClient();
  for (const WindowCase& c : cases) {
    std::unique_ptr<QWidget> w = c.make();
    ASSERT_TRUE(w) << c.name;
    const QSize shown = ShownSize(*w);
    EXPECT_LE(shown.width(), room.width()) << c.name << " " << shown.width() << " × " << shown.height();
    EXPECT_LE(shown.height(), room.height()) << c.name << " " << shown.width() << " × " << shown.height();
  }
}

// VIP服务 in its own size, 业绩分析 and 店铺体检 in the main window's size
// less a margin: on a maximised main window of the small screen each stays
// above the task bar, its title bar on the screen.
TEST_F(WindowSizesTest, TheServicesWindowStaysOnTheScreenInEveryMode) {
  bo::TDM& d = openDm();
  bo::PageContext ctx{d, host};
  std::unique_ptr<QDialog> vip(bo::FindDialogFactory("Tzengzhifrm")(ctx, nullptr));
  const QSize own = ShownSize(*vip);
  const QRect mainClient = FreeArea().marginsRemoved(kFrame);
  for (const bool compact : {false, true}) {
    const QRect r = bo::ZengzhiGeometry(mainClient, own, compact, FreeArea(), kFrame);
    const QRect outer = r.marginsAdded(kFrame);
    EXPECT_TRUE(FreeArea().contains(outer))
        << compact << " " << outer.x() << "," << outer.y() << " " << outer.width() << " × " << outer.height();
    if (compact) {
      // As wide as asked; only as much lower as the screen needs.
      EXPECT_EQ(r.width(), mainClient.width() - 200);
      EXPECT_EQ(r.height(), mainClient.height() - 95);
    } else {
      EXPECT_EQ(r.size(), own);
    }
  }
  // A window too large for the screen is made smaller, never put off it.
  const QRect big = bo::ZengzhiGeometry(mainClient, QSize(2000, 1000), false, FreeArea(), kFrame);
  EXPECT_TRUE(FreeArea().contains(big.marginsAdded(kFrame)));
  // Without a screen the placement is as always.
  EXPECT_EQ(bo::ZengzhiGeometry(QRect(0, 0, 1200, 760), QSize(900, 600), false), QRect(140, 160, 900, 600));
}

}  // namespace
}  // namespace shop::test
