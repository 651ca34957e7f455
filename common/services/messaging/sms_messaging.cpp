/*
 * Back-office helpers for SMS gateway and WeChat messaging. They choose the window, check and
 * measure the typed numbers, keep the single dx account row, and build the member pick lists.
 * SmsMembers and WeChatMembers each run one query over the shared leading columns and hand the
 * statement to PickMembers. PickMembers reads every row at once and serves raw texts, formatted
 * points and balance, and whole PickMember values. In the wechat part, ChooseRecipients splits
 * ticked members into parallel card and openid lists that BatchSendBody puts into the request, and
 * AccountText reads the reply to RemainBody.
 */
#include "common/services/messaging/sms_messaging.h"

#include <QRegularExpression>
#include <cmath>

#include "common/core/db/connection.h"
#include "common/core/db/conventions.h"
#include "common/core/db/value_variant.h"
#include "common/core/net/request_form.h"
#include "common/core/sms_gateway.h"
#include "common/core/text/numbers.h"
#include "common/core/text/textfile.h"

namespace shop::bo::sms {

namespace {

// The columns both lists read, in PickMembers order; the last two are chosen by the list.
const char* const kPickColumns =
    "card_id, name, tel, addup, exchange, balance, birthday, mtype, discount, buy_times";

// set must hold one "?" per value. The first dx row by rowid is updated, or a row is inserted when
// none exists. With a single value (the password alone) the inserted user is empty. values must
// not be empty, since its last entry is taken as the password.
void WriteAccount(db::Connection& conn, const std::string& set, const std::vector<std::string>& values) {
  db::Transaction tx(conn);
  auto one = conn.scalar("SELECT rowid FROM dx ORDER BY rowid LIMIT 1");
  if (one) {
    auto st = conn.prepare("UPDATE dx SET " + set + " WHERE rowid = ?");
    int i = 1;
    for (const std::string& v : values) st.bind(i++, v);
    st.bind(i, std::get<int64_t>(*one));
    st.exec();
  } else {
    auto st = conn.prepare("INSERT INTO dx (user, pass) VALUES (?, ?)");
    st.bind(1, values.size() == 2 ? values[0] : std::string());
    st.bind(2, values.back());
    st.exec();
  }
  tx.commit();
}

}  // namespace

SmsWindow ChooseSmsWindow(bool gatewayReady, bool onlineWithShop) {
  if (gatewayReady) return SmsWindow::Gateway;
  // Only a gateway that is not ready, together with an online shop, opens the web window.
  return onlineWithShop ? SmsWindow::Web : SmsWindow::Gateway;
}

QStringList NumberLines(const QString& text) {
  QStringList lines;
  for (const std::string& l : SplitLines(text.toStdString())) lines << QString::fromStdString(l);
  return lines;
}

// Accepts an 11-character line that starts with 1, whose second character is none of 0, 1, 2, 6 or
// 9, and whose whole text parses as a whole number. "13812345678" passes; "12812345678" fails.
bool IsMobileNumber(const QString& line) {
  if (line.size() != 11 || line[0] != u'1') return false;
  if (QStringLiteral("01269").contains(line[1])) return false;
  return ParseWholeNumber(line.toStdString()).has_value();
}

// A blank line fails too, because it is shorter than 11 characters.
std::optional<int> FirstBadNumber(const QStringList& lines) {
  for (int i = 0; i < lines.size(); ++i)
    if (!IsMobileNumber(lines[i])) return i;
  return std::nullopt;
}

// Steps over index line breaks, counting "\r\n" as one; past the last line it returns the text's
// end with length 0. For "a\r\nbb\nc" and index 1, the line starts at 3 and ends at the "\n" at 5,
// giving {3, 2}.
LineSpan SpanOfLine(const QString& text, int index) {
  int start = 0;
  for (int line = 0; line < index && start <= text.size(); ++line) {
    const int lf = text.indexOf(QRegularExpression(QStringLiteral("\r\n|\n|\r")), start);
    if (lf < 0) return {static_cast<int>(text.size()), 0};
    start = lf + ((text.mid(lf, 2) == QStringLiteral("\r\n")) ? 2 : 1);
  }
  int end = text.indexOf(QRegularExpression(QStringLiteral("\r|\n")), start);
  if (end < 0) end = static_cast<int>(text.size());
  return {start, end - start};
}

QString NumberCountText(int lines) { return QStringLiteral("共:%1个手机号").arg(lines); }
QString CharsLeftText(const QString& message) {
  // Goes below zero once the message is longer than kMessageChars.
  return QStringLiteral("还可以输入%1个字").arg(kMessageChars - static_cast<int>(message.size()));
}
QString MemberCountText(int lines) { return QStringLiteral("共:%1个会员").arg(lines); }

QString GatewayStatusText(int code) { return SmsResultText(code, SmsTextFor::BackOffice); }

SmsAccount SaveSmsAccount(db::Connection& conn, const QString& user, const QString& pass) {
  WriteAccount(conn, "user = ?, pass = ?", {user.toStdString(), pass.toStdString()});
  return ReadSmsAccount(conn);
}

SmsAccount SaveSmsPassword(db::Connection& conn, const QString& pass) {
  WriteAccount(conn, "pass = ?", {pass.toStdString()});
  return ReadSmsAccount(conn);
}

// Every row is read here, so the statement is used up once the list exists; values are taken from
// column 0 on.
PickMembers::PickMembers(db::Statement& st, bool availablePoints)
    : rows_(FieldCount), availablePoints_(availablePoints) {
  while (st.step()) rows_.appendFrom(st, 0);
}

QString PickMembers::raw(size_t i, Field f) const { return ui::ValueDisplayText(rows_.variant(i, f)); }

Money PickMembers::balance(size_t i) const {
  // A NULL balance becomes zero money.
  return rows_.isNull(i, Balance) ? Money() : Money::FromDouble(rows_.toDouble(i, Balance));
}

QString PickMembers::text(size_t i, Field f) const {
  switch (f) {
    case Addup: {
      // Only the SMS list shows available points, rounded to a whole number; the WeChat list shows
      // the stored addup unchanged.
      if (!availablePoints_) return raw(i, Addup);
      const double addup = rows_.toDouble(i, Addup);
      const double exchange = rows_.toDouble(i, Exchange);
      // "######0": the available points rounded to a whole number.
      return QString::number(static_cast<qlonglong>(std::llround(db::AvailablePoints(addup, exchange))));
    }
    case Balance:
      return QString::fromStdString(MoneyGetText(balance(i).toDouble()));
    default:
      return raw(i, f);
  }
}

// points takes the list's display text, so it holds available points for the SMS list and raw
// addup for the WeChat list.
PickMember PickMembers::operator[](size_t i) const {
  PickMember m;
  m.cardId = raw(i, CardId);
  m.name = raw(i, Name);
  m.tel = raw(i, Tel);
  m.points = text(i, Addup);
  m.balance = balance(i);
  m.birthday = raw(i, Birthday);
  m.mtype = raw(i, Mtype);
  m.discount = raw(i, Discount);
  m.buyTimes = raw(i, BuyTimes);
  m.last = raw(i, Last);
  m.openid = raw(i, Openid);
  return m;
}

PickMembers SmsMembers(db::Connection& conn) {
  // Only valid cards (status -1) whose tel is 11 characters starting with 1 are listed. The last
  // two columns are remark and an empty text in place of an openid.
  auto st = conn.prepare(std::string("SELECT ") + kPickColumns +
                         ", remark, '' FROM member WHERE length(tel) = 11 AND substr(tel, 1, 1) = '1' "
                         "AND status = -1 ORDER BY rowid");
  return PickMembers(st, true);
}

PickMembers WeChatMembers(db::Connection& conn) {
  // Lists every member with a WeChat nickname, valid or not. A NULL openid reads as empty text, so
  // ChooseRecipients can count it as missing.
  auto st = conn.prepare(std::string("SELECT ") + kPickColumns +
                         ", wxnickname, ifnull(openid, '') FROM member WHERE ifnull(wxnickname, '') <> '' "
                         "ORDER BY rowid");
  return PickMembers(st, false);
}

std::optional<PasswordRefusal> CheckNewPassword(const QString& stored, const QString& old,
                                                const QString& fresh, const QString& confirm) {
  // The checks run in this order, so a mismatched confirmation is reported even when the old
  // password is also wrong.
  if (fresh != confirm) return PasswordRefusal{QStringLiteral("两次输入的密码不相同，请重新输入"), 1};
  if (old != stored) return PasswordRefusal{QStringLiteral("原密码不正确，请重新输入"), 0};
  if (fresh.isEmpty()) return PasswordRefusal{QStringLiteral("新密码不能为空，请重新输入"), 1};
  return std::nullopt;
}

}  // namespace shop::bo::sms

namespace shop::bo::wechat {

std::string RemainBody(const QString& shopId) { return RequestBody(NewRequest(shopId.toStdString())); }

QString AccountPlaceholder(const QString& shopId, const QString& shopName) {
  return QStringList{QStringLiteral("店铺ID:") + shopId, QStringLiteral("店铺名称:") + shopName,
                     QStringLiteral("微信已发送条数:xxx条"), QStringLiteral("微信剩余条数:xxx条")}
      .join(QLatin1Char('\n'));
}

std::optional<QString> AccountText(const QString& shopId, const QString& shopName, const std::string& reply) {
  // Success here means any reply containing "true", not the ReplySucceeded test that the SMS
  // account uses.
  if (!ReplyContains(reply, "true")) return std::nullopt;
  const std::optional<ApiJson> r = ParseReply(reply);
  if (!r) return std::nullopt;
  auto field = [&](const char* key) { return QString::fromStdString(ReplyField(*r, key)); };
  return QStringList{QStringLiteral("店铺ID:") + shopId, QStringLiteral("店铺名称:") + shopName,
                     QStringLiteral("微信已发送条数:") + field("send_number") + QStringLiteral("条"),
                     QStringLiteral("微信剩余条数:") + field("remain_number") + QStringLiteral("条")}
      .join(QLatin1Char('\n'));
}

Recipients ChooseRecipients(const std::vector<sms::PickMember>& ticked) {
  Recipients r;
  for (const sms::PickMember& m : ticked) {
    // A blank or whitespace-only openid counts the member in withoutOpenid. Kept members are added
    // to both lists together, so cardIds[i] and openids[i] are the same member; the openid itself
    // stays untrimmed.
    if (m.openid.trimmed().isEmpty()) {
      ++r.withoutOpenid;
      continue;
    }
    r.cardIds << m.cardId;
    r.openids << m.openid;
  }
  return r;
}

std::string BatchSendBody(const QString& shopId, const QString& title, const QString& message,
                          const Recipients& to) {
  ApiJson body = NewRequest(shopId.toStdString());
  // The title is trimmed but the message goes as typed; the two arrays keep ChooseRecipients'
  // pairing by index.
  body["title"] = title.trimmed().toStdString();
  body["msg"] = message.toStdString();
  ApiJson cards = ApiJson::array(), openids = ApiJson::array();
  for (const QString& c : to.cardIds) cards.push_back(c.toStdString());
  for (const QString& o : to.openids) openids.push_back(o.toStdString());
  body["card_id"] = cards;
  body["openid"] = openids;
  return RequestBody(body);
}

}  // namespace shop::bo::wechat
