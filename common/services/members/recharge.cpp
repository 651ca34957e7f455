/*
 * Books stored-value recharges and finds the cards they go on. FindRechargeCard and ReadCard turn
 * member rows into RechargeCard values. BookRecharge checks the amount and runs BookRechargeOnce
 * under the busy retry. That single transaction raises the card's sums, reads them back, and
 * writes the recharge_his row, a new order number, its orderlist row and its "cz" order_detail
 * line. The booked amount and balance then feed RechargeDoneText and a RechargeNotice, which
 * PostRechargeNotice sends as two web API bodies on a detached task.
 */
#include "common/services/members/recharge.h"

#include "common/core/background.h"
#include "common/core/db/busy_retry.h"
#include "common/core/db/conventions.h"
#include "common/core/db/db_errors.h"
#include "common/core/logging.h"
#include "common/core/net/http.h"
#include "common/core/net/request_form.h"
#include "common/core/settings.h"
#include "common/core/text/numbers.h"
#include "common/services/members/members.h"

namespace shop::bo {

namespace {

// Expects the columns in the order rowid, card_id, name, totalrecharge, balance, as both member
// SELECTs here list them; a NULL sum reads as zero money.
RechargeCard ReadCard(db::Statement& st) {
  RechargeCard c;
  c.rowid = st.getInt(0);
  c.card_id = QString::fromStdString(st.text(1));
  c.name = QString::fromStdString(st.text(2));
  c.totalrecharge = Money::FromDouble(st.isNull(3) ? 0.0 : st.getDouble(3));
  c.balance = Money::FromDouble(st.isNull(4) ? 0.0 : st.getDouble(4));
  return c;
}

QString Yuan(Money m) { return QString::fromStdString(MoneyText(m)); }

RechargeResult RechargeRefused(const QString& message) {
  RechargeResult r;
  r.message = message;
  return r;
}

// The whole booking runs in one transaction, so a retry after a busy error starts again from the
// beginning; every early return leaves before tx.commit().
RechargeResult BookRechargeOnce(db::Connection& conn, int64_t rowid, double a, const QString& remark,
                                const QString& user, const QDateTime& now) {
  db::Transaction tx(conn);
  // The till may spend from the same card at any moment: the sums are
  // formed by the statement itself, not from what the dialog read.
  const int changed = conn.exec(
      R"(UPDATE member SET totalrecharge = round(ifnull(totalrecharge, 0) + ?, 4),
           balance = round(ifnull(balance, 0) + ?, 4)
         WHERE rowid = ?)",
      a, a, rowid);
  // Zero rows changed means the rowid no longer names a member.
  if (changed != 1) return RechargeRefused(kMemberGone);
  RechargeResult r;
  {
    // The read-back comes after the UPDATE and inside the transaction, so the result holds the
    // sums the statement formed, including anything the till booked before it.
    db::Statement st =
        conn.prepare("SELECT rowid, card_id, name, totalrecharge, balance FROM member WHERE rowid = ?");
    st.bind(1, rowid);
    if (!st.step()) return RechargeRefused(kMemberGone);
    r.card = ReadCard(st);
  }
  conn.exec(
      "INSERT INTO recharge_his (card_id, recharge, seller, recharge_date, remark) VALUES (?, ?, ?, ?, ?)",
      r.card.card_id.toStdString(), a, user.toStdString(),
      now.date().toString(QStringLiteral("yyyy-MM-dd")).toStdString(), remark.toStdString());
  // The order number is taken inside the same transaction as the rows that use it.
  r.orderId = db::TakeOrderNo(conn, now);
  // The recharge order carries the amount both as total_money and as cash, with card_id '0' and
  // every other payment column 0.
  conn.exec(
      R"(INSERT INTO orderlist (order_id, card_id, total_cost, total_money, sales_id, order_date,
           yinlian, cash, send, weixin, zhifb)
         VALUES (?, '0', 0, ?, 0, ?, 0, ?, 0, 0, 0))",
      r.orderId, a, now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toStdString(), a);
  conn.exec(
      "INSERT INTO order_detail (order_id, barcode, amount, subtotal, goods_id) VALUES (?, 'cz', 1, ?, -3)",
      r.orderId, a);
  tx.commit();
  r.ok = true;
  return r;
}

}  // namespace

std::optional<RechargeCard> FindRechargeCard(db::Connection& conn, const QString& text,
                                             std::optional<int64_t> prefer) {
  // An empty text finds nothing and runs no query.
  if (text.isEmpty()) return std::nullopt;
  // Both card tests must hold, so only the exact spelling matches. The ORDER BY puts the preferred
  // rowid first, because its "rowid <> ?2" is 0, and then the lowest rowid. Example: rows "ab" at
  // rowid 5 and 7 with prefer 7 give 7; without prefer, 0 is bound and 5 comes back.
  db::Statement st = conn.prepare(
      "SELECT rowid, card_id, name, totalrecharge, balance FROM member "
      "WHERE card_id = ?1 COLLATE NOCASE AND card_id = ?1 ORDER BY rowid <> ?2, rowid LIMIT 1");
  st.bind(1, text.toStdString());
  st.bind(2, prefer.value_or(0));
  if (!st.step()) return std::nullopt;
  return ReadCard(st);
}

QString RechargeInfoLine(const RechargeCard& card) {
  return QStringLiteral("姓名：") + card.name + QStringLiteral("  累计充值：￥") + Yuan(card.totalrecharge) +
         QStringLiteral("  余额：￥") + Yuan(card.balance);
}

// recharge_date is written as yyyy-MM-dd text, so DESC on it orders by day, and rowid breaks ties
// within a day.
ui::RowSource RechargeHistory(const QString& cardId) {
  return ui::RowSource::Query(
      QStringLiteral("SELECT recharge, seller, recharge_date, remark FROM recharge_his "
                     "WHERE card_id = ? ORDER BY recharge_date DESC, rowid DESC"),
      {cardId.toStdString()});
}

// Negative decimals are refused before conversion. The rest are refused when the converted money
// is under kMinRecharge or past the money limit.
std::optional<Money> ParseRechargeAmount(const QString& text) {
  const auto d = ParseDecimal(text.toStdString());
  if (!d || *d < 0) return std::nullopt;
  const Money m = Money::FromDouble(*d);
  if (m < kMinRecharge || !WithinMoneyLimit(m)) return std::nullopt;
  return m;
}

RechargeResult BookRecharge(db::Connection& conn, int64_t rowid, Money amount, const QString& remark,
                            const QString& user, const QDateTime& now, const db::BusyRetry& retry) {
  // The same bounds are checked again, so an amount built somewhere other than ParseRechargeAmount
  // is held to them too.
  if (amount < kMinRecharge || !WithinMoneyLimit(amount)) return RechargeRefused(kBadRechargeAmount);
  const double a = amount.toDouble();
  try {
    // RetryWhenBusy reruns the whole lambda, not just the statement that failed. A DbError that
    // still escapes becomes the refusal message.
    return db::RetryWhenBusy(
        conn, [&] { return BookRechargeOnce(conn, rowid, a, remark, user, now); }, retry);
  } catch (const db::DbError& e) {
    return RechargeRefused(QString::fromStdString(db::DbErrorMessage(e)));
  }
}

QString RechargeDoneText(Money amount, Money balance) {
  return QStringLiteral("本次充值：￥") + Yuan(amount) + QStringLiteral("\n\r") +
         QStringLiteral("卡余额为：￥") + Yuan(balance);
}

std::string RechargeRecordBody(const RechargeNotice& n) {
  ApiJson body = NewRequest(n.shopId);
  body["card_id"] = n.cardId;
  AddBranch(body);
  body["recharge"] = ApiNumberText(n.amount.toDouble());
  AddSeller(body, n.user);
  body["remark"] = n.remark;
  return RequestBody(body);
}

std::string WxRechargeBody(const RechargeNotice& n) {
  ApiJson body = NewRequest(n.shopId);
  body["shopname"] = n.shopName;
  body["card_id"] = n.cardId;
  body["this_excharge"] = ApiNumberText(n.amount.toDouble());
  body["balance"] = MoneyText(n.balance);
  AddSeller(body, n.user);
  return RequestBody(body);
}

void PostRechargeNotice(RechargeNotice notice) {
  // The notice is moved into the task so it outlives the caller. The second request is sent
  // whether or not the first one got a reply.
  RunDetachedTask([n = std::move(notice)] {
    // Each goes out once (HttpPost never resends a request that was sent).
    if (HttpPost(ApiUrl(kRechargeRecordPath), RechargeRecordBody(n)).empty())
      qCInfo(lcNet) << "recharge record notice got no reply";
    if (HttpPost(ApiUrl(kWxRechargePath), WxRechargeBody(n)).empty())
      qCInfo(lcNet) << "recharge WeChat notice got no reply";
  });
}

}  // namespace shop::bo
