// The salesperson dialog over the sample shop (salesperson "01" 小王).
#include "cashier/sale/salesperson_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "cashier/sale/sales_person.h"
#include "tests/support/core/temp_shop.h"
#include "tests/support/scripted_prompter.h"
#include "tests/support/till/dialog_driver.h"

namespace shop::till::test {
namespace {

using shop::test::Child;
using shop::test::Focused;
using shop::test::Press;
using shop::test::PrintTo;
using shop::test::ScriptedPrompter;
using shop::test::ShowActive;
using shop::test::TempShop;
using shop::test::Type;

// This is the prompt expected for a miss. The rows with refusedInWords compare the prompter's last
// text against it.
const QString kNoSuch = QStringLiteral("无此销售人员，请重新输入");
// On a hit, the found name is appended to this caption, and on a miss the caption is left bare.
const QString kNameCaption = QStringLiteral("销售人员姓名：");

class SalesShop : public ::testing::Test {
 protected:
  // The sample shop already holds salesperson "01". The two inserted rows come after it in table
  // order.
  SalesShop() : shop(TempShop::Options{.sample = true}) {
    // A code that is another salesperson's name, and a name with a quote.
    shop.conn().exec("INSERT INTO sales (sales_No, sales_name) VALUES (?, ?)", "07", "01");
    shop.conn().exec("INSERT INTO sales (sales_No, sales_name) VALUES (?, ?)", "08", "O'Neil");
  }
  db::Connection& conn() { return shop.conn(); }
  TempShop shop;
};

TEST_F(SalesShop, ListsEveryNameInTableOrder) {
  TsalesForm form(conn());
  EXPECT_EQ(form.objectName(), "TsalesForm");
  EXPECT_EQ(form.windowTitle(), QStringLiteral("销售人员"));
  EXPECT_EQ(Child<QPushButton>(form, "Okbtn")->text(), QStringLiteral("确认"));
  EXPECT_EQ(Child<QLabel>(form, "Label2")->text(), kNameCaption);
  auto* cbx = Child<QComboBox>(form, "nameCbx");
  // Three names: the sample's one, then the names of "07" and "08" in the order they were
  // inserted. The name of "07" is the text "01", which is why item 1 reads "01".
  ASSERT_EQ(cbx->count(), 3);
  EXPECT_EQ(cbx->itemText(0), QStringLiteral("小王"));
  EXPECT_EQ(cbx->itemText(1), "01");
  EXPECT_EQ(cbx->itemText(2), "O'Neil");
  // Nothing is chosen when the dialog opens, so a lookup happens only after typing or picking.
  EXPECT_EQ(cbx->currentText(), "");
}

struct LookupRow {
  const char* name;
  const char* typed;
  const char* wantNo;  // nullptr: nobody found
  const char* wantName;
  // When true, a miss must raise exactly one prompter message. When false, no message is allowed
  // at all.
  bool refusedInWords;
};

// The parameter is a LookupRow, and each row becomes one test named after its name field.
class SalesLookup : public SalesShop, public ::testing::WithParamInterface<LookupRow> {};

TEST_P(SalesLookup, EnterLooksUp) {
  const LookupRow& r = GetParam();
  ScriptedPrompter prompter;
  TsalesForm form(conn());
  // The form is shown and active so the typed keys and Return reach its combo box.
  ShowActive(form);
  Type(QString::fromUtf8(r.typed));
  Press(Qt::Key_Return);

  auto* cbx = Child<QComboBox>(form, "nameCbx");
  // Enter only looks up; in every row the dialog is still open afterwards.
  EXPECT_TRUE(form.isVisible());
  if (r.wantNo) {
    EXPECT_TRUE(form.query());
    ASSERT_TRUE(form.result().has_value());
    EXPECT_EQ(form.result()->sales_No, r.wantNo);
    EXPECT_EQ(form.result()->sales_name, r.wantName);
    EXPECT_GT(form.result()->sales_id, 0);
    EXPECT_EQ(Child<QLabel>(form, "Label2")->text(), kNameCaption + QString::fromUtf8(r.wantName));
    // After a hit, focus moves to the OK button so the next Return confirms, as
    // ChoosingFromTheListActsAsEnter relies on.
    EXPECT_EQ(Focused(), Child<QWidget>(form, "Okbtn"));
  } else {
    EXPECT_FALSE(form.query());
    EXPECT_FALSE(form.result().has_value());
    EXPECT_EQ(Child<QLabel>(form, "Label2")->text(), kNameCaption);
    if (r.refusedInWords) {
      // A refused lookup also clears the typed text; the empty row is not checked here.
      EXPECT_EQ(cbx->currentText(), "");
    }
  }
  // The count is taken on every row, so hits and the empty entry must raise no message.
  EXPECT_EQ(prompter.count(), r.refusedInWords ? 1 : 0);
  if (r.refusedInWords) {
    EXPECT_EQ(prompter.lastText(), kNoSuch);
  }
}

// In code_wins_over_name, "01" is both salesperson 01's code and the name of "07", and the code
// match wins. In trimmed, surrounding spaces are dropped before matching. In
// quote_trick_finds_nobody, the quotes are matched as plain text.
INSTANTIATE_TEST_SUITE_P(Table, SalesLookup,
                         ::testing::Values(LookupRow{"by_code", "01", "01", "小王", false},
                                           LookupRow{"by_name", "小王", "01", "小王", false},
                                           LookupRow{"trimmed", "  08 ", "08", "O'Neil", false},
                                           LookupRow{"name_with_quote", "O'Neil", "08", "O'Neil", false},
                                           LookupRow{"code_wins_over_name", "01", "01", "小王", false},
                                           LookupRow{"other_code", "07", "07", "01", false},
                                           LookupRow{"unknown", "99", nullptr, nullptr, true},
                                           LookupRow{"quote_trick_finds_nobody", "x' OR '1'='1", nullptr,
                                                     nullptr, true},
                                           LookupRow{"empty_does_nothing", "", nullptr, nullptr, false}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(SalesShop, ChoosingFromTheListActsAsEnter) {
  ScriptedPrompter prompter;
  TsalesForm form(conn());
  ShowActive(form);
  // Choosing an entry does the lookup without Enter, so a result already exists before Return.
  Press(Qt::Key_Down);  // the first name of the list
  ASSERT_TRUE(form.result().has_value());
  EXPECT_EQ(form.result()->sales_No, "01");
  EXPECT_EQ(Focused(), Child<QWidget>(form, "Okbtn"));
  Press(Qt::Key_Return);
  // The scope is needed because TsalesForm::result() returns the found person and hides QDialog's
  // accept code.
  EXPECT_EQ(form.QDialog::result(), QDialog::Accepted);
  EXPECT_EQ(prompter.count(), 0);
}

TEST_F(SalesShop, NotFoundAfterFoundLeavesNobody) {
  ScriptedPrompter prompter;
  TsalesForm form(conn());
  ShowActive(form);
  Type("01");
  Press(Qt::Key_Return);
  ASSERT_TRUE(form.query());
  // Focus is moved back to the combo box because the earlier hit moved it to the OK button.
  Child<QWidget>(form, "nameCbx")->setFocus();
  Type("9");
  Press(Qt::Key_Return);
  // A miss after a hit drops the earlier person instead of keeping it.
  EXPECT_FALSE(form.query());
  EXPECT_FALSE(form.result().has_value());
  Press(Qt::Key_Escape);
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(form.result().has_value());
}

TEST_F(SalesShop, EscapeWithoutLookupGivesNobody) {
  TsalesForm form(conn());
  ShowActive(form);
  // Typing alone never looks up, so Escape finds no result to hand back.
  Type("01");  // typed but not looked up
  Press(Qt::Key_Escape);
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(form.result().has_value());
}

TEST_F(SalesShop, EscapeAfterLookupKeepsTheSalesperson) {
  // The dialog hands back whoever was found, however it is closed.
  TsalesForm form(conn());
  ShowActive(form);
  Type("小王");
  Press(Qt::Key_Return);
  Press(Qt::Key_Escape);
  EXPECT_FALSE(form.isVisible());
  ASSERT_TRUE(form.result().has_value());
  EXPECT_EQ(form.result()->sales_No, "01");
}

TEST_F(SalesShop, FindSalesPersonWithoutDialog) {
  // The code "07" finds the person whose name is "01", so a bare lookup matches codes and not
  // names here.
  EXPECT_EQ(FindSalesPerson(conn(), "07")->sales_name, "01");
  EXPECT_EQ(FindSalesPerson(conn(), "01")->sales_name, "小王");
  // Empty text and text that is only spaces both find nobody.
  EXPECT_FALSE(FindSalesPerson(conn(), "").has_value());
  EXPECT_FALSE(FindSalesPerson(conn(), "   ").has_value());
  conn().exec("DELETE FROM sales");
  // After the rows are deleted, both the list and the lookup come back empty, so both read the
  // table on each call.
  EXPECT_TRUE(SalesNames(conn()).empty());
  EXPECT_FALSE(FindSalesPerson(conn(), "01").has_value());
}

}  // namespace
}  // namespace shop::till::test
