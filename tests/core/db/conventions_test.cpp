/*
 * Checks the shop's fixed rules: which flag texts count as yes, the points left after exchanges,
 * StoredValuePart, the UTC+8 clock of time slots and their bounds, birthday text, and order
 * numbers. The order-number checks also run against the orderlist table of a temporary shop.
 */
#include "common/core/db/conventions.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include "common/core/db/connection.h"
#include "tests/support/core/temp_shop.h"

using namespace shop;
using namespace shop::db;

TEST(Conventions, Flags) {
  struct Row {
    const char* text;
    bool yes;
  } rows[] = {{"-1", true}, {" -1 ", true},  {"", false},   {"0", false},
              {"1", false}, {"-1.0", false}, {"yes", false}};
  // Only "-1" counts as yes, and surrounding spaces are ignored; "-1.0" and "1" do not count.
  for (auto& r : rows) EXPECT_EQ(FlagIsYes(r.text), r.yes) << '"' << r.text << '"';
}

TEST(Conventions, PointsAndStoredValue) {
  struct Row {
    const char* name;
    double addup, exchange, available;
  } rows[] = {
      {"half_point_left", 10.5, 3, 7.5},
      {"fractional_exchange_cut", 12.5, 10.9, 2.5},
      {"negative_fraction_cut_toward_zero", 0, -1.5, 1},
      {"more_used_than_earned", 5, 8, -3},
  };
  // Worked rows: 12.5 less 10.9 gives 2.5, so the fraction is cut from the exchange before
  // subtracting; -1.5 is cut toward zero to -1, leaving 1; the result may go negative.
  for (const Row& r : rows) EXPECT_DOUBLE_EQ(AvailablePoints(r.addup, r.exchange), r.available) << r.name;
  auto y = [](int v) { return Money::FromYuan(v); };
  EXPECT_EQ(StoredValuePart(y(100), y(50), y(20), y(0), y(0), y(0), y(0)), y(30));
}

TEST(Conventions, TimeSlotIsUtcPlus8BothEndsIncluded) {
  // 04:00:00 UTC is 12:00:00 in UTC+8, whatever the PC's zone.
  QDateTime noon(QDate(2026, 5, 1), QTime(4, 0, 0), QTimeZone::utc());
  EXPECT_EQ(TimeSlotNow(noon), "12:00:00");
  EXPECT_TRUE(InTimeSlot("09:00:00", "12:00:00", TimeSlotNow(noon)));
  EXPECT_FALSE(InTimeSlot("09:00:00", "12:00:00", TimeSlotNow(noon.addSecs(1))));
  EXPECT_TRUE(InTimeSlot("09:00:00", "12:00:00", "09:00:00"));
}

TEST(Conventions, BirthdayText) { EXPECT_EQ(BirthdayText(3, 7), "3月7日"); }

TEST(OrderNumber, ElevenCharactersAndMovesOnWhileTaken) {
  QDateTime t(QDate(2026, 12, 16), QTime(9, 5, 7));
  // The year's last digit, then two digits each for month, day, hour, minute and second.
  EXPECT_EQ(OrderNo(t), "61216090507");
  test::TempShop shop;
  auto& c = shop.conn();
  c.exec("INSERT INTO orderlist (order_id) VALUES (?)", "61216090507");
  c.exec("INSERT INTO orderlist (order_id) VALUES (?)", "61216090508");
  // The numbers ending 07 and 08 are taken, so the result steps past them one second at a time.
  EXPECT_EQ(TakeOrderNo(c, t), "61216090509");
  // Across midnight of the year's end.
  EXPECT_EQ(OrderNo(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)).addSecs(1)), "70101000000");
}
