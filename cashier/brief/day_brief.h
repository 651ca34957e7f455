#pragma once
// The day brief of the till (F2): the takings of yesterday, today and this
// month, the goods low on stock, the members whose birthday is today or
// tomorrow in the solar or the lunar calendar, and the birthday greetings by
// SMS. Plain functions over the shop database; the window only shows them.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "cashier/notices/sale_notices.h"
#include "common/core/text/money.h"
#include "common/ui/sqlrowmodel.h"

namespace shop::db {
class Connection;
class Statement;
}  // namespace shop::db

namespace shop::till {

// ---- birthdays ----

// "3月7日": month, "月", day, "日", no leading zeros.
QString BirthdayText(int month, int day);

// What a birthday text must read to fall on one day. A solar 2月29日 falls on
// 2月28日 in a common year; a lunar 30th falls on the 29th of a month of 29
// days. A leap month's days read as the days of the month it repeats.
struct BirthdayDay {
  QDate date;
  QStringList solar;
  QStringList lunar;  // empty outside the lunar calendar's years
};
BirthdayDay BirthdayDayOf(const QDate& day);

// Whether a member's birthday (its text and lunar flag, -1 lunar) falls on the day.
bool HasBirthdayOn(const BirthdayDay& day, const QString& birthday, int lunarFlag);

// Members whose birthday falls on the day, ordered by birthday: card_id, name,
// tel, jifen (addup - exchange), buy_times, birthday, lunar, fromdate, enddate.
ui::RowSource BirthdayMembersSource(const BirthdayDay& day);
int BirthdayMemberCount(db::Connection& conn, const BirthdayDay& day);
// The count's statement and the binding of the day's texts to it.
std::string BirthdayCountSql();
void BindBirthdayDay(db::Statement& st, const BirthdayDay& day);
std::vector<ui::ColumnSpec> BirthdayMemberColumns();
enum BirthdayMemberColumn {
  kBmCard = 0,
  kBmName,
  kBmTel,
  kBmJifen,
  kBmBuyTimes,
  kBmBirthday,
  kBmLunar,
  kBmFromDate,
  kBmEndDate
};

// "今明日<n>位会员过生日", the till's status line after the "today" list.
QString BirthdayStatusText(int count);

// ---- takings and stock ----

struct DayTakings {
  Money yesterday;
  Money today;
  Money month;  // this calendar month
};
DayTakings ReadDayTakings(db::Connection& conn, const QDate& today);
// The statement of one range's takings (the range bound at 1 and 2).
std::string TakingsSql();

// setting.low_warning; 3 when it is empty or not a number.
double LowStockThreshold(db::Connection& conn);
// Visible goods (not services) at or below the threshold, one row per goods,
// with their supplier, ordered by supplier and stock: bcode, goods_no, name,
// sup_name, guige, class_name, kucun.
ui::RowSource LowStockSource(double threshold);
int LowStockCount(db::Connection& conn, double threshold);
std::vector<ui::ColumnSpec> LowStockColumns();

// ---- birthday greetings ----

inline const QString kBirthdaySmsFileName = QStringLiteral("生日短信.txt");

struct BirthdayMember {
  QString name;
  QString tel;
};

// The greeting with "[会员名]" and "[店名]" filled in.
QString BirthdayGreeting(const QString& text, const QString& memberName, const QString& shopName);

// One message per member with an 11-character phone: by the gateway when it
// is usable, else by the web template "8380" (name|&|shop) when the till is
// online with a shop id, else none at all. failureText is the member's name.
std::vector<SaleSms> PlanBirthdaySms(const std::vector<BirthdayMember>& members, const QString& text,
                                     const QString& shopName, bool gateway, bool web);

struct [[nodiscard]] BirthdaySendResult {
  int sent = 0;        // messages the gateway or the service accepted
  QStringList failed;  // names of the members whose message was not accepted
};
// Blocking: run it on the task pool.
BirthdaySendResult SendBirthdaySms(const std::vector<SaleSms>& plan, const QString& shopId,
                                   SmsGatewayLine& line, const QString& logPath, const QDateTime& now);
// "已发送生日短信<n>条", with the names that failed; empty when nothing was sent or failed.
QString BirthdaySendReport(const BirthdaySendResult& result);

}  // namespace shop::till
