#pragma once
// The day's account of the cash drawer (table cashbox, one row per day):
// the opening float, the cash taken in by the day's orders, the cash taken
// out, and the balance. Each call is one transaction; the day's row is made
// by the first one that needs it.
#include <QDate>
#include <QString>
#include <optional>

#include "common/core/text/money.h"

namespace shop::db {
class Connection;
}

namespace shop::till {

struct CashBoxRows {
  Money chushi;    // 初始金额
  Money income;    // 现金收入: the cash part of the day's orders
  Money jiezhang;  // 结账金额
  Money balance() const { return chushi + income - jiezhang; }  // 结余金额
};

// The four rows of the day; the day's row is made when missing and its
// balance kept in jieyu, so the next day can carry it over.
CashBoxRows RefreshCashBox(db::Connection& conn, const QDate& day);
// jieyu of the day before, none without a row.
std::optional<Money> YesterdayBalance(db::Connection& conn, const QDate& day);
void SetOpeningFloat(db::Connection& conn, const QDate& day, Money amount);
// Adds to the cash taken out of the day.
void AddCashTaken(db::Connection& conn, const QDate& day, Money amount);

// An amount typed into a box: a decimal number (negative allowed, as a
// correction), none for anything else.
std::optional<Money> ParseCashAmount(const QString& text);

inline const QString kCashAmountInvalid = QStringLiteral("请输入正确的金额");
inline const QString kCashTakeAboveBalance =
    QStringLiteral("钱箱里结余金额小于此次结账金额，确认要进行结账操作吗？");

}  // namespace shop::till
