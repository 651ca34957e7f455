// Expenses: the checks, add, edit (the date stays), delete, period totals.
#include "common/services/finance/expenses.h"

#include <gtest/gtest.h>

#include "tests/support/core/temp_shop.h"

namespace shop::test {
namespace {

using namespace bo;

// Builds an input with a fixed operator and remark; the source defaults to 钱箱.
ExpenseInput Input(const QString& name, double pay, const QString& from = QStringLiteral("钱箱")) {
  return {name, Money::FromDouble(pay), from, QStringLiteral("管理员"), QStringLiteral("备注")};
}

TEST(Expenses, ChecksInOrder) {
  struct Case {
    const char* name;
    ExpenseInput in;
    const char* expected;  // "" passes
  } cases[] = {
      {"20 characters with blanks", Input("  " + QString(20, QChar(u'房')) + "  ", 1), ""},
      {"21 characters", Input(QString(21, QChar(u'房')), 1), "用途字数不能超过20个字符!"},
      {"source of 11", Input("房租", 1, QString(11, QChar(u'钱'))), "来源字数不能超过10个字符!"},
      {"amount 0", Input("房租", 0), "金额必须大于0!"},
      {"negative amount", Input("房租", -5), "金额必须大于0!"},
      {"purpose checked before amount", Input(QString(21, QChar(u'房')), 0), "用途字数不能超过20个字符!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<QString> bad = CheckExpense(c.in);
    EXPECT_EQ(bad.value_or(QString()).toStdString(), c.expected);
  }
}

TEST(Expenses, AddEditDeleteAndPeriodTotals) {
  TempShop shop;
  auto& c = shop.conn();
  const QDate march10(2026, 3, 10);
  // Passing no id inserts a row and returns its new id. The date given becomes registime.
  const int64_t rent = SaveExpense(c, std::nullopt, Input("  房租 ", 1500.5), march10);
  SaveExpense(c, std::nullopt, Input("进货", 0.1), march10);
  SaveExpense(c, std::nullopt, Input("进货", 0.2), march10.addDays(1));

  ExpenseList march = ExpensesInPeriod(c, QDate(2026, 3, 1), QDate(2026, 3, 31));
  ASSERT_EQ(march.rows.size(), 3u);
  EXPECT_EQ(march.rows[0].name, "房租");  // stored trimmed
  EXPECT_EQ(march.rows[0].registime, "2026-03-10");
  // 1500.5 + 0.1 + 0.2 adds to exactly 1500.80 because the sums are done in Money.
  EXPECT_EQ(march.total.text2(), "1500.80");
  // A one-day period includes both of its ends, so it holds the two expenses of 10 March.
  EXPECT_EQ(ExpensesInPeriod(c, march10, march10).rows.size(), 2u);

  // An edit on a later day keeps the expense in its period.
  SaveExpense(c, rent, Input("房租", 1600), QDate(2026, 4, 2));
  const std::optional<Expense> e = FindExpense(c, rent);
  ASSERT_TRUE(e);
  // Saving with an id on 2 April updates that row but keeps its first registime.
  EXPECT_EQ(e->registime, "2026-03-10");
  EXPECT_EQ(e->pay, Money::FromYuan(1600));

  EXPECT_TRUE(DeleteExpense(c, rent));
  // The second delete finds no row and returns false.
  EXPECT_FALSE(DeleteExpense(c, rent));
  // What remains is 0.1 + 0.2 = 0.30.
  EXPECT_EQ(ExpensesInPeriod(c, QDate(2026, 3, 1), QDate(2026, 3, 31)).total.text2(), "0.30");
  const ExpenseList empty = ExpensesInPeriod(c, QDate(2026, 5, 1), QDate(2026, 5, 31));
  EXPECT_TRUE(empty.rows.empty());
  EXPECT_EQ(empty.total.text2(), "0.00");
}

TEST(Expenses, RefusedSaveWritesNothing) {
  TempShop shop;
  // A bad input throws invalid_argument, an unknown id 999 throws runtime_error, and neither
  // writes a row.
  EXPECT_THROW(SaveExpense(shop.conn(), std::nullopt, Input("房租", 0), QDate(2026, 3, 10)),
               std::invalid_argument);
  EXPECT_THROW(SaveExpense(shop.conn(), 999, Input("房租", 5), QDate(2026, 3, 10)), std::runtime_error);
  EXPECT_EQ(shop.conn().scalarText("SELECT count(*) FROM extrapay"), "0");
}

}  // namespace
}  // namespace shop::test
