/*
 * Builds the till's day brief as SQL and grid row sources: the members whose birthday falls on a
 * day, and their count, the summed takings, the low-stock goods and their count, the grids'
 * columns, and the birthday SMS flow. BirthdayDayOf computes a day's solar and lunar texts.
 * BirthdayParams turns them into four bound values, used by both the member list and the count.
 * The list and the count are built from the same BirthdayBranch, so they select the same members.
 * The low-stock list and count share one FROM and WHERE clause, bound to the threshold from
 * LowStockThreshold. SMS go through PlanBirthdaySms, then SendBirthdaySms, then
 * BirthdaySendReport.
 */
#include "cashier/brief/day_brief.h"

#include "cashier/lunar/lunar_calendar.h"
#include "common/core/db/connection.h"
#include "common/core/db/period.h"
#include "common/core/text/numbers.h"

namespace shop::till {
namespace {

// The trailing space after "FROM member" lets a WHERE clause be appended directly. The jifen alias
// matches the column spec's field name.
constexpr const char* kBriefMemberColumns =
    R"(SELECT card_id, name, tel, ifnull(addup,0) - ifnull(exchange,0) AS jifen, buy_times, birthday,
         lunar, fromdate, enddate
       FROM member )";

// The texts of the day as bound values: two solar, then two lunar; a day
// with one text of a kind binds NULL for the other, which matches nothing.
constexpr int kTexts = 2;

// The order fixes ?1 to ?4. For example, solar {"2月28日", "2月29日"} with lunar {"1月12日"} binds
// "2月28日", "2月29日", "1月12日" and NULL.
std::vector<db::Value> BirthdayParams(const BirthdayDay& day) {
  std::vector<db::Value> params;
  for (const QStringList* list : {&day.solar, &day.lunar}) {
    for (int i = 0; i < kTexts; ++i) {
      if (i < list->size()) {
        params.emplace_back(list->at(i).toStdString());
      } else {
        params.emplace_back(db::Null{});
      }
    }
  }
  return params;
}

// One branch per text, each a seek on member(birthday, lunar): a lunar
// member's text is only ever compared with the lunar texts and a solar one's
// with the solar texts, so no member is found twice.
std::string BirthdayBranch(const std::string& select, int param) {
  // Params 1 and 2 treat NULL or any value other than -1 as solar; params 3 and 4 require lunar =
  // -1. For example, param 3 appends "WHERE birthday = ?3 AND lunar = -1".
  return select + "WHERE birthday = ?" + std::to_string(param) +
         (param <= kTexts ? " AND ifnull(lunar,0) <> -1" : " AND lunar = -1");
}

std::string BirthdayUnion(const std::string& select) {
  std::string sql;
  // The four branches are joined by UNION ALL; an ORDER BY appended afterwards sorts the whole
  // union.
  for (int p = 1; p <= 2 * kTexts; ++p) sql += (p > 1 ? " UNION ALL " : "") + BirthdayBranch(select, p);
  return sql;
}

// Only hide = -1 hides a goods item. A NULL amount fails the comparison, so such goods are not
// listed. The trailing space lets GROUP BY follow.
constexpr const char* kLowStockFrom =
    "FROM goods g LEFT JOIN goodsIn i ON i.goods_id = g.goods_id LEFT JOIN supplier s ON s.sup_id = "
    "i.pifa_id "
    "WHERE ifnull(g.hide,0) <> -1 AND g.g_type = 1 AND g.amount <= ?1 ";

}  // namespace

QString BirthdayText(int month, int day) {
  return QString::number(month) + QStringLiteral("月") + QString::number(day) + QStringLiteral("日");
}

BirthdayDay BirthdayDayOf(const QDate& day) {
  BirthdayDay b;
  b.date = day;
  b.solar << BirthdayText(day.month(), day.day());
  // In a common year 2月28日 also carries 2月29日, so leap-day birthdays are still met.
  if (day.month() == 2 && day.day() == 28 && !QDate::isLeapYear(day.year())) b.solar << BirthdayText(2, 29);
  const std::optional<lunar::LunarDay> l =
      lunar::FromSolar(lunar::SerialOf(day.year(), day.month(), day.day()));
  if (l) {
    b.lunar << BirthdayText(l->month, l->day);
    // The 29th of a 29-day lunar month also carries the 30th, which that month never reaches.
    if (l->day == 29 && lunar::MonthDays(l->year, l->month, l->leap) == 29)
      b.lunar << BirthdayText(l->month, 30);
  }
  return b;
}

bool HasBirthdayOn(const BirthdayDay& day, const QString& birthday, int lunarFlag) {
  // A flag of -1 checks the lunar texts and any other value checks the solar texts, the same split
  // as BirthdayBranch.
  return lunarFlag == -1 ? day.lunar.contains(birthday) : day.solar.contains(birthday);
}

ui::RowSource BirthdayMembersSource(const BirthdayDay& day) {
  return ui::RowSource::Query(
      QString::fromStdString(BirthdayUnion(kBriefMemberColumns)) + " ORDER BY birthday, card_id",
      BirthdayParams(day));
}

std::string BirthdayCountSql() {
  std::string sql = "SELECT ";
  for (int p = 1; p <= 2 * kTexts; ++p)
    sql += (p > 1 ? " + " : "") + std::string("(") + BirthdayBranch("SELECT count(*) FROM member ", p) + ")";
  return sql;
}

void BindBirthdayDay(db::Statement& st, const BirthdayDay& day) {
  const std::vector<db::Value> params = BirthdayParams(day);
  // SQL parameters are 1-based, so params[0] binds to ?1.
  for (size_t i = 0; i < params.size(); ++i) st.bind(static_cast<int>(i) + 1, params[i]);
}

int BirthdayMemberCount(db::Connection& conn, const BirthdayDay& day) {
  auto st = conn.prepare(BirthdayCountSql());
  BindBirthdayDay(st, day);
  // A step with no row gives 0.
  return st.step() ? static_cast<int>(st.getInt(0)) : 0;
}

std::vector<ui::ColumnSpec> BirthdayMemberColumns() {
  using ui::ColumnKind;
  return {
      {QStringLiteral("card_id"), QStringLiteral("卡号")},
      {QStringLiteral("name"), QStringLiteral("姓名")},
      {QStringLiteral("tel"), QStringLiteral("电话")},
      {QStringLiteral("jifen"), QStringLiteral("积分"), ColumnKind::Number},
      {QStringLiteral("buy_times"), QStringLiteral("消费次数"), ColumnKind::Number},
      {QStringLiteral("birthday"), QStringLiteral("生日")},
      {QStringLiteral("lunar"), QStringLiteral("农历"), ColumnKind::Flag},
      {QStringLiteral("fromdate"), QStringLiteral("办卡日期")},
      {QStringLiteral("enddate"), QStringLiteral("有效日期")},
  };
}

QString BirthdayStatusText(int count) {
  return QStringLiteral("今明日") + QString::number(count) + QStringLiteral("位会员过生日");
}

std::string TakingsSql() {
  return "SELECT " + db::ExactSum("total_money") + " FROM orderlist WHERE " + db::PeriodCondition();
}

DayTakings ReadDayTakings(db::Connection& conn, const QDate& today) {
  // One prepared statement serves all three periods; reset clears the previous step before each
  // new bind.
  auto st = conn.prepare(TakingsSql());
  const auto sum = [&st](const db::Period& p) {
    st.reset();
    db::BindPeriod(st, 1, p);
    // A step with no row gives a zero Money.
    return st.step() ? db::ExactSumValue(st, 0) : Money();
  };
  DayTakings t;
  t.yesterday = sum(db::DayPeriod(today.addDays(-1)));
  t.today = sum(db::DayPeriod(today));
  t.month = sum(db::MonthPeriod(today));
  return t;
}

double LowStockThreshold(db::Connection& conn) {
  auto st = conn.prepare("SELECT low_warning FROM setting LIMIT 1");
  // With no setting row the threshold is 3. An empty or non-numeric low_warning also gives 3.
  if (!st.step()) return 3;
  return ParseDecimal(QString::fromStdString(st.text(0)).trimmed().toStdString()).value_or(3);
}

ui::RowSource LowStockSource(double threshold) {
  return ui::RowSource::Query(
      QStringLiteral(R"(SELECT g.barcode AS bcode, g.goods_no, g.name, s.sup_name, g.guige,
                          g.class_name, g.amount AS kucun )") +
          kLowStockFrom + "GROUP BY g.goods_id ORDER BY s.sup_name, g.amount, g.goods_id",
      {threshold});
}

int LowStockCount(db::Connection& conn, double threshold) {
  // count(DISTINCT goods_id) over the same FROM and WHERE counts exactly the groups the list
  // shows.
  auto st = conn.prepare(std::string("SELECT count(DISTINCT g.goods_id) ") + kLowStockFrom);
  st.bind(1, threshold);
  return st.step() ? static_cast<int>(st.getInt(0)) : 0;
}

std::vector<ui::ColumnSpec> LowStockColumns() {
  using ui::ColumnKind;
  return {
      {QStringLiteral("bcode"), QStringLiteral("条码")},
      {QStringLiteral("goods_no"), QStringLiteral("货号")},
      {QStringLiteral("name"), QStringLiteral("名称")},
      {QStringLiteral("sup_name"), QStringLiteral("供应商")},
      {QStringLiteral("guige"), QStringLiteral("规格")},
      {QStringLiteral("class_name"), QStringLiteral("类别")},
      {QStringLiteral("kucun"),
       QStringLiteral("库存"),
       ColumnKind::Number,
       {},
       {},
       false,
       Qt::AlignLeft | Qt::AlignVCenter},
  };
}

QString BirthdayGreeting(const QString& text, const QString& memberName, const QString& shopName) {
  QString out = text;
  out.replace(QStringLiteral("[会员名]"), memberName);
  out.replace(QStringLiteral("[店名]"), shopName);
  return out;
}

std::vector<SaleSms> PlanBirthdaySms(const std::vector<BirthdayMember>& members, const QString& text,
                                     const QString& shopName, bool gateway, bool web) {
  std::vector<SaleSms> plan;
  // With neither path enabled the plan is empty.
  if (!gateway && !web) return plan;
  for (const BirthdayMember& m : members) {
    // Only 11-character numbers get a message. Other members are skipped and do not appear among
    // the failures either.
    if (m.tel.size() != 11) continue;
    SaleSms s;
    s.number = m.tel;
    s.failureText = m.name;
    // When both paths are enabled, the gateway is chosen and sends the filled greeting. The
    // template path sends only the member's name and the shop name, joined by "|&|".
    if (gateway) {
      s.path = SaleSms::Path::Gateway;
      s.text = BirthdayGreeting(text, m.name, shopName);
    } else {
      s.path = SaleSms::Path::Template;
      s.templateId = QStringLiteral("8380");
      s.params = m.name + QStringLiteral("|&|") + shopName;
    }
    plan.push_back(s);
  }
  return plan;
}

BirthdaySendResult SendBirthdaySms(const std::vector<SaleSms>& plan, const QString& shopId,
                                   SmsGatewayLine& line, const QString& logPath, const QDateTime& now) {
  BirthdaySendResult r;
  for (const SaleSms& s : plan) {
    // Messages go out in plan order, and a failure does not stop the rest; each failure adds the
    // member's name.
    if (SendOneSaleSms(s, shopId, line, logPath, now)) {
      ++r.sent;
    } else {
      r.failed << s.failureText;
    }
  }
  return r;
}

// For example, 3 sent and {A, B} failed gives "已发送生日短信3条", a newline, then "发送失败：A、B". Nothing
// sent and nothing failed gives an empty string.
QString BirthdaySendReport(const BirthdaySendResult& result) {
  QString text;
  if (result.sent > 0)
    text = QStringLiteral("已发送生日短信") + QString::number(result.sent) + QStringLiteral("条");
  if (!result.failed.isEmpty()) {
    if (!text.isEmpty()) text += QStringLiteral("\n");
    text += QStringLiteral("发送失败：") + result.failed.join(QStringLiteral("、"));
  }
  return text;
}

}  // namespace shop::till
