// The windows that save the setting and shop_info rows write only what their
// user changed: a change saved meanwhile by another window, over a
// connection of its own as another program would, survives the save.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "backoffice/card_classes/class_points_dialog.h"
#include "backoffice/main_window/main_form.h"
#include "cashier/sale/pricing.h"
#include "cashier/sale/till_settings.h"
#include "common/core/text/numbers.h"
#include "tests/support/backoffice/bo_fixture.h"
#include "tests/support/backoffice/service_fixture.h"
#include "tests/support/core/fixed_clock.h"

namespace shop::test {
namespace {

class SettingSavesTest : public BoTest {
 protected:
  void SetUp() override {
    BoTest::SetUp();
    shop.conn().exec(
        "UPDATE setting SET holidaydouble = 0, birthdouble = 0, discount_policy = 0, alldiscount = 0, "
        "allzhekou = NULL, low_warning = 3, add_rate = 1, mindis = 80");
    bo::TDM& d = openDm();
    d.state().IsLoggedIn = true;
    d.state().IsFullAdmin = true;
    d.state().CurrentUser = "管理员";
    bo::MainFormOptions o;
    o.versionText = "3.8";
    o.runDialog = [](QDialog&) {};
    main = std::make_unique<bo::TmainForm>(d, o);
    // The second window's own connection, as another program has.
    other = bo::TDM::Create(shop.dir());
  }
  void TearDown() override {
    dialog.reset();
    other.reset();
    main.reset();
    BoTest::TearDown();
  }
  bo::TjifenSetForm& pointsDialog() {
    dialog = std::make_unique<bo::TjifenSetForm>(*other);
    dialog->show();
    return *dialog;
  }
  template <typename T>
  static T* Find(QWidget* in, const char* name) {
    T* w = in->findChild<T*>(QLatin1String(name));
    EXPECT_TRUE(w) << name;
    return w;
  }
  static void Tick(QWidget* in, const char* name, bool on) {
    if (auto* c = Find<QCheckBox>(in, name)) c->setChecked(on);
  }
  static void Click(QWidget* in, const char* name) {
    if (auto* b = Find<QPushButton>(in, name)) b->click();
  }
  std::string row(const char* columns) {
    return RowsText(shop.conn(), std::string("SELECT ") + columns + " FROM setting");
  }

  // A holiday that the pages show as their default dates.
  FixedClock clock{QDateTime(QDate(2026, 10, 1), QTime(9, 0))};
  std::unique_ptr<bo::TmainForm> main;
  std::unique_ptr<bo::TDM> other;
  std::unique_ptr<bo::TjifenSetForm> dialog;
};

// Each page is saved as it opened, without a box touched; the row read back
// holds what the page showed.
struct UntouchedSave {
  const char* name;
  const char* before;  // the stored row the page opens on
  std::function<void(SettingSavesTest&, QWidget*&)> open;
  const char* saveButton;
  const char* columns;
  const char* saved;
};

class UntouchedSaveTest : public SettingSavesTest, public ::testing::WithParamInterface<UntouchedSave> {
 public:
  using SettingSavesTest::main;
  using SettingSavesTest::pointsDialog;
};

TEST_P(UntouchedSaveTest, StoresWhatThePageShows) {
  const UntouchedSave& r = GetParam();
  shop.conn().exec(r.before);
  QWidget* page = nullptr;
  r.open(*this, page);
  ASSERT_TRUE(page);
  Click(page, r.saveButton);
  EXPECT_EQ(row(r.columns), r.saved);
}

const auto kPromotionPage = [](SettingSavesTest& t, QWidget*& page) {
  page = static_cast<UntouchedSaveTest&>(t).main->showPage("cuxiaosheet");
};
const auto kPointsDialog = [](SettingSavesTest& t, QWidget*& page) {
  page = &static_cast<UntouchedSaveTest&>(t).pointsDialog();
};
const auto kAdvancedPage = [](SettingSavesTest& t, QWidget*& page) {
  page = static_cast<UntouchedSaveTest&>(t).main->showPage("settingSheet");
};
constexpr const char* kNoHolidayDates =
    "UPDATE setting SET holidaydouble = -1, holidayfrom = NULL, holidayto = NULL";

INSTANTIATE_TEST_SUITE_P(
    Pages, UntouchedSaveTest,
    ::testing::Values(
        UntouchedSave{"promotions_default_dates", kNoHolidayDates, kPromotionPage, "saveBtn",
                      "holidaydouble, holidayfrom, holidayto", "-1,2026-10-01,2026-10-01;"},
        UntouchedSave{"points_dialog_default_dates", kNoHolidayDates, kPointsDialog, "okBtn",
                      "holidaydouble, holidayfrom, holidayto", "-1,2026-10-01,2026-10-01;"},
        UntouchedSave{"promotions_stored_dates_kept",
                      "UPDATE setting SET holidayfrom = '2026-09-30', holidayto = '2026-10-07 00:00:00'",
                      kPromotionPage, "saveBtn", "holidayfrom, holidayto", "2026-09-30,2026-10-07 00:00:00;"},
        // The spin box cannot show a rate above 100: it shows 100, and saves it.
        UntouchedSave{"advanced_rate_beyond_its_box", "UPDATE setting SET mindis = 150", kAdvancedPage,
                      "setSaveBtn", "mindis, low_warning", "100,3;"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(SettingSavesTest, APromotionPageSavedAsShownDoublesTheTillsPointsOnTheHoliday) {
  shop.conn().exec(kNoHolidayDates);
  QWidget* page = main->showPage("cuxiaosheet");
  // Another program ticks birthday points meanwhile; the page did not show that change.
  other->conn().exec("UPDATE setting SET birthdouble = -1");
  Click(page, "saveBtn");
  EXPECT_EQ(row("holidayfrom, holidayto, birthdouble"), "2026-10-01,2026-10-01,-1;");

  till::TillSettings s;
  till::ReadShopSettings(shop.conn(), s);
  till::Sale sale;
  till::SaleLine line;
  line.subtotal = shop::ParseMoneyValue("56.20");
  line.addup_rate = 10;
  line.earnsPoints = true;
  sale.lines = {line};
  EXPECT_DOUBLE_EQ(till::ComputeSalePoints(sale, s, clock.nowLocal().date()), 11.24);
}

TEST_F(SettingSavesTest, ThePromotionPageKeepsTheDoublePointsSavedByThePointsDialog) {
  QWidget* page = main->showPage("cuxiaosheet");
  ASSERT_TRUE(page);
  bo::TjifenSetForm& d = pointsDialog();
  Tick(&d, "holidayCheck", true);
  Tick(&d, "birthCheck", true);
  Click(&d, "okBtn");
  ASSERT_EQ(row("holidaydouble, birthdouble"), "-1,-1;");
  // The page still shows the row as it read it; its save changes nothing it was not told to.
  Click(page, "saveBtn");
  EXPECT_EQ(prompter.lastText(), "保存成功，收银台需要下一次启动才能应用本次改动。");
  EXPECT_EQ(row("holidaydouble, birthdouble"), "-1,-1;");
  // And it now shows what is stored.
  EXPECT_TRUE(Find<QCheckBox>(page, "holidayCheck")->isChecked());
  EXPECT_TRUE(Find<QCheckBox>(page, "birthCheck")->isChecked());
}

TEST_F(SettingSavesTest, ThePointsDialogKeepsTheDiscountSavedByThePromotionPage) {
  bo::TjifenSetForm& d = pointsDialog();
  QWidget* page = main->showPage("cuxiaosheet");
  Tick(page, "alldiscountCheck", true);
  Find<QLineEdit>(page, "zhekouEdit")->setText("90");
  Tick(page, "holidayCheck", true);
  Click(page, "saveBtn");
  ASSERT_EQ(row("alldiscount, allzhekou, holidaydouble"), "-1,90,-1;");
  Tick(&d, "policyCheck", true);
  Click(&d, "okBtn");
  EXPECT_EQ(row("alldiscount, allzhekou, holidaydouble, discount_policy"), "-1,90,-1,-1;");
}

TEST_F(SettingSavesTest, TheAdvancedPageKeepsWhatAnotherProgramSaved) {
  QWidget* page = main->showPage("settingSheet");
  ASSERT_TRUE(page);
  // Another program changes two columns of the row meanwhile.
  other->conn().exec("UPDATE setting SET low_warning = 7, zeromsg = -1");
  Find<QSpinBox>(page, "mindisEdit")->setValue(85);
  Click(page, "setSaveBtn");
  EXPECT_EQ(prompter.lastText(), "保存成功");
  EXPECT_EQ(row("low_warning, zeromsg, mindis"), "7,-1,85;");
  // The page shows the row as saved.
  EXPECT_EQ(Find<QLineEdit>(page, "lowWarningEdit")->text(), "7");
  EXPECT_TRUE(Find<QCheckBox>(page, "zeromsgChk")->isChecked());
}

TEST_F(SettingSavesTest, TheBasicPageKeepsAReceiptTitleSavedMeanwhile) {
  shop.conn().exec("UPDATE shop_info SET shop_name = '旧店名', print_title = '旧标题'");
  QWidget* page = main->showPage("settingSheet");
  other->conn().exec("UPDATE shop_info SET print_title = '新标题'");
  Find<QLineEdit>(page, "shopNameEdit")->setText("新店名");
  Click(page, "shopsaveBtn");
  EXPECT_EQ(prompter.lastText(), "保存成功，收银台需要下一次启动才能应用本次改动。");
  EXPECT_EQ(RowsText(shop.conn(), "SELECT shop_name, print_title FROM shop_info"), "新店名,新标题;");
}

}  // namespace
}  // namespace shop::test
