#pragma once
// The day brief of the till: takings of yesterday, today and this month,
// goods low on stock, and the members whose birthday falls on a day, in the
// solar or the lunar calendar.
#include <QDate>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "common/text/money.h"

namespace shop::db {
class Connection;
}

namespace shop::till {

// The birthday texts ("3月8日") a day stands for. A day also stands for the
// birthdays it would otherwise never meet: 2月29日 on 2月28日 of a common
// year, and a lunar 30th on the 29th of a lunar month of 29 days.
struct BirthdayTexts {
  std::vector<std::string> solar;
  std::vector<std::string> lunar;
};
BirthdayTexts BirthdayTextsFor(const QDate& day);

struct BirthMember {
  std::string card_id, name, tel, birthday, fromdate, enddate;
  double jifen = 0;  // addup - exchange
  int64_t buy_times = 0;
  bool lunar = false;
};
// Ordered by birthday text.
std::vector<BirthMember> BirthdayMembers(db::Connection& conn, const QDate& day);

struct Takings {
  Money yesterday, today, month;
};
Takings DayTakings(db::Connection& conn, const QDate& today);

struct LowStockRow {
  std::string bcode, goods_no, name, sup_name, guige, class_name;
  double kucun = 0;
};
// Visible goods (type 1) at or below the shop's threshold (low_warning;
// 3 when empty or not a number), one row per barcode.
std::vector<LowStockRow> LowStockGoods(db::Connection& conn);

// The greeting with "[会员名]" and "[店名]" filled in.
QString BirthdayGreeting(const QString& text, const QString& name, const QString& shopName);

}  // namespace shop::till
