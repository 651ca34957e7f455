// The day brief: whose birthday falls on a day in either calendar, the
// takings over bound day ranges, the low-stock rule, and the greetings with
// the count of messages really accepted.
#include "cashier/brief/day_brief.h"

#include <gtest/gtest.h>

#include "cashier/lunar/lunar_calendar.h"
#include "common/core/db/connection.h"
#include "common/ui/sqlrowmodel.h"
#include "tests/support/core/env_guard.h"
#include "tests/support/core/fake_web_api.h"
#include "tests/support/core/temp_shop.h"
#include "tests/support/fake_sms_gateway.h"

using namespace shop;
using namespace shop::till;

namespace {

// DayRow is one case of the calendar table. It holds a label printed on failure, the day looked
// at, and the exact solar and lunar birthday texts that day must match.
struct DayRow {
  const char* name;
  QDate day;
  // Can hold two texts: in a common year 2月28日 also takes members born on 2月29日, as the 2026 row
  // shows.
  QStringList solar;
  // Holds two texts when the day is the 29th of a 29-day lunar month, so members born on the 30th
  // are still found. It is empty for a day past the lunar calendar's last year.
  QStringList lunar;
};

TEST(BirthdayDays, TextsOfADayInBothCalendars) {
  const DayRow rows[] = {
      {"lunar new year", QDate(2017, 1, 28), {"1月28日"}, {"1月1日"}},
      {"first day of a leap month reads as its month", QDate(2017, 7, 23), {"7月23日"}, {"6月1日"}},
      {"the month after the leap month", QDate(2017, 8, 22), {"8月22日"}, {"7月1日"}},
      {"the normal second month of 2023", QDate(2023, 2, 20), {"2月20日"}, {"2月1日"}},
      {"the leap second month of 2023", QDate(2023, 3, 22), {"3月22日"}, {"2月1日"}},
      {"29th of a 29-day month takes the 30th (new year's eve 2025)",
       QDate(2025, 1, 28),
       {"1月28日"},
       {"12月29日", "12月30日"}},
      {"the day after it is the lunar new year", QDate(2025, 1, 29), {"1月29日"}, {"1月1日"}},
      {"29th of a 29-day first month", QDate(2017, 2, 25), {"2月25日"}, {"1月29日", "1月30日"}},
      {"29th of a 30-day month stays alone", QDate(2017, 3, 26), {"3月26日"}, {"2月29日"}},
      {"2月28日 of a common year takes 2月29日", QDate(2026, 2, 28), {"2月28日", "2月29日"}, {"1月12日"}},
      {"2月28日 of a leap year stays alone", QDate(2028, 2, 28), {"2月28日"}, {"2月4日"}},
      {"2月29日 of a leap year", QDate(2028, 2, 29), {"2月29日"}, {"2月5日"}},
      {"new year's day across the solar year", QDate(2027, 1, 1), {"1月1日"}, {"11月24日"}},
      {"after the lunar calendar's last year", QDate(2058, 6, 1), {"6月1日"}, {}},
  };
  // Each row checks both lists on their own, so a failure names the row and shows which calendar
  // differed.
  for (const DayRow& r : rows) {
    const BirthdayDay d = BirthdayDayOf(r.day);
    EXPECT_EQ(d.solar, r.solar) << r.name;
    EXPECT_EQ(d.lunar, r.lunar) << r.name;
  }
}

TEST(BirthdayDays, TheFourthLunarMonthOf1906BeginsOnApril24) {
  // The day before the fourth month begins reads 3月30日, so in this year the third lunar month has
  // 30 days.
  EXPECT_EQ(BirthdayDayOf(QDate(1906, 4, 23)).lunar, QStringList{"3月30日"});
  EXPECT_EQ(BirthdayDayOf(QDate(1906, 4, 24)).lunar, QStringList{"4月1日"});
  // The years around it are as they were.
  EXPECT_EQ(lunar::NewYearSerial(1906), lunar::SerialOf(1906, 1, 25));
  EXPECT_EQ(lunar::NewYearSerial(1907), lunar::SerialOf(1907, 2, 13));
}

class BriefShop : public ::testing::Test {
 protected:
  // Every helper below writes through this temp shop's connection, so each test starts from an
  // empty shop of its own.
  db::Connection& c() { return shop.conn(); }
  // The lunar flag is -1 for a lunar birthday and 0 for a solar one, as the rows below use it.
  // addup, exchange and buy_times take fixed values that play no part in the matching.
  void member(const char* card, const char* name, const char* tel, const char* birthday, int lunar) {
    c().exec(
        "INSERT INTO member (card_id, name, tel, birthday, lunar, addup, exchange, buy_times) "
        "VALUES (?, ?, ?, ?, ?, 100, 30, 2)",
        card, name, tel, birthday, lunar);
  }
  // Lists the day's birthday card ids through the same row model and source a window would use. It
  // also makes every call check that BirthdayMemberCount agrees with that list.
  QStringList cards(const BirthdayDay& day) {
    ui::SqlRowModel m(&c());
    m.setColumns(BirthdayMemberColumns());
    m.setSource(BirthdayMembersSource(day));
    m.refresh();
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r) out << m.fieldText(r, "card_id");
    // The count query and the list query must give the same number, so the brief's count never
    // shows a figure the list does not hold.
    EXPECT_EQ(BirthdayMemberCount(c(), day), m.rowCount());
    return out;
  }
  // Writes only order_id, total_money and order_date. Every other orderlist column keeps its
  // default.
  void order(const char* id, const char* date, double money) {
    c().exec("INSERT INTO orderlist (order_id, total_money, order_date) VALUES (?, ?, ?)", id, money, date);
  }
  shop::test::TempShop shop;
};

TEST_F(BriefShop, BirthdayListsFollowTheMembersCalendar) {
  member("S1", "阳历", "13800000001", "4月10日", 0);
  member("L1", "农历", "13800000002", "3月15日", -1);
  member("S2", "阳历二月", "13800000003", "2月29日", 0);
  member("L2", "农历三十", "13800000004", "12月30日", -1);
  // X1 has the same text as L1 but the solar flag, so the flag, not the text alone, decides which
  // day lists a member.
  member("X1", "阳历同字", "13800000005", "3月15日", 0);
  // 2026-04-10 is no lunar 3-15; lunar 3-15 of 2026 is 2026-05-01.
  EXPECT_EQ(cards(BirthdayDayOf(QDate(2026, 4, 10))), QStringList{"S1"});
  // 2026-05-01 is lunar 3月15日, so only the lunar L1 is listed and the solar X1 of the same text is
  // not.
  EXPECT_EQ(cards(BirthdayDayOf(QDate(2026, 5, 1))), QStringList{"L1"});
  // Solar 3月15日 of 2026 is not lunar 3月15日, so only X1 is listed here.
  EXPECT_EQ(cards(BirthdayDayOf(QDate(2026, 3, 15))), QStringList{"X1"});
  // 2026 is a common year, so its 2月28日 also takes 2月29日 and S2 is greeted.
  EXPECT_EQ(cards(BirthdayDayOf(QDate(2026, 2, 28))), QStringList{"S2"});
  // 2028 is a leap year, so 2月28日 stays alone and S2 waits for 2月29日.
  EXPECT_EQ(cards(BirthdayDayOf(QDate(2028, 2, 28))), QStringList{});
  // 2025-01-28 is lunar 12月29日 of a 29-day month, so it also takes 12月30日 and L2 is listed.
  EXPECT_EQ(cards(BirthdayDayOf(QDate(2025, 1, 28))), QStringList{"L2"});
  // HasBirthdayOn checks a single member's text and flag against the day: the same 3月15日 matches
  // with -1 and not with 0.
  EXPECT_TRUE(HasBirthdayOn(BirthdayDayOf(QDate(2026, 5, 1)), "3月15日", -1));
  EXPECT_FALSE(HasBirthdayOn(BirthdayDayOf(QDate(2026, 5, 1)), "3月15日", 0));
}

TEST_F(BriefShop, TakingsAreExactSumsOverWholeDays) {
  // Midnight, the last second of the day, and a bare date all fall on 03-01, so the day's range
  // must take all three forms.
  order("1", "2026-03-01 00:00:00", 0.1);
  order("2", "2026-03-01 23:59:59", 0.1);
  order("3", "2026-03-01", 0.1);  // a date without a time
  order("4", "2026-03-02 00:00:00", 5);
  // The last second of February lies outside every range read for 2026-03-02, the month included.
  order("5", "2026-02-28 23:59:59", 7);
  // A NULL total adds nothing to the sums; it does not turn them NULL.
  c().exec(
      "INSERT INTO orderlist (order_id, total_money, order_date) VALUES ('6', NULL, '2026-03-02 08:00:00')");
  order("7", "2026-03-02 09:00:00", -2);  // a return
  // For 03-02: yesterday is 0.1 × 3 = 0.30 exactly, not a float sum with a tail. Today is 5 + NULL
  // − 2 = 3.00, the return subtracting. The month so far is 0.30 + 3.00 = 3.30, without February's
  // 7.
  const DayTakings t = ReadDayTakings(c(), QDate(2026, 3, 2));
  EXPECT_EQ(t.yesterday.text2(), "0.30");
  EXPECT_EQ(t.today.text2(), "3.00");
  EXPECT_EQ(t.month.text2(), "3.30");
  // A day with no orders gives 0.00 rather than an empty text.
  EXPECT_EQ(ReadDayTakings(c(), QDate(2026, 4, 1)).today.text2(), "0.00");
}

TEST_F(BriefShop, TheDayAndBirthdayLookupsUseTheirIndexes) {
  // Prefixes SQLite's EXPLAIN QUERY PLAN and joins the detail column (index 3) of each plan row,
  // so the test can search the text for an index name.
  const auto plan = [this](const std::string& sql) {
    auto st = c().prepare("EXPLAIN QUERY PLAN " + sql);
    std::string text;
    while (st.step()) text += st.text(3) + "; ";
    return text;
  };
  // The index name must appear in the plan, which shows the lookup uses that index rather than a
  // full scan. The plan text is built again as the failure message.
  EXPECT_NE(plan(TakingsSql()).find("orderlist_date_ix"), std::string::npos) << plan(TakingsSql());
  EXPECT_NE(plan(BirthdayCountSql()).find("member_birthday_lunar_ix"), std::string::npos)
      << plan(BirthdayCountSql());
}

TEST_F(BriefShop, LowStockCountsWhatTheListShows) {
  // Five goods: A (stock 2), B (9), C hidden with 1, D of g_type 2 with 0, and E exactly at 3.
  c().exec(
      "INSERT INTO goods (goods_id, barcode, name, amount, hide, g_type) VALUES "
      "(1, 'A', '少', 2, 0, 1), (2, 'B', '够', 9, 0, 1), (3, 'C', '藏', 1, -1, 1), (4, 'D', '服务', 0, 0, "
      "2), "
      "(5, 'E', '正好', 3, 0, 1)");
  c().exec("INSERT INTO supplier (sup_id, sup_name) VALUES (1, '乙厂'), (2, '甲厂')");
  // Two goodsIn rows for goods 1, so a join to suppliers could list it twice.
  c().exec("INSERT INTO goodsIn (goods_id, pifa_id) VALUES (1, 1), (1, 2)");  // two suppliers, one row
  struct Row {
    const char* name;
    // A null pointer makes the loop write SQL NULL instead of a bound text.
    const char* lowWarning;  // NULL: the column is NULL
    double threshold;
    int count;
  };
  // At threshold 3, A (2) and E (3) count, so a stock equal to the threshold is low. Hidden C and
  // type-2 D never count. At 10, B (9) joins for 3. Blank, non-numeric and NULL settings all fall
  // back to 3.
  const Row rows[] = {
      {"the installed 3", "3", 3, 2},         {"blank counts 3", " ", 3, 2},
      {"not a number counts 3", "abc", 3, 2}, {"a higher threshold", "10", 10, 3},
      {"NULL counts 3", nullptr, 3, 2},
  };
  for (const Row& r : rows) {
    if (r.lowWarning) {
      c().exec("UPDATE setting SET low_warning = ?", r.lowWarning);
    } else {
      c().exec("UPDATE setting SET low_warning = NULL");
    }
    EXPECT_EQ(LowStockThreshold(c()), r.threshold) << r.name;
    // The count is taken with the threshold just read, so a bad setting is checked end to end.
    EXPECT_EQ(LowStockCount(c(), LowStockThreshold(c())), r.count) << r.name;
  }
  ui::SqlRowModel m(&c());
  m.setColumns(LowStockColumns());
  m.setSource(LowStockSource(3));
  m.refresh();
  // The list shows the same 2 goods the count gave, and goods 1 shows once despite its two
  // suppliers.
  ASSERT_EQ(m.rowCount(), 2);
  // E has no goodsIn row, so its supplier is empty.
  EXPECT_EQ(m.fieldText(0, "bcode"), "E");  // no supplier sorts first
  EXPECT_EQ(m.fieldText(1, "bcode"), "A");
}

struct PlanRow {
  const char* name;
  bool gateway;
  bool web;
  // The messages expected, in order, when the gateway and the web path are usable or not.
  std::vector<SaleSms> plan;
};

TEST(BirthdaySms, OneMessagePerElevenDigitPhoneByTheFirstUsablePath) {
  // The middle number has ten digits, so no row plans a message for it.
  const std::vector<BirthdayMember> members{
      {"张三", "13800000001"}, {"十位", "1380000000"}, {"李四", "13900000002"}};
  // The placeholder [会员名] occurs twice and is replaced at both places. [店名] takes the shop name
  // passed to PlanBirthdaySms.
  const QString text = QStringLiteral("[会员名]您好，[店名]祝您生日快乐！[会员名]");
  // A gateway message carries the filled text and leaves both template fields empty. The last
  // field is the name a failure report uses.
  const SaleSms zhangByGateway{
      SaleSms::Path::Gateway, "13800000001", "张三您好，小店祝您生日快乐！张三", {}, {}, "张三"};
  const SaleSms liByGateway{
      SaleSms::Path::Gateway, "13900000002", "李四您好，小店祝您生日快乐！李四", {}, {}, "李四"};
  // A template message carries no text. It carries a template id and the member and shop names
  // joined by |&| as the template's parameters.
  const SaleSms zhangByWeb{SaleSms::Path::Template, "13800000001", {}, "8380", "张三|&|小店", "张三"};
  const SaleSms liByWeb{SaleSms::Path::Template, "13900000002", {}, "8380", "李四|&|小店", "李四"};
  const PlanRow rows[] = {
      {"gateway first", true, true, {zhangByGateway, liByGateway}},
      {"web template without a gateway", false, true, {zhangByWeb, liByWeb}},
      {"neither path sends nothing", false, false, {}},
  };
  // With both paths usable, every message goes by the gateway. With neither, the plan is empty
  // rather than failing.
  for (const PlanRow& r : rows)
    EXPECT_EQ(PlanBirthdaySms(members, text, "小店", r.gateway, r.web), r.plan) << r.name;
}

TEST(BirthdaySms, OnlyAcceptedMessagesCountAndFailuresAreNamed) {
  shop::test::TempShop shop;
  shop::test::FakeSmsGateway gateway;
  // The line points at the fake gateway; the second member is left at its default.
  SmsGatewayLine line{&gateway, {}};
  const QString log = shop.file("dxinfo.txt");
  const std::vector<SaleSms> plan =
      PlanBirthdaySms({{"张三", "13800000001"}, {"李四", "13900000002"}}, "生日快乐", "小店", true, false);
  // The fake gateway accepts both by default, so two count and the send is written to the log file
  // in the shop folder.
  BirthdaySendResult r = SendBirthdaySms(plan, {}, line, log, QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
  EXPECT_EQ(r.sent, 2);
  EXPECT_EQ(BirthdaySendReport(r), QStringLiteral("已发送生日短信2条"));
  EXPECT_TRUE(shop.readFile("dxinfo.txt").size() > 0);

  // A refusal from the gateway fails every message. The report names each failed member in plan
  // order, joined by 、.
  gateway.sendResult = platform::kSmsNumbersRefused;
  r = SendBirthdaySms(plan, {}, line, log, QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
  EXPECT_EQ(r.sent, 0);
  EXPECT_EQ(BirthdaySendReport(r), QStringLiteral("发送失败：张三、李四"));
  // A default result gives an empty report, so nothing is shown when nothing was planned.
  EXPECT_EQ(BirthdaySendReport({}), QString());
}

TEST(BirthdaySms, TheWebPathCountsOnlyWhatTheServiceAccepted) {
  FakeWebApi api;
  api.useAsApi();
  // Replies to one path are served in the order added: the first message is accepted, the second
  // is refused.
  api.addReply("/sms/shop/send", {R"({"success":true})"});
  api.addReply("/sms/shop/send", {R"({"success":false})"});
  const std::vector<SaleSms> plan =
      PlanBirthdaySms({{"张三", "13800000001"}, {"李四", "13900000002"}}, "", "小店", false, true);
  SmsGatewayLine none;
  // No gateway line and no log path: only the web path sends, under the shop id given.
  const BirthdaySendResult r = SendBirthdaySms(plan, "shop1", none, {}, QDateTime::currentDateTime());
  // Only the reply with success true counts; the refused member lands in failed.
  EXPECT_EQ(r.sent, 1);
  EXPECT_EQ(r.failed, QStringList{"李四"});
  ASSERT_EQ(api.requestsTo("/sms/shop/send").size(), 2u);
  // The template id from the plan travels in the first request's body.
  EXPECT_NE(api.requestsTo("/sms/shop/send")[0].body.find("8380"), std::string::npos);
}

}  // namespace
