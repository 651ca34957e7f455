#pragma once
// Issuing member cards, for the back office and the till alike: the checks
// and the writes (the member row and, for an amount, the card-issue order on
// the built-in "bk" row) in one transaction over a bare connection.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/core/text/money.h"

namespace shop::db {
class Connection;
}

namespace shop::bo {

struct NewCard {
  enum class Kind { Ordinary, Count };
  Kind kind = Kind::Ordinary;
  QString card_id;  // trimmed here
  QString name;
  QString tel;
  QString addr;
  QString email;
  QString remark;
  // The birthday boxes as typed; the birthday is stored only when both are filled.
  QString birthMonth;
  QString birthDay;
  bool lunar = false;
  QDateTime enddate;
  QString mtype;         // class name, empty for none
  QString mbatch;        // gift scheme, empty for none
  QString discountText;  // whole number 0..100; a text that is no number gives 100
  Money amount;          // paid for the card: its stored value, booked as a "bk" order
  bool valid = true;
  // Count cards: the service by name or barcode, and the uses.
  QString service;
  QString usesText;
  // The till books its card-issue orders with card_id "0"; the back office leaves it NULL.
  bool tillOrder = false;
};

struct [[nodiscard]] IssueResult {
  enum class Kind {
    Saved,
    NoNumber,     // nothing happens
    NumberTaken,  // "此会员卡编号已存在！"
    NumberTooLong,
    BadDiscount,  // "折扣填写不正确"
    NegativeAmount,
    BadBirthday,     // a day the month cannot have
    BadPhone,        // "电话号码只能填写数字"
    NoService,       // "计次卡必须绑定一项服务!"
    ServiceUnknown,  // "未找到该服务项目!"
    Failed,          // the database refused; nothing was written
  };
  Kind kind = Kind::Saved;
  QString message;
  int64_t rowid = 0;    // the new member row
  std::string orderId;  // the card-issue order; empty when none was booked
  bool saved() const { return kind == Kind::Saved; }
};

// 23:59:59.999 on 31 December of the year that lies 60 months after today.
QDateTime DefaultCardEndDate(const QDate& today);
// How the end date is stored.
std::string EndDateText(const QDateTime& end);

// A phone number as cards keep it: empty, or digits only (blanks around it
// are dropped by the caller). The card editor and the shop's mobile box
// follow the same rule.
bool IsPhoneDigits(const QString& tel);
inline const QString kPhoneDigitsOnly = QStringLiteral("电话号码只能填写数字");

// A card with this number exists, in any letter case.
bool CardNumberTaken(db::Connection& conn, const QString& cardId);
// The discount box: 100 for a text that is no number, none when out of 0..100.
std::optional<int> CardDiscount(const QString& text);
// The birthday text of the boxes: empty unless both are filled; none when the
// month cannot have that day (solar 2月30日, lunar day 31).
std::optional<QString> CardBirthday(const QString& month, const QString& day, bool lunar);
// goods_id of the service a count card names (name, then barcode); the
// built-in card-issue and recharge rows are no service.
std::optional<int64_t> FindCardService(db::Connection& conn, const QString& text);

// ---- what the issue dialogs offer ----

struct CardClass {
  int64_t type_id = 0;
  QString mtype;
  QString mrate;  // the class's default rate as stored
};
// Every card class, in table order.
std::vector<CardClass> CardClasses(db::Connection& conn);
// The gift schemes of a class.
QStringList ClassSchemes(db::Connection& conn, int64_t typeId);
// The gifts of a scheme as the dialogs list them: "名称:" name "/条码:" barcode "/数量:" amount.
QStringList SchemeGiftLines(db::Connection& conn, const QString& mbatch);

// The checks, then the writes in one transaction (the number is checked again
// inside it). The order number is taken inside the transaction and the dates
// come from the Clock.
IssueResult IssueCard(db::Connection& conn, const NewCard& card);

// ---- batches of blank cards ----

// The card numbers of a batch: prefix followed by each number from start to
// end, padded with zeros to digits less the prefix's length (a number that
// needs more is written in full). Empty when start is above end or negative.
QStringList BatchCardNumbers(const QString& prefix, int64_t start, int64_t end, int digits);
// The example beside the batch boxes: "例:" and one number padded the same way.
QString BatchExample(const QString& prefix, int digits, int64_t number);

struct NewBatch {
  QString prefix;
  QString startText;  // whole numbers as typed
  QString endText;
  QString digitsText;
  QDateTime enddate;
  QString mtype;
  QString mbatch;
  QString discountText;
  QString remark;
  bool valid = true;
  bool countCard = false;
  QString usesText;  // the uses of a count-card batch
};

struct [[nodiscard]] BatchResult {
  enum class Kind {
    Saved,
    BadNumbers,   // "填写不正确，请重新填写。"
    BadDiscount,  // "折扣填写不正确"
    NumberTaken,  // "编号重复，请重新设置"
    Failed,       // "保存"…"出错！": nothing was written
  };
  Kind kind = Kind::Saved;
  QString message;
  QStringList cards;  // the numbers written
  bool saved() const { return kind == Kind::Saved; }
};

// The whole batch in one transaction: every number is checked (in any letter
// case) before the first insert, and one failed insert takes back them all.
BatchResult IssueBatch(db::Connection& conn, const NewBatch& batch);

inline const QString kBatchBadNumbers = QStringLiteral("填写不正确，请重新填写。");
inline const QString kBatchNumberTaken = QStringLiteral("编号重复，请重新设置");
inline const QString kBatchSaved = QStringLiteral("成功批量录入");

inline const QString kCardNumberTaken = QStringLiteral("此会员卡编号已存在！");
inline const QString kCardSaved = QStringLiteral("会员卡资料录入保存成功");

}  // namespace shop::bo
