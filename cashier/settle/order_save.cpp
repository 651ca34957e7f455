#include "cashier/settle/order_save.h"

#include <cmath>

#include "common/core/db/connection.h"
#include "common/core/db/conventions.h"
#include "common/core/db/db_errors.h"
#include "common/core/db/read_transaction.h"
#include "common/core/text/numbers.h"

namespace shop::till {
namespace {

Money CostOf(const std::vector<SaleLine>& lines) {
  Money sum;
  for (const auto& l : lines) sum += l.costTotal;
  return sum;
}

// The rate box is written back only when it is a rate the member column can hold.
std::optional<int64_t> WholeRate(const std::string& text) {
  const auto v = ParseWholeNumber(text);
  if (!v || *v < 1 || *v > 100) return std::nullopt;
  return v;
}

int64_t MemberRowid(db::Connection& conn, const MemberUpdate& m) {
  if (m.rowid) return *m.rowid;
  auto st = conn.prepare("SELECT rowid FROM member WHERE card_id = ? COLLATE NOCASE LIMIT 2");
  st.bind(1, m.card_id);
  if (!st.step()) throw OrderError(kMemberNotFound);
  const int64_t rowid = st.getInt(0);
  if (st.step()) throw OrderError(kMemberNotUnique);
  return rowid;
}

// Why the guarded member update changed no row.
[[noreturn]] void MemberRefused(db::Connection& conn, int64_t rowid, const MemberUpdate& m) {
  auto st = conn.prepare("SELECT round(ifnull(balance,0),4), ifnull(count,0) FROM member WHERE rowid = ?");
  st.bind(1, rowid);
  if (!st.step()) throw OrderError(kMemberNotFound);
  const Money balance = Money::FromDouble(st.getDouble(0));
  if (m.stored > Money() && balance < m.stored) throw OrderError(kStoredAboveBalance, balance);
  if (m.countUses > 0 && st.getInt(1) < m.countUses) throw OrderError(kUsesAboveCount);
  throw OrderError(kMemberNotFound);
}

void UpdateMember(db::Connection& conn, const MemberUpdate& m) {
  const int64_t rowid = MemberRowid(conn, m);
  std::string sql =
      R"(UPDATE member
         SET addup = round(ifnull(addup,0) + ?, 4), buy_times = ifnull(buy_times,0) + 1,
           balance = round(ifnull(balance,0) - ?, 4), count = ifnull(count,0) - ?,
           count_spent = ifnull(count_spent,0) + ?)";
  if (m.discount) sql += ", discount = ?";
  sql += " WHERE rowid = ?";
  // What must not go below zero is checked where it is spent, against the
  // row as it is now, not as it was when the card was read.
  if (m.stored > Money()) sql += " AND round(ifnull(balance,0),4) >= ?";
  if (m.countUses > 0) sql += " AND ifnull(count,0) >= ?";
  if (!m.card_id.empty()) sql += " AND card_id = ? COLLATE NOCASE";

  auto st = conn.prepare(sql);
  int i = 1;
  st.bind(i++, m.addup);
  st.bind(i++, m.stored.toDouble());
  st.bind(i++, m.countUses);
  st.bind(i++, m.countUses);
  if (m.discount) st.bind(i++, *m.discount);
  st.bind(i++, rowid);
  if (m.stored > Money()) st.bind(i++, m.stored.toDouble());
  if (m.countUses > 0) st.bind(i++, m.countUses);
  if (!m.card_id.empty()) st.bind(i++, m.card_id);
  if (st.exec() != 1) MemberRefused(conn, rowid, m);
}

// The returns of this order with what was already taken back must not come
// to more than the receipt sold of each goods (another till may have taken
// some back since the lines were made).
void CheckReturns(db::Connection& conn, const std::string& orderNo) {
  auto st = conn.prepare(
      R"(SELECT r.return_of, r.goods_id, total(r.amount),
           (SELECT total(s.amount) FROM order_detail s
            WHERE s.order_id = r.return_of AND s.goods_id = r.goods_id AND s.amount > 0),
           (SELECT total(b.amount) FROM order_detail b
            WHERE b.return_of = r.return_of AND b.goods_id = r.goods_id AND b.order_id <> r.order_id)
         FROM order_detail r
         WHERE r.order_id = ? AND r.return_of IS NOT NULL
         GROUP BY r.return_of, r.goods_id)");
  st.bind(1, orderNo);
  while (st.step()) {
    const double now = st.getDouble(2);
    const double sold = st.getDouble(3);
    const double before = st.getDouble(4);
    // Quantities carry a few decimals at most: compare in ten-thousandths.
    if (std::llround((sold + before + now) * 10000) < 0) throw OrderError(kReturnAboveSold);
  }
}

// The points the return lines of this order take back, with what earlier
// returns took, must not come to more than the receipt gave this order's card
// (another till may have taken some back since the points were worked out).
// Receipts with lines saved before lines kept their points are left to the
// reckoning of ReadReceiptEarnings.
void CheckReturnPoints(db::Connection& conn, const std::string& orderNo, const std::string& card_id) {
  auto st = conn.prepare(
      R"(SELECT r.return_of, r.goods_id, -total(r.jifen),
           (SELECT total(s.jifen) FROM order_detail s
            WHERE s.order_id = r.return_of AND s.goods_id = r.goods_id AND s.amount > 0
              AND s.return_of IS NULL
              AND EXISTS (SELECT 1 FROM orderlist o
                          WHERE o.order_id = s.order_id AND o.card_id = ? COLLATE NOCASE)),
           (SELECT count(*) - count(s.jifen) FROM order_detail s
            WHERE s.order_id = r.return_of AND s.goods_id = r.goods_id AND s.amount > 0
              AND s.return_of IS NULL),
           (SELECT -total(b.jifen) FROM order_detail b
            WHERE b.return_of = r.return_of AND b.goods_id = r.goods_id AND b.order_id <> r.order_id)
         FROM order_detail r
         WHERE r.order_id = ? AND r.return_of IS NOT NULL
         GROUP BY r.return_of, r.goods_id)");
  st.bind(1, card_id);
  st.bind(2, orderNo);
  while (st.step()) {
    const double now = st.getDouble(2);
    if (now <= 0 || st.getInt(4) > 0) continue;
    const double earned = st.getDouble(3);
    const double before = st.getDouble(5);
    // Points carry four decimals on the card: compare in ten-thousandths.
    if (std::llround((before + now - earned) * 10000) > 0) throw OrderError(kPointsBackAboveEarned);
  }
}

// What the card pays, as the order books it: the guard of StoredPartRefusal
// once more, on the values written; then a part going back onto the card
// against its receipts as they are now (another till may have put part of
// them back since the part was proposed).
void CheckStoredPart(db::Connection& conn, const BuiltOrder& o) {
  if (!o.member) return;
  const OrderHeader& h = o.header;
  const Money other = h.yinlian + h.weixin + h.zhifb + h.wxtransfer + h.alitransfer;
  if (const auto why = StoredPartRefusal(o.member->stored, h.total_money, other)) throw OrderError(*why);
  if (o.member->stored.isNegative() &&
      -o.member->stored > StoredBackRoom(conn, o.storedBackOf, o.member->card_id))
    throw OrderError(kStoredBackAboveOrder);
}

}  // namespace

std::string ModeColumn(const std::string& mode) {
  if (mode == kModeBankCard) return "yinlian";
  if (mode == kModeWeChatPay) return "weixin";
  if (mode == kModeAlipay) return "zhifb";
  if (mode == kModeWeChatTransfer) return "wxtransfer";
  if (mode == kModeAlipayTransfer) return "alitransfer";
  return {};
}

Money SignedLineCommission(const SaleLine& line) {
  const Money t = line.ticheng.isNegative() ? -line.ticheng : line.ticheng;
  return line.quantity < 0 ? -t : t;
}

std::vector<std::string> ReturnedReceipts(const std::vector<SaleLine>& lines) {
  std::vector<std::string> out;
  for (const SaleLine& l : lines) {
    if (!l.isReturnOfOrder() || l.returnOf.empty()) continue;
    bool seen = false;
    for (const std::string& r : out) seen = seen || r == l.returnOf;
    if (!seen) out.push_back(l.returnOf);
  }
  return out;
}

namespace {

// An order's stored-value part: what no other column holds.
constexpr const char* kStoredPartSql =
    R"((ifnull(o.total_money,0) - ifnull(o.cash,0) - ifnull(o.yinlian,0) - ifnull(o.weixin,0)
        - ifnull(o.zhifb,0) - ifnull(o.wxtransfer,0) - ifnull(o.alitransfer,0)))";

std::string Placeholders(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += i == 0 ? "?" : ", ?";
  return out;
}

}  // namespace

Money StoredBackRoom(db::Connection& conn, const std::vector<std::string>& receipts,
                     const std::string& card_id) {
  if (receipts.empty() || card_id.empty()) return Money();
  const std::string in = Placeholders(receipts.size());
  // What the card paid of these receipts.
  auto paid =
      conn.prepare(std::string("SELECT total(max(0, ") + kStoredPartSql +
                   ")) FROM orderlist o WHERE o.order_id IN (" + in + ") AND o.card_id = ? COLLATE NOCASE");
  int i = 1;
  for (const std::string& r : receipts) paid.bind(i++, r);
  paid.bind(i, card_id);
  const Money room = paid.step() ? Money::FromDouble(paid.getDouble(0)).roundedToFen() : Money();
  // What saved returns of them put back onto a card, each return once.
  auto back = conn.prepare(std::string("SELECT total(max(0, -") + kStoredPartSql +
                           ")) FROM orderlist o WHERE o.order_id IN "
                           "(SELECT DISTINCT order_id FROM order_detail WHERE return_of IN (" +
                           in + "))");
  i = 1;
  for (const std::string& r : receipts) back.bind(i++, r);
  const Money given = back.step() ? Money::FromDouble(back.getDouble(0)).roundedToFen() : Money();
  return room > given ? room - given : Money();
}

Money StoredBackProposal(Money room, Money due) {
  if (!due.isNegative() || room <= Money()) return Money();
  const Money refund = -due;
  return -(room < refund ? room : refund);
}

std::optional<const char*> StoredPartRefusal(Money stored, Money due, Money other) {
  if (stored <= Money()) return std::nullopt;
  if (due.isNegative()) return kStoredOnRefund;
  if (stored > due) return kStoredAboveDue;
  if (other > Money() && stored + other > due) return kStoredAndOtherAboveDue;
  return std::nullopt;
}

Money StoredPartProposal(Money due, Money other, Money balance, Money backRoom) {
  if (due.isNegative()) return StoredBackProposal(backRoom, due);
  Money left = other > Money() ? due - other : due;
  if (left.isNegative()) left = Money();
  const Money b = balance > Money() ? balance : Money();
  return left < b ? left : b;
}

namespace {

// The receipts' own lines of goods sold to the card, each line's points.
void ReadEarned(db::Connection& conn, const std::vector<std::string>& receipts, const std::string& card_id,
                const TillSettings& s, ReceiptEarnings& out) {
  auto st = conn.prepare(
      R"(SELECT d.order_id, d.goods_id, d.amount, d.subtotal, d.jifen, g.addup_rate,
           (SELECT o.order_date FROM orderlist o WHERE o.order_id = d.order_id LIMIT 1)
         FROM order_detail d
         LEFT JOIN goods g ON g.goods_id = d.goods_id
         WHERE d.amount > 0 AND d.return_of IS NULL
           AND EXISTS (SELECT 1 FROM orderlist o
                       WHERE o.order_id = d.order_id AND o.card_id = ? COLLATE NOCASE)
           AND d.order_id IN ()" +
      Placeholders(receipts.size()) + ")");
  st.bind(1, card_id);
  int i = 2;
  for (const std::string& r : receipts) st.bind(i++, r);
  while (st.step()) {
    ReceiptGoodsEarned& g = out[{st.text(0), st.getInt(1)}];
    const Money subtotal = Money::FromDouble(st.getDouble(3));
    g.sold += st.getDouble(2);
    g.paid += subtotal;
    if (!st.isNull(4)) {
      g.earned += st.getDouble(4);
    } else if (!st.isNull(5) && st.getDouble(5) > 0) {
      const QDate day = QDate::fromString(QString::fromStdString(st.text(6).substr(0, 10)), "yyyy-MM-dd");
      g.earned += subtotal.toDouble() / st.getDouble(5) * (HolidayDoubles(s, day) ? 2 : 1);
    }
  }
}

// What saved returns of the receipts took back of each goods.
void ReadTakenBack(db::Connection& conn, const std::vector<std::string>& receipts, const std::string& card_id,
                   ReceiptEarnings& out) {
  auto st = conn.prepare(
      R"(SELECT d.return_of, d.goods_id, d.amount, d.subtotal, d.jifen,
           EXISTS (SELECT 1 FROM orderlist o
                   WHERE o.order_id = d.order_id AND o.card_id = ? COLLATE NOCASE)
         FROM order_detail d
         WHERE d.return_of IN ()" +
      Placeholders(receipts.size()) + ")");
  st.bind(1, card_id);
  int i = 2;
  for (const std::string& r : receipts) st.bind(i++, r);
  while (st.step()) {
    const auto it = out.find({st.text(0), st.getInt(1)});
    if (it == out.end()) continue;
    ReceiptGoodsEarned& g = it->second;
    const double q = -st.getDouble(2);
    const Money amount = -Money::FromDouble(st.getDouble(3));
    double back = 0;
    if (!st.isNull(4)) {
      back = -st.getDouble(4);
    } else if (st.getInt(5) != 0) {
      // Saved before returns kept their points: its share, as a return now takes it.
      back = PointsTakenBack(g, q, amount);
    }
    g.backQty += q;
    g.backAmount += amount;
    g.backPoints += back;
  }
}

}  // namespace

ReceiptEarnings ReadReceiptEarnings(db::Connection& conn, const std::vector<std::string>& receipts,
                                    const std::string& card_id, const TillSettings& settings) {
  ReceiptEarnings out;
  if (receipts.empty() || card_id.empty()) return out;
  db::ReadTransaction read(conn);
  ReadEarned(conn, receipts, card_id, settings, out);
  if (!out.empty()) ReadTakenBack(conn, receipts, card_id, out);
  read.end();
  return out;
}

double ComputeSettlePoints(db::Connection& conn, Sale& sale, const TillSettings& settings,
                           const QDate& today) {
  const ReceiptEarnings earned =
      sale.ismember ? ReadReceiptEarnings(conn, ReturnedReceipts(sale.lines), sale.card_id, settings)
                    : ReceiptEarnings{};
  return ComputeSalePoints(sale, settings, today, earned);
}

BuiltOrder BuildOrder(const OrderInput& in) {
  const std::string column = ModeColumn(in.mode);
  // Without a mode the amount would end up in no column and read back as
  // stored value: the settle asks for the mode first.
  if (!in.other.isZero() && column.empty()) throw OrderError(kNoModeChosen);
  if (!in.stored.isZero() && !in.member) throw OrderError(kStoredAboveBalance);
  if (const auto why = StoredPartRefusal(in.stored, in.due, in.other)) throw OrderError(*why);

  BuiltOrder o;
  if (in.stored.isNegative()) {
    // Only a return of a receipt goes back onto the card, and never more
    // than is refunded.
    o.storedBackOf = ReturnedReceipts(in.lines);
    if (o.storedBackOf.empty()) throw OrderError(kStoredNegative);
    if (-in.stored > -in.due) throw OrderError(kStoredBackAboveRefund);
  }

  OrderHeader& h = o.header;
  h.card_id = in.member ? in.member->card_id : std::string();
  h.total_cost = CostOf(in.lines);
  h.total_money = in.due;
  h.seller = in.user;
  h.sales_id = in.salesId;
  h.order_date = in.time.toString("yyyy-MM-dd hh:mm:ss").toStdString();
  if (column == "yinlian") h.yinlian = in.other;
  if (column == "weixin") h.weixin = in.other;
  if (column == "zhifb") h.zhifb = in.other;
  if (column == "wxtransfer") h.wxtransfer = in.other;
  if (column == "alitransfer") h.alitransfer = in.other;
  h.cash = in.due - in.other - in.stored;

  o.soldtime = in.time.toString("yyyy-MM-dd").toStdString();
  for (const auto& l : in.lines) {
    OrderDetailRow d;
    d.barcode = l.barcode;
    d.amount = l.quantity;
    d.subtotal = l.subtotal;
    d.goods_id = l.goods_id;
    d.ticheng = SignedLineCommission(l);
    if (l.isReturnOfOrder()) d.return_of = l.returnOf;
    // Without a card on the sale the line gave none.
    if (in.member) d.jifen = l.points;
    h.ticheng += d.ticheng;
    o.quantityTotal += d.amount;
    if (in.member && l.giftUnits > 0) o.gifts.push_back({d.goods_id, l.giftUnits});
    o.details.push_back(std::move(d));
  }

  if (in.member) {
    MemberUpdate m;
    m.card_id = in.member->card_id;
    m.rowid = in.member->rowid;
    m.addup = in.member->points;
    m.discount = WholeRate(in.member->rateText);
    m.stored = in.stored;
    m.countUses = in.member->countUses;
    o.member = m;
  }
  if (in.salesId > 0) o.sales = SalesUpdate{in.salesId, in.due, h.ticheng};
  return o;
}

namespace {

SavedOrder SaveOrderOnce(db::Connection& conn, const BuiltOrder& o, const QDateTime& localTime) {
  db::Transaction t(conn);
  CheckStoredPart(conn, o);
  SavedOrder saved;
  saved.orderNo = db::TakeOrderNo(conn, localTime);
  saved.quantityTotal = o.quantityTotal;
  saved.orderDate = o.header.order_date;

  const OrderHeader& h = o.header;
  conn.exec(
      R"(INSERT INTO orderlist (order_id, card_id, total_cost, total_money, seller, sales_id, order_date,
           yinlian, weixin, zhifb, wxtransfer, alitransfer, cash, send, ticheng)
         VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?))",
      saved.orderNo, h.card_id, h.total_cost.toDouble(), h.total_money.toDouble(), h.seller, h.sales_id,
      h.order_date, h.yinlian.toDouble(), h.weixin.toDouble(), h.zhifb.toDouble(), h.wxtransfer.toDouble(),
      h.alitransfer.toDouble(), h.cash.toDouble(), h.ticheng.toDouble());
  saved.rowid = conn.lastInsertRowid();

  auto detail = conn.prepare(
      "INSERT INTO order_detail (order_id, barcode, amount, subtotal, goods_id, ticheng, return_of, jifen) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
  bool returns = false;
  for (const auto& d : o.details) {
    detail.bindAll(saved.orderNo, d.barcode, d.amount, d.subtotal.toDouble(), d.goods_id,
                   d.ticheng.toDouble());
    if (d.return_of.empty())
      detail.bindNull(7);
    else
      detail.bind(7, d.return_of);
    detail.bind(8, d.jifen);
    returns = returns || !d.return_of.empty();
    detail.exec();
    detail.reset();
  }
  if (returns) CheckReturns(conn, saved.orderNo);
  if (returns && o.member) CheckReturnPoints(conn, saved.orderNo, o.member->card_id);
  if (o.member && !o.gifts.empty()) {
    auto gift = conn.prepare(
        "INSERT INTO member_detail (card_id, goods_id, soldtime, seller, sold) VALUES (?, ?, ?, ?, ?)");
    for (const auto& g : o.gifts) {
      gift.bindAll(o.member->card_id, g.goods_id, o.soldtime, h.seller, g.sold);
      gift.exec();
      gift.reset();
    }
  }
  if (o.member) UpdateMember(conn, *o.member);
  if (o.sales) {
    const int n = conn.exec(
        "UPDATE sales SET amount = round(ifnull(amount,0) + ?, 4), ticheng = round(ifnull(ticheng,0) + ?, 4) "
        "WHERE sales_id = ?",
        o.sales->amount.toDouble(), o.sales->ticheng.toDouble(), o.sales->sales_id);
    if (n != 1) throw OrderError(kSalesPersonGone);
  }
  t.commit();
  return saved;
}

}  // namespace

SavedOrder SaveOrder(db::Connection& conn, const BuiltOrder& o, const QDateTime& localTime,
                     const db::BusyRetry& retry) {
  // The guarded update only lowers: a negative part would raise the balance
  // (or the uses) unchecked, unless it is a return's, checked against its receipts.
  if (o.member && o.member->stored.isNegative() && o.storedBackOf.empty()) throw OrderError(kStoredNegative);
  if (o.member && o.member->countUses < 0) throw OrderError(kUsesNegative);
  return db::RetryWhenBusy(
      conn, [&] { return SaveOrderOnce(conn, o, localTime); }, retry);
}

std::string OrderSaveErrorText(const db::DbError& e) { return "订单未保存：" + db::DbErrorMessage(e); }

}  // namespace shop::till
