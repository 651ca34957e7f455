/*
 * Writes the rows pushed messages bring: a WeChat member, a goods item from the phone app and
 * counted stock. Each function does its duplicate check and its writes inside one Transaction and
 * commits only at the end. Dates come from the current Clock, and every value travels as a bound
 * parameter.
 */
#include "common/core/db/push_rows.h"

#include "common/core/clock.h"

namespace shop::db {

bool MemberExists(Connection& conn, const std::string& cardId) {
  return conn.scalar("SELECT 1 FROM member WHERE card_id = ? COLLATE NOCASE LIMIT 1", cardId).has_value();
}

bool InsertWeChatMember(Connection& conn, const WeChatMemberRow& m) {
  // The card runs 730 days from today: 2026-03-01 gives an enddate of 2028-02-29.
  const QDate today = CurrentClock().nowLocal().date();
  Transaction t(conn);
  // The check runs inside the same transaction as the insert. An existing card returns false
  // before anything is written or committed.
  if (MemberExists(conn, m.cardId)) return false;
  Statement st = conn.prepare(
      "INSERT INTO member (card_id, fromdate, enddate, exchange, count, openid, wxnickname, wxheadpic) "
      "VALUES (?, ?, ?, 0, 0, ?, ?, ?)");
  st.bind(1, m.cardId)
      .bind(2, today.toString(QStringLiteral("yyyy-MM-dd")).toStdString())
      .bind(3, today.addDays(730).toString(QStringLiteral("yyyy-MM-dd")).toStdString())
      .bind(4, m.openid)
      .bind(5, m.nickname);
  if (m.headPicture)
    st.bind(6, Value(*m.headPicture));
  else
    st.bindNull(6);
  st.exec();
  t.commit();
  return true;
}

std::optional<int64_t> InsertAppGoods(Connection& conn, const AppGoodsAddPush& g,
                                      std::optional<int> ifaddup) {
  const std::string inDate =
      CurrentClock().nowLocal().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toStdString();
  Transaction t(conn);
  // An empty barcode is never looked up, so items without one are always inserted. Only a visible
  // row (hide 0 or NULL) with the same barcode blocks the insert.
  if (!g.barcode.empty() &&
      conn.scalar("SELECT 1 FROM goods WHERE barcode = ? AND ifnull(hide, 0) = 0 LIMIT 1", g.barcode))
    return std::nullopt;
  // Without ifaddup the column is left out of the INSERT, so the table default applies (0 in the
  // base layout).
  if (ifaddup) {
    conn.exec(
        R"(INSERT INTO goods (barcode, goods_no, guige, name, price, price2, amount, class_name,
             in_date, ifdis, ifaddup, hide)
           VALUES (?, ?, ?, ?, ?, ?, ?, '', ?, -1, ?, 0))",
        g.barcode, g.goodsNo, g.guige, g.name, g.price, g.price2, g.amount, inDate, *ifaddup);
  } else {
    conn.exec(
        R"(INSERT INTO goods (barcode, goods_no, guige, name, price, price2, amount, class_name,
             in_date, ifdis, hide)
           VALUES (?, ?, ?, ?, ?, ?, ?, '', ?, -1, 0))",
        g.barcode, g.goodsNo, g.guige, g.name, g.price, g.price2, g.amount, inDate);
  }
  // The id is read before the commit, while this insert is still the connection's last.
  const int64_t id = conn.lastInsertRowid();
  t.commit();
  return id;
}

std::optional<GoodsRowTexts> ReadGoodsRowTexts(Connection& conn, int64_t goodsId) {
  Statement st = conn.prepare("SELECT * FROM goods WHERE goods_id = ?");
  st.bind(1, goodsId);
  // Columns come back as name and text pairs, in the order SELECT * gives them.
  if (!st.step()) return std::nullopt;
  GoodsRowTexts row;
  for (int c = 0; c < st.columnCount(); ++c) row.columns.emplace_back(st.columnName(c), st.text(c));
  return row;
}

int UpdateStockFromApp(Connection& conn, const StockCountPush& count, std::vector<std::size_t>* unmatched) {
  Transaction t(conn);
  int changed = 0;
  std::vector<std::size_t> none;
  Statement st = conn.prepare("UPDATE goods SET amount = ? WHERE goods_id = ?");
  for (std::size_t i = 0; i < count.rows.size(); ++i) {
    const StockCountRow& r = count.rows[i];
    // One prepared UPDATE is reset and rebound for each row instead of being prepared again.
    st.reset();
    st.bind(1, r.amount).bind(2, r.goodsId);
    const int n = st.exec();
    // Places count from 1: a goods_id with no row at the third place records 3.
    if (n == 0) none.push_back(i + 1);
    changed += n;
  }
  t.commit();
  // The list is handed over only after the commit, and only when the caller asked for it.
  if (unmatched) *unmatched = std::move(none);
  return changed;
}

}  // namespace shop::db
