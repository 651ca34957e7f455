#pragma once
// What the SMS and WeChat windows decide without a window: the number check,
// the counters, the gateway's status texts, the members they offer and the
// gateway account of table dx.
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

#include "common/core/db/column_store.h"
#include "common/core/text/money.h"
#include "common/services/settings/shop_settings.h"

namespace shop::db {
class Connection;
class Statement;
}  // namespace shop::db

namespace shop::bo::sms {

// Which window "短信群发" opens: the gateway's when its account is usable;
// else the web SMS when online with a shop id (its window can still open the
// gateway's); else the gateway's, where a first account is typed or a
// failing one put right.
enum class SmsWindow { Gateway, Web };
SmsWindow ChooseSmsWindow(bool gatewayReady, bool onlineWithShop);

// One message holds 60 characters; longer texts are still sent.
inline constexpr int kMessageChars = 60;

// The lines of a number box, as typed (CR LF, LF or CR separated; a final
// line end adds no empty line).
QStringList NumberLines(const QString& text);
// A mobile number: 11 characters, "1" first, the second none of 0, 1, 2, 6,
// 9, and a whole number.
bool IsMobileNumber(const QString& line);
// The first line that is no mobile number; empty when every line is one.
std::optional<int> FirstBadNumber(const QStringList& lines);
// Where line `index` of text starts and how long it is (to select it).
struct LineSpan {
  int start = 0;
  int length = 0;
};
LineSpan SpanOfLine(const QString& text, int index);

// "共:3个手机号", "还可以输入-1个字", "共:2个会员".
QString NumberCountText(int lines);
QString CharsLeftText(const QString& message);
QString MemberCountText(int lines);

// The status text of a gateway send for the panel and the log. A code the
// gateway does not document still names itself.
QString GatewayStatusText(int code);

// The gateway account as a successful login or a password change stores it
// (the one dx row; added when the table has none). Returns what is stored.
SmsAccount SaveSmsAccount(db::Connection& conn, const QString& user, const QString& pass);
SmsAccount SaveSmsPassword(db::Connection& conn, const QString& pass);

// A member offered for a message, in the list's columns.
struct PickMember {
  QString cardId;
  QString name;
  QString tel;
  QString points;  // 积分
  Money balance;
  QString birthday;
  QString mtype;
  QString discount;
  QString buyTimes;
  QString last;    // 备注, or the WeChat nickname
  QString openid;  // kept with the row, not shown
};

// The members a list offers, kept as read (a hundred thousand members are a
// few arrays, not a million strings); a member's texts are made when a row
// is shown or taken.
class PickMembers {
 public:
  enum Field {
    CardId,
    Name,
    Tel,
    Addup,
    Exchange,
    Balance,
    Birthday,
    Mtype,
    Discount,
    BuyTimes,
    Last,
    Openid,
    FieldCount
  };

  PickMembers() : rows_(FieldCount) {}
  // Rows of a statement whose columns are the fields in order; points are
  // the available ones (addup less exchange) or addup itself.
  PickMembers(db::Statement& st, bool availablePoints);

  size_t size() const { return rows_.rows(); }
  bool empty() const { return size() == 0; }
  PickMember operator[](size_t i) const;
  // One field's text as the list shows it (积分 whole, 卡余额 as money).
  QString text(size_t i, Field f) const;
  Money balance(size_t i) const;

 private:
  QString raw(size_t i, Field f) const;
  ui::ColumnStore rows_;
  bool availablePoints_ = true;
};

// Valid cards with an 11-character phone number starting with "1".
PickMembers SmsMembers(db::Connection& conn);
// Members bound to WeChat (a nickname), in table order; the last column is
// the nickname.
PickMembers WeChatMembers(db::Connection& conn);

// The password dialog's checks in order: the first failure's text and which
// box it concerns (0 old, 1 new).
struct PasswordRefusal {
  QString text;
  int box = 1;
};
std::optional<PasswordRefusal> CheckNewPassword(const QString& stored, const QString& old,
                                                const QString& fresh, const QString& confirm);

}  // namespace shop::bo::sms

namespace shop::bo::wechat {

inline constexpr const char* kRemainPath = "/sms/shop/remain";
inline constexpr const char* kBatchSendPath = "/msg/member/batch_send";

// {"shopid"} of the account query.
std::string RemainBody(const QString& shopId);
// The account text before a reply ("xxx条" as values).
QString AccountPlaceholder(const QString& shopId, const QString& shopName);
// The account text of a reply that contains "true"; empty otherwise.
std::optional<QString> AccountText(const QString& shopId, const QString& shopName, const std::string& reply);

// The members a message goes to: only those with an openid, so the card and
// openid arrays pair up; how many ticked members were left out.
struct Recipients {
  QStringList cardIds;
  QStringList openids;
  int withoutOpenid = 0;
};
Recipients ChooseRecipients(const std::vector<sms::PickMember>& ticked);
std::string BatchSendBody(const QString& shopId, const QString& title, const QString& message,
                          const Recipients& to);

}  // namespace shop::bo::wechat
