// 类别积分设置: the class grid through its service, the levels group and
// its save, and the points settings saved only by "确定".
#include "backoffice/card_classes/class_points_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QPushButton>
#include <QToolButton>

#include "common/ui/datagrid.h"
#include "tests/support/backoffice/window_fixture.h"

namespace shop::test {
namespace {

// Fixture over the card-window fixture. Each test calls open() first, because open() seeds the
// setting row, one class and one stored level before the form is built and shown.
class JifenSetFormTest : public CardWindowTest {
 protected:
  void open(bool policy) {
    // A true policy is stored as -1 and a false one as 0, which is the first field setting()
    // returns. mindis is set to 80 so the tests can see that saves leave it alone.
    shop.conn().exec("UPDATE setting SET discount_policy = ?, mindis = 80", policy ? -1 : 0);
    shop.conn().exec("INSERT INTO mtype (mtype, mrate) VALUES ('金卡', 90)");
    shop.conn().exec("INSERT INTO discount (jifen, discount_rate) VALUES (500, 95)");
    form = std::make_unique<bo::TjifenSetForm>(openDm());
    ShowActive(*form);
  }
  void TearDown() override {
    form.reset();  // before the data module it edits
    CardWindowTest::TearDown();
  }
  QLineEdit* box(const char* name) { return Find<QLineEdit>(*form, name); }
  // Joins the three columns into one text, so right after open(false) it reads "0,0,80".
  std::string setting() {
    return shop.conn().scalarText(
        "SELECT discount_policy || ',' || birthdouble || ',' || mindis FROM setting");
  }
  std::unique_ptr<bo::TjifenSetForm> form;
};

TEST_F(JifenSetFormTest, TheLevelsGroupFollowsThePolicyBox) {
  open(false);
  auto* group = Find<QGroupBox>(*form, "levelGroup");
  EXPECT_FALSE(group->isVisible());
  Find<QCheckBox>(*form, "policyCheck")->setChecked(true);
  EXPECT_TRUE(group->isVisible());
  EXPECT_TRUE(group->isEnabled());
  // The stored level is shown; levels without a row are empty, presets gone.
  EXPECT_EQ(box("pointsEdit1")->text(), "500");
  EXPECT_EQ(box("rateEdit1")->text(), "95");
  EXPECT_EQ(box("rateEdit2")->text(), "");
  EXPECT_EQ(box("rateEdit1")->maxLength(), 3);
  EXPECT_EQ(box("rateEdit4")->maxLength(), 2);
}

TEST_F(JifenSetFormTest, SavingLevelsSaysSoOrRefuses) {
  // With the policy already on when the form is built, the levels group is visible without
  // touching the box.
  open(true);
  EXPECT_TRUE(Find<QGroupBox>(*form, "levelGroup")->isVisible());
  box("pointsEdit2")->setText("100");
  box("rateEdit2")->setText("90");
  Find<QPushButton>(*form, "saveLevelsBtn")->click();
  EXPECT_EQ(prompter.lastText(), "无法设置，请检查是否填写规范");  // 100 after 500
  box("pointsEdit2")->setText("1000");
  Find<QPushButton>(*form, "saveLevelsBtn")->click();
  EXPECT_EQ(prompter.lastText(), "设置保存成功");
  // Rows are read in insert order: the seeded 500/95 level is still first and the second level
  // follows it.
  EXPECT_EQ(rows("SELECT jifen, discount_rate FROM discount ORDER BY rowid"), "500,95;1000,90;");
}

TEST_F(JifenSetFormTest, OnlyOkSavesTheSettingsAndOnlyTheirColumns) {
  open(false);
  Find<QCheckBox>(*form, "birthCheck")->setChecked(true);
  // birthCheck was ticked, yet closing without "确定" leaves the stored row at "0,0,80".
  form->reject();  // Esc or the title bar's close
  EXPECT_EQ(setting(), "0,0,80");
  // Showing the form again reloads the settings, so the tick dropped by reject() is gone.
  form->show();  // shown again: read anew
  EXPECT_FALSE(Find<QCheckBox>(*form, "birthCheck")->isChecked());
  Find<QCheckBox>(*form, "birthCheck")->setChecked(true);
  Find<QCheckBox>(*form, "policyCheck")->setChecked(true);
  Find<QPushButton>(*form, "okBtn")->click();
  EXPECT_EQ(prompter.lastText(), "设置后需重启收银台才生效。");
  // Both ticked boxes are stored as -1, and mindis keeps its seeded 80.
  EXPECT_EQ(setting(), "-1,-1,80");
  EXPECT_EQ(form->result(), QDialog::Accepted);
}

TEST_F(JifenSetFormTest, ABackwardsHolidayKeepsTheDialogOpen) {
  open(false);
  Find<QDateEdit>(*form, "holidayFromEdit")->setDate(QDate(2026, 5, 5));
  Find<QDateEdit>(*form, "holidayToEdit")->setDate(QDate(2026, 5, 1));
  // The start date 5 May is after the end date 1 May, so "确定" warns instead of saving.
  Find<QPushButton>(*form, "okBtn")->click();
  EXPECT_EQ(prompter.last().kind, ui::BoxKind::Warning);
  EXPECT_EQ(prompter.lastText(), "节假日的开始日期不能晚于结束日期!");
  EXPECT_TRUE(form->isVisible());
  // holidayfrom is still NULL, shown as '-' through ifnull, so nothing was written.
  EXPECT_EQ(shop.conn().scalarText("SELECT ifnull(holidayfrom, '-') FROM setting"), "-");
}

TEST_F(JifenSetFormTest, TheClassGridPostsThroughItsServiceAndKeepsARefusedRow) {
  open(false);
  auto* grid = Find<ui::DataGrid>(*form, "mtypeGrid");
  bo::TDM& d = *dm;
  // One class is already seeded, so the inserted row has index 1.
  Find<QToolButton>(*form, "navInsert")->click();
  const int row = d.mtypeTbl.editRow();
  ASSERT_EQ(row, 1);
  ASSERT_TRUE(grid->model()->setData(grid->model()->index(row, 0), QStringLiteral("金卡")));
  Find<QToolButton>(*form, "navPost")->click();
  EXPECT_EQ(prompter.lastText(), "卡级别“金卡”已存在!");
  // The service refuses the duplicate name, and the row stays in Insert state so it can be
  // corrected and posted again.
  EXPECT_EQ(d.mtypeTbl.state(), ui::SqlRowModel::State::Insert);
  ASSERT_TRUE(grid->model()->setData(grid->model()->index(row, 0), QStringLiteral("银卡")));
  ASSERT_TRUE(grid->model()->setData(grid->model()->index(row, 1), QStringLiteral("95")));
  Find<QToolButton>(*form, "navPost")->click();
  EXPECT_EQ(rows("SELECT mtype, mrate FROM mtype ORDER BY type_id"), "金卡,90;银卡,95;");
  form.reset();
  // The table belongs to the data module and outlives the form. Once the form is gone it is
  // read-only again but keeps both posted rows.
  EXPECT_FALSE(d.mtypeTbl.canPost());  // read-only again once the dialog is gone
  EXPECT_EQ(d.mtypeTbl.rowCount(), 2);
}

}  // namespace
}  // namespace shop::test
