#pragma once
// The day's figures of the till: the orders of one day (all cashiers or
// one), their sums and quantity, the goods sold, and what is made of them:
// the day summary file for the receipt printer, the SMS texts and the
// WeChat push. Every day is a bound order_date range; money sums are exact.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <vector>

#include "common/core/net/request_form.h"
#include "common/core/text/money.h"

namespace shop::db {
class Connection;
}

namespace shop::till {

struct DayFilter {
  QDate day;
  QString seller;  // empty: all cashiers
};

struct DayOrderRow {
  std::string order_id;
  Money total_money, cash, yinlian, weixin, zhifb, wxtransfer, alitransfer, kafu;
  std::string card_id, sales_no, seller;
};

struct DayFigures {
  int64_t orders = 0;
  double quantity = 0;
  Money total_money, cash, yinlian, kafu, weixin, zhifb, wxtransfer, alitransfer;
};

struct DayGoodsRow {
  std::string bcode, name, class_name;
  double shuliang = 0;
  Money jine;
};

struct DayStats {
  std::vector<DayOrderRow> orders;
  DayFigures figures;
  std::vector<DayGoodsRow> goods;
};

// The four queries in one read.
DayStats QueryDayStats(db::Connection& conn, const DayFilter& filter);
// The day's orders with a negative total (returns), all cashiers.
int64_t DayReturnCount(db::Connection& conn, const QDate& day);
// The cashiers a day can be shown for: the till's users, in table order.
QStringList DayCashiers(db::Connection& conn);
// The WeChat day push ("微信日结") is switched on for the shop.
bool DayPushSwitchedOn(db::Connection& conn);

// A money cell: "￥" and two decimals, empty for zero.
QString MoneyCellText(Money m);
// A footer: "￥" and two decimals, zero included.
QString MoneyFooterText(Money m);

// 日统计.txt: the printer's initialise command, then the summary lines in
// GBK with CRLF after each.
std::string DaySummaryBytes(const DayFigures& f, const QDate& day, const QString& cashier,
                            const QDateTime& now);

// The gateway's text and the web template's parameters ("8381").
QString DaySmsText(const DayFigures& f, const QDate& day, const QDateTime& now);
QString DaySmsParams(const DayFigures& f, const QDate& day, const QDateTime& now);
inline const QString kDaySmsTemplate = QStringLiteral("8381");

// POST /wx/msg/day: the body, and whether a reply says it was taken.
ApiJson DayPushBody(const std::string& shopId, const QString& shopName, const DayFigures& f,
                    const QString& user, int64_t returns);
bool DayPushAccepted(const std::string& reply);
inline const char* const kDayPushPath = "/wx/msg/day";

inline const QString kDaySummaryFile = QStringLiteral("日统计.txt");
inline const QString kPushTodayOnly = QStringLiteral("只能对当天进行日记推送!");
inline const QString kPushDone = QStringLiteral("日结推送成功!");
inline const QString kPushFailed = QStringLiteral("日结推送失败!");

}  // namespace shop::till
