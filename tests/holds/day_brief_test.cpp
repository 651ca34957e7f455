// The day brief: birthday texts of a day, birthday members, takings, low stock.
#include <gtest/gtest.h>

#include <algorithm>

#include "cashier/birthday/day_brief.h"
#include "cashier/lunar/lunar_calendar.h"
#include "common/db/connection.h"
#include "tests/support/core/order_fixture.h"
#include "tests/support/core/temp_shop.h"

using namespace shop;
using namespace shop::till;

namespace {

bool Has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

}  // namespace

TEST(BirthdayTexts, ADayStandsForItsSolarAndLunarBirthdays) {
  struct Row {
    const char* name;
    QDate day;
    const char* solar;
    const char* lunar;
    bool has;
  };
  // Each row names a day and a birthday text expected on it; lunar texts are checked only where
  // given. 2月29日 is listed on 2月28日 in the common year 2026, but in the leap year 2028 only on
  // 2月29日. 8 August 2025 falls in the leap sixth lunar month and still lists 6月15日.
  const Row rows[] = {
      {"lunar new year", QDate(2026, 2, 17), "2月17日", "1月1日", true},
      {"a lunar 15th of the sixth month", QDate(2025, 7, 9), "7月9日", "6月15日", true},
      {"the same day of the leap sixth month", QDate(2025, 8, 8), "8月8日", "6月15日", true},
      {"2月29日 on 2月28日 of a common year", QDate(2026, 2, 28), "2月29日", "", true},
      {"not in a leap year", QDate(2028, 2, 28), "2月29日", "", false},
      {"its own day in a leap year", QDate(2028, 2, 29), "2月29日", "", true},
      {"across the year", QDate(2027, 1, 1), "1月1日", "", true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const BirthdayTexts t = BirthdayTextsFor(r.day);
    EXPECT_EQ(Has(t.solar, r.solar), r.has);
    if (*r.lunar) {
      EXPECT_TRUE(Has(t.lunar, r.lunar));
    }
  }
}

TEST(BirthdayTexts, ALunarThirtiethFallsOnTheTwentyNinthOfAShortMonth) {
  // Every 29th of 2026's lunar months, and the day after it.
  int seen = 0;
  // Walks through 2026. On each lunar 29th it expects that month's 30th to be listed exactly when
  // the month has only 29 days, so such birthdays are not skipped, and it expects the text not to
  // be listed again on the next day.
  for (QDate d(2026, 1, 1); d.year() == 2026; d = d.addDays(1)) {
    const auto l = lunar::FromSolar(lunar::SerialOf(d.year(), d.month(), d.day()));
    if (!l || l->day != 29) continue;
    const std::string thirtieth = std::to_string(l->month) + "月30日";
    const bool shortMonth = lunar::MonthDays(l->year, l->month, l->leap) == 29;
    EXPECT_EQ(Has(BirthdayTextsFor(d).lunar, thirtieth), shortMonth) << d.toString().toStdString();
    if (shortMonth) {
      ++seen;
      EXPECT_FALSE(Has(BirthdayTextsFor(d.addDays(1)).lunar, thirtieth));
    }
  }
  // At least one short lunar month must fall in 2026, otherwise the loop checks nothing.
  EXPECT_GT(seen, 0);
}

TEST(DayBrief, MembersTakingsAndLowStock) {
  test::TempShop shop;
  db::Connection& c = shop.conn();
  // In the lunar column, 0 marks a solar birthday and -1 a lunar one.
  c.exec("INSERT INTO member (card_id, name, tel, birthday, lunar) VALUES ('1', '甲', '13800000001', '2月29日', 0)");
  c.exec("INSERT INTO member (card_id, name, tel, birthday, lunar) VALUES ('2', '乙', '1380000000', '1月1日', -1)");
  c.exec("INSERT INTO member (card_id, name, tel, birthday, lunar) VALUES ('3', '丙', '', '2月28日', -1)");
  // On 2026-02-28, a common year, 甲's solar 2月29日 matches. 丙's 2月28日 is lunar, so it does not
  // match the solar 28 February.
  const std::vector<BirthMember> common = BirthdayMembers(c, QDate(2026, 2, 28));
  ASSERT_EQ(common.size(), 1u);
  EXPECT_EQ(common[0].card_id, "1");
  // 2026-02-17 is lunar 1月1日, which matches 乙's lunar birthday, and the member is flagged as
  // lunar.
  const std::vector<BirthMember> newYear = BirthdayMembers(c, QDate(2026, 2, 17));
  ASSERT_EQ(newYear.size(), 1u);
  EXPECT_TRUE(newYear[0].lunar);

  // For 2026-03-02: order 1 at 23:59:59 the day before counts as yesterday (5). Order 2, with a
  // bare date, counts as today (0.1). Order 3 is in February and outside the month, so the month
  // total is 5 + 0.1 = 5.1.
  test::AddOrder(c, {.orderId = "1", .date = "2026-03-01 23:59:59", .lines = {{.barcode = "x", .subtotal = 5}}});
  test::AddOrder(c, {.orderId = "2", .date = "2026-03-02", .lines = {{.barcode = "x", .subtotal = 0.1}}});
  test::AddOrder(c, {.orderId = "3", .date = "2026-02-28 10:00:00", .lines = {{.barcode = "x", .subtotal = 7}}});
  const Takings t = DayTakings(c, QDate(2026, 3, 2));
  EXPECT_EQ(t.yesterday, Money::FromDouble(5));
  EXPECT_EQ(t.today, Money::FromDouble(0.1));
  EXPECT_EQ(t.month, Money::FromDouble(5.1));

  // The hidden good (hide = -1) and the type-2 good stand at 0 yet must never be listed.
  test::AddGoods(c, {.barcode = "low", .name = "少", .amount = 3});
  test::AddGoods(c, {.barcode = "ok", .name = "多", .amount = 4});
  test::AddGoods(c, {.barcode = "hid", .name = "藏", .amount = 0, .hide = -1});
  test::AddGoods(c, {.barcode = "svc", .name = "服务", .amount = 0, .gType = 2});
  // With an unreadable low_warning only the amount of 3 is listed. ' 4 ' is read as 4 and adds the
  // amount of 4, so a stock equal to the threshold counts as low.
  c.exec("UPDATE setting SET low_warning = 'abc'");
  const auto low = LowStockGoods(c);
  ASSERT_EQ(low.size(), 1u);
  EXPECT_EQ(low[0].bcode, "low");
  c.exec("UPDATE setting SET low_warning = ' 4 '");
  EXPECT_EQ(LowStockGoods(c).size(), 2u);

  // Every occurrence of each placeholder is replaced, not only the first one.
  EXPECT_EQ(BirthdayGreeting(QStringLiteral("[会员名]您好，[店名]祝[会员名]生日快乐"), "甲", "小店"),
            QStringLiteral("甲您好，小店祝甲生日快乐"));
}
