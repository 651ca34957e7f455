#include "common/services/members/members.h"

#include <cmath>

#include "common/core/db/conventions.h"
#include "common/core/text/numbers.h"
#include "common/services/members/member_cards.h"

namespace shop::bo {

const std::vector<MemberCol>& MemberGridColumns() {
  static const std::vector<MemberCol> cols = {
      MemberCol::CardId,   MemberCol::Name,          MemberCol::Tel,       MemberCol::Mtype,
      MemberCol::Mbatch,   MemberCol::Discount,      MemberCol::BuyTimes,  MemberCol::Addup,
      MemberCol::Jfremain, MemberCol::Totalrecharge, MemberCol::Balance,   MemberCol::Birthday,
      MemberCol::Email,    MemberCol::Addr,          MemberCol::Fromdate,  MemberCol::Enddate,
      MemberCol::Remark,   MemberCol::Status,        MemberCol::Wxnickname};
  return cols;
}

const std::vector<MemberCol>& CountGridColumns() {
  static const std::vector<MemberCol> cols = {
      MemberCol::CardId,   MemberCol::Name,     MemberCol::Tel,     MemberCol::Count,  MemberCol::Balance,
      MemberCol::BuyTimes, MemberCol::Fromdate, MemberCol::Enddate, MemberCol::Remark, MemberCol::Status};
  return cols;
}

const std::vector<MemberCol>& MemberGridSortable() {
  static const std::vector<MemberCol> cols = {
      MemberCol::CardId, MemberCol::Name,     MemberCol::Mtype,    MemberCol::Discount, MemberCol::BuyTimes,
      MemberCol::Addup,  MemberCol::Birthday, MemberCol::Fromdate, MemberCol::Enddate,  MemberCol::Status};
  return cols;
}

const std::vector<MemberCol>& CountGridSortable() {
  static const std::vector<MemberCol> cols = {MemberCol::CardId,   MemberCol::Name,    MemberCol::BuyTimes,
                                              MemberCol::Fromdate, MemberCol::Enddate, MemberCol::Status};
  return cols;
}

MemberFilter TabFilter(MemberTab tab) {
  // A row without a count is an ordinary card, so no card is left out of both tabs.
  if (tab == MemberTab::Ordinary) return {QStringLiteral("ifnull(\"count\", 0) = 0"), {}};
  return {QStringLiteral("\"count\" > 0"), {}};
}

std::optional<MemberFilter> SearchFilter(db::Connection& conn, const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  const std::string t = text.toStdString();
  // One statement asks both questions; the NOCASE index finds the card
  // candidates and the second test keeps the match exact.
  db::Statement st = conn.prepare(
      "SELECT EXISTS (SELECT 1 FROM member WHERE card_id = ?1 COLLATE NOCASE AND card_id = ?1), "
      "EXISTS (SELECT 1 FROM member WHERE tel = ?1)");
  st.bind(1, t);
  const bool card = st.step() && st.getInt(0) != 0;
  const bool tel = !card && st.getInt(1) != 0;
  st.reset();
  if (card) return MemberFilter{QStringLiteral("card_id = ?1 COLLATE NOCASE AND card_id = ?1"), {t}};
  if (tel) return MemberFilter{QStringLiteral("tel = ?"), {t}};
  return MemberFilter{QStringLiteral("name = ?"), {t}};
}

ui::RowWriteResult PostMember(db::Connection& conn, const ui::RowEdit& edit) {
  using R = ui::RowWriteResult;
  if (edit.isNew()) return R::Refused(QStringLiteral("请在“会员录入”中办理新卡"));
  if (edit.has("totalrecharge") || edit.has("balance"))
    return R::Refused(QStringLiteral("累计充值和卡余额只能通过充值和消费改变"));
  ui::RowEdit out = edit;
  db::Transaction tx(conn);
  for (auto& [field, value] : out.changes) {
    const QString f = QString::fromStdString(field).toLower();
    const std::string text = db::ValueText(value);
    if (f == QLatin1String("card_id")) {
      const QString id = QString::fromStdString(text).trimmed();
      if (id.isEmpty()) return R::Refused(QStringLiteral("会员卡号不能为空"));
      if (id.size() > db::kMaxCardNumberLength) return R::Refused(QStringLiteral("卡编号不能超过20个字符"));
      if (conn.scalar("SELECT 1 FROM member WHERE card_id = ? COLLATE NOCASE AND rowid <> ? LIMIT 1",
                      id.toStdString(), edit.rowid))
        return R::Refused(kCardNumberTaken);
      value = id.toStdString();
    } else if (f == QLatin1String("discount")) {
      const auto d = ParseWholeNumber(text);
      if (!d || *d < 0 || *d > 100) return R::Refused(QStringLiteral("折扣填写不正确"));
      value = *d;
    } else if (f == QLatin1String("status")) {
      // A typed 1 means valid, which the file stores as -1.
      const auto s = ParseWholeNumber(text);
      value = int64_t{s && (*s == 1 || *s == -1) ? -1 : 0};
    }
  }
  const int64_t rowid = ui::WriteRowEdit(conn, "member", out);
  if (rowid == 0) return R::Refused(kMemberGone);
  tx.commit();
  return R::Written(rowid);
}

ui::RowWriteResult DeleteMember(db::Connection& conn, int64_t rowid) {
  db::Transaction tx(conn);
  if (!ui::DeleteRowById(conn, "member", rowid)) return ui::RowWriteResult::Refused(kMemberGone);
  tx.commit();
  return ui::RowWriteResult::Written(rowid);
}

int SwitchAllMemberStatus(db::Connection& conn) {
  db::Transaction tx(conn);
  const int n = conn.exec("UPDATE member SET status = CASE WHEN ifnull(status, 0) = 0 THEN -1 ELSE 0 END");
  tx.commit();
  return n;
}

ui::RowSource MemberHistory(const QString& cardId) {
  // The card's orders on their index, each order's lines on theirs: the rows
  // come in the order the orders and their lines were saved, with nothing to
  // sort, so the first screen comes at once however busy the card. An order
  // whose number an earlier order of the card already has adds no lines: its
  // number's lines are listed once, under that earlier order. (The probe is
  // made once per order, on the number's index; the "+" keeps the engine
  // off the card's index, which would walk the card's earlier orders.)
  return ui::RowSource::Query(
      QStringLiteral(
          R"(SELECT d.order_id, g.goods_no, g.name AS goods_name, d.amount, d.subtotal, o.order_date
             FROM orderlist o
             JOIN order_detail d ON d.order_id = o.order_id
             LEFT JOIN goods g ON g.goods_id = d.goods_id
             WHERE o.card_id = ?1
               AND NOT EXISTS (SELECT 1 FROM orderlist p
                               WHERE p.order_id = o.order_id AND +p.card_id = ?1 AND p.rowid < o.rowid)
             ORDER BY o.rowid, d.rowid)"),
      {cardId.toStdString()});
}

QString MemberInfoLine(db::Connection& conn, int64_t rowid) {
  db::Statement st =
      conn.prepare("SELECT card_id, name, mtype, ifnull(addup, 0) FROM member WHERE rowid = ?");
  st.bind(1, rowid);
  if (!st.step()) return {};
  const double addup = st.getDouble(3);
  const long long points = std::isfinite(addup) ? std::llround(addup) : 0;
  return QStringLiteral("会员信息：[卡号") + QString::fromStdString(st.text(0)) + QStringLiteral(" 姓名:") +
         QString::fromStdString(st.text(1)) + QStringLiteral(" 会员类型:") +
         QString::fromStdString(st.text(2)) + QStringLiteral(" 积分：") + QString::number(points) +
         QStringLiteral("]");
}

}  // namespace shop::bo
