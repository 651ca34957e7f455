/*
 * Reads the till's day brief from the shop database: the birthday texts a day stands for and the
 * members whose stored birthday matches them, the summed order totals of yesterday, today and this
 * month, the goods at or below the stock threshold, and a birthday greeting with its placeholders
 * filled. BirthdayMembers builds on BirthdayTextsFor. Each query prepares its own statement on the
 * caller's connection, and no state is kept between calls.
 */
#include "cashier/birthday/day_brief.h"

#include "cashier/lunar/lunar_calendar.h"
#include "common/db/connection.h"
#include "common/db/period.h"
#include "common/text/numbers.h"

namespace shop::till {
namespace {

// Text(3, 8) gives "3月8日", the form that member.birthday is compared with.
std::string Text(int month, int day) { return std::to_string(month) + "月" + std::to_string(day) + "日"; }

}  // namespace

BirthdayTexts BirthdayTextsFor(const QDate& day) {
  BirthdayTexts t;
  t.solar.push_back(Text(day.month(), day.day()));
  // In a common year 2月28日 also carries 2月29日, so members born on 29 February are still found once
  // a year.
  if (day.month() == 2 && day.day() == 28 && !QDate::isLeapYear(day.year())) t.solar.push_back(Text(2, 29));
  // When FromSolar gives no lunar day, only the solar texts are set and both lunar places bind
  // "-".
  if (const auto l = lunar::FromSolar(lunar::SerialOf(day.year(), day.month(), day.day()))) {
    t.lunar.push_back(Text(l->month, l->day));
    if (l->day == 29 && lunar::MonthDays(l->year, l->month, l->leap) == 29) t.lunar.push_back(Text(l->month, 30));
  }
  return t;
}

std::vector<BirthMember> BirthdayMembers(db::Connection& conn, const QDate& day) {
  const BirthdayTexts t = BirthdayTextsFor(day);
  // At most two texts of each kind: the unused places take a text no birthday has.
  const auto at = [](const std::vector<std::string>& v, size_t i) { return i < v.size() ? v[i] : std::string("-"); };
  // Solar members need lunar = 0 and lunar members need -1, so a member whose lunar is NULL or any
  // other value matches neither branch.
  auto st = conn.prepare(
      "SELECT card_id, name, tel, ifnull(addup,0) - ifnull(exchange,0), buy_times, birthday, lunar, fromdate, enddate "
      "FROM member WHERE (birthday IN (?1, ?2) AND lunar = 0) OR (birthday IN (?3, ?4) AND lunar = -1) "
      "ORDER BY birthday, rowid");
  st.bindAll(at(t.solar, 0), at(t.solar, 1), at(t.lunar, 0), at(t.lunar, 1));
  std::vector<BirthMember> out;
  while (st.step()) {
    BirthMember m;
    m.card_id = st.text(0);
    m.name = st.text(1);
    m.tel = st.text(2);
    // The points are addup minus exchange, with a NULL on either side counted as 0.
    m.jifen = st.getDouble(3);
    m.buy_times = st.isNull(4) ? 0 : st.getInt(4);
    m.birthday = st.text(5);
    // Only -1 marks a lunar birthday; NULL and every other value read as solar.
    m.lunar = !st.isNull(6) && st.getInt(6) == -1;
    m.fromdate = st.text(7);
    m.enddate = st.text(8);
    out.push_back(std::move(m));
  }
  return out;
}

Takings DayTakings(db::Connection& conn, const QDate& today) {
  // Each call prepares a fresh statement, so the three sums run as three separate queries.
  const auto sum = [&](const db::Period& p) {
    auto st = conn.prepare("SELECT " + db::ExactSum("total_money") + " FROM orderlist WHERE " + db::PeriodCondition());
    db::BindPeriod(st, 1, p);
    st.step();
    return db::ExactSumValue(st, 0);
  };
  // The month runs from the 1st through today. For example, today 2026-06-15 sums 2026-06-01 to
  // 2026-06-15.
  return {sum(db::DayPeriod(today.addDays(-1))), sum(db::DayPeriod(today)),
          sum(db::DaysPeriod(QDate(today.year(), today.month(), 1), today))};
}

std::vector<LowStockRow> LowStockGoods(db::Connection& conn) {
  const std::string raw = conn.scalarText("SELECT low_warning FROM setting LIMIT 1");
  // The setting is trimmed before parsing, so " 5 " gives 5; an empty or non-numeric value gives
  // 3.
  const double threshold = ParseDecimal(QString::fromStdString(raw).trimmed().toStdString()).value_or(3);
  // A NULL amount counts as 0 and so is listed. GROUP BY barcode gives one row per barcode even
  // when several goodsIn rows join.
  auto st = conn.prepare(
      "SELECT g.barcode, g.goods_no, g.name, s.sup_name, g.guige, g.class_name, g.amount FROM goods g "
      "LEFT JOIN goodsIn i ON i.goods_id = g.goods_id LEFT JOIN supplier s ON s.sup_id = i.pifa_id "
      "WHERE ifnull(g.hide,0) = 0 AND g.g_type = 1 AND ifnull(g.amount,0) <= ? "
      "GROUP BY g.barcode ORDER BY s.sup_name, g.amount");
  st.bind(1, threshold);
  std::vector<LowStockRow> out;
  while (st.step()) {
    LowStockRow r;
    r.bcode = st.text(0);
    r.goods_no = st.text(1);
    r.name = st.text(2);
    r.sup_name = st.text(3);
    r.guige = st.text(4);
    r.class_name = st.text(5);
    r.kucun = st.getDouble(6);
    out.push_back(std::move(r));
  }
  return out;
}

QString BirthdayGreeting(const QString& text, const QString& name, const QString& shopName) {
  QString t = text;
  // QString::replace fills every occurrence of each placeholder, not only the first.
  t.replace(QStringLiteral("[会员名]"), name);
  t.replace(QStringLiteral("[店名]"), shopName);
  return t;
}

}  // namespace shop::till
