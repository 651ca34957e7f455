#include "cashier/returns/refund.h"

#include <array>
#include <cmath>
#include <map>

#include "cashier/sale/entry_rules.h"
#include "common/core/db/connection.h"
#include "common/core/text/commission_rule.h"
#include "common/core/text/numbers.h"

namespace shop::till {
namespace {

std::string Text2(Money m) { return m.text2(); }

// Quantities carry a few decimals at most: compare them in ten-thousandths.
int64_t Units(double q) { return std::llround(q * 10000); }

// A share of a receipt line's money for `q` of `sold` units; the share that
// takes the last units gets what is left.
Money Share(Money whole, Money alreadyBack, double q, double sold, double returnedQty) {
  if (Units(returnedQty + q) >= Units(sold)) return whole - alreadyBack;
  if (sold == 0) return Money();
  return Money::FromDouble(whole.toDouble() * q / sold).roundedToFen();
}

void FillReceiptAmounts(RefundRow& r, double q) {
  const Money amount = Share(r.paid, r.returnedAmount, q, r.sold, r.returnedQty);
  const Money commission = Share(r.commission, r.returnedCommission, q, r.sold, r.returnedQty);
  const Money costPrice = ParseMoneyValue(r.row.costprice);
  r.row.quantity = NumberText(q);
  r.row.amount = Text2(amount);
  r.row.costTotal = Text2(costPrice.times(q));
  r.row.ticheng = Text2(commission);
}

bool IsBuiltIn(int64_t goodsId, const std::string& barcode) {
  return goodsId == -2 || goodsId == -3 || barcode == "bk" || barcode == "cz";
}

}  // namespace

double RefundRow::quantity() const { return ParseDecimal(row.quantity).value_or(0); }
Money RefundRow::amount() const { return ParseMoneyValue(row.amount); }

namespace {

// The receipt's lines, one row per goods in the order of its first line: the
// sale engine keeps one line per goods, and what can come back is counted per
// goods. Lines whose goods row is gone, card fees, recharges and quantities
// of 0 or below are left out; hadLines says whether the receipt had any line.
std::vector<RefundRow> ReadReceiptGoods(db::Connection& conn, const std::string& orderNo, bool& hadLines) {
  auto st = conn.prepare(
      R"(SELECT d.goods_id, g.barcode, g.name, g.price, g.price2, g.costprice, g.ifdis, g.addup_rate,
           g.guige, g.unit, total(d.amount), total(d.subtotal), total(ifnull(d.ticheng,0)),
           count(g.goods_id), min(d.detail_id)
         FROM order_detail d
         LEFT JOIN goods g ON g.goods_id = d.goods_id
         WHERE d.order_id = ?
         GROUP BY d.goods_id
         ORDER BY min(d.detail_id))");
  st.bind(1, orderNo);
  std::vector<RefundRow> rows;
  while (st.step()) {
    hadLines = true;
    if (st.getInt(13) == 0) continue;  // the goods row is gone
    const int64_t goodsId = st.getInt(0);
    const std::string barcode = st.text(1);
    const double sold = st.getDouble(10);
    if (IsBuiltIn(goodsId, barcode) || Units(sold) <= 0) continue;
    RefundRow r;
    r.returnOf = orderNo;
    r.row.barcode = barcode;
    r.row.name = st.text(2);
    r.row.unitPrice = Money::FromDouble(st.getDouble(3)).roundedToFen();
    r.row.price2.clear();  // a receipt's return carries no member price
    r.row.costprice = st.text(5);
    r.row.ifdis = st.isNull(6) ? "0" : st.text(6);
    r.row.addup_rate = st.text(7);
    r.row.earnsPoints = !st.isNull(7) && st.getDouble(7) > 0 ? "-1" : "0";
    r.row.goods_id = std::to_string(goodsId);
    r.row.specialFlag = "0";
    r.row.fromReceipt = true;
    r.spec = st.text(8);
    r.unit = st.text(9);
    r.sold = sold;
    r.paid = Money::FromDouble(st.getDouble(11));
    r.commission = Money::FromDouble(std::fabs(st.getDouble(12)));
    rows.push_back(std::move(r));
  }
  return rows;
}

// What already came back of one goods of a receipt, all positive.
struct ReceiptGoodsBack {
  double quantity = 0;
  double amount = 0;
  double commission = 0;
};

// Per goods id, what saved returns took back of the receipt and what the
// sale's own return lines of it take back.
std::map<int64_t, ReceiptGoodsBack> ReturnedOfReceipt(db::Connection& conn, const std::string& orderNo,
                                                      const Sale& sale) {
  auto back = conn.prepare(
      "SELECT goods_id, total(amount), total(subtotal), total(ifnull(ticheng,0)) FROM order_detail "
      "WHERE return_of = ? GROUP BY goods_id");
  back.bind(1, orderNo);
  std::map<int64_t, ReceiptGoodsBack> returned;
  while (back.step()) returned[back.getInt(0)] = {-back.getDouble(1), -back.getDouble(2), -back.getDouble(3)};
  for (const SaleLine& l : sale.lines) {
    if (!l.isReturnOfOrder() || l.returnOf != orderNo) continue;
    ReceiptGoodsBack& r = returned[l.goods_id];
    r.quantity += -l.quantity;
    r.amount += -l.subtotal.toDouble();
    r.commission += std::fabs(l.ticheng.toDouble());
  }
  return returned;
}

// The rows less what came back of them, each at what can still come back;
// a row with nothing left goes.
std::vector<RefundRow> ReturnableRows(std::vector<RefundRow> rows,
                                      const std::map<int64_t, ReceiptGoodsBack>& returned) {
  std::vector<RefundRow> out;
  for (RefundRow& r : rows) {
    const auto it = returned.find(ParseWholeNumber(r.row.goods_id).value_or(0));
    if (it != returned.end()) {
      r.returnedQty = it->second.quantity;
      r.returnedAmount = Money::FromDouble(it->second.amount);
      r.returnedCommission = Money::FromDouble(it->second.commission);
    }
    if (Units(r.returnable()) <= 0) continue;
    FillReceiptAmounts(r, r.returnable());
    out.push_back(std::move(r));
  }
  return out;
}

// The order's card, salesperson and stored-value part.
void ReadReceiptHead(db::Connection& conn, const std::string& orderNo, ReceiptLookup& out) {
  auto head = conn.prepare(
      R"(SELECT o.card_id, s.Sales_No, o.sales_id,
           ifnull(o.total_money,0) - ifnull(o.cash,0) - ifnull(o.yinlian,0) - ifnull(o.weixin,0)
             - ifnull(o.zhifb,0) - ifnull(o.wxtransfer,0) - ifnull(o.alitransfer,0)
         FROM orderlist o
         LEFT JOIN sales s ON s.sales_id = o.sales_id
         WHERE o.order_id = ?
         LIMIT 1)");
  head.bind(1, orderNo);
  if (!head.step()) return;
  out.card_id = head.text(0);
  out.sales_no = head.text(1);
  out.sales_id = head.isNull(2) ? 0 : head.getInt(2);
  out.kafu = Money::FromDouble(head.getDouble(3)).roundedToFen();
}

}  // namespace

ReceiptLookup LookUpReceipt(db::Connection& conn, const std::string& orderNo, const Sale& sale) {
  ReceiptLookup out;
  std::vector<RefundRow> rows = ReadReceiptGoods(conn, orderNo, out.hadLines);
  out.rows = ReturnableRows(std::move(rows), ReturnedOfReceipt(conn, orderNo, sale));
  ReadReceiptHead(conn, orderNo, out);
  return out;
}

std::optional<QString> SetReceiptRowQuantity(RefundRow& row, const QString& text) {
  const std::optional<double> q = ParseDecimal(text.trimmed().toStdString());
  if (!q || Units(*q) <= 0) return kQuantityInvalid;
  if (*q > kMaxLineQuantity) return QString::fromUtf8(kQuantityTooLarge);
  if (!row.returnOf.empty()) {
    if (Units(*q) > Units(row.returnable())) return kAboveSold;
    FillReceiptAmounts(row, *q);
    return std::nullopt;
  }
  // Picked by code: the amount follows the unit price, never the old amount.
  row.row.quantity = NumberText(*q);
  row.row.amount = Text2(CodeAmount(text, row.row.unitPrice));
  row.row.costTotal = Text2(ParseMoneyValue(row.row.costprice).times(*q));
  return std::nullopt;
}

std::vector<CodeGoods> GoodsForCode(db::Connection& conn, const std::string& barcode) {
  auto st = conn.prepare(
      "SELECT goods_id, barcode, name, price, guige, unit, hide FROM goods WHERE barcode = ? "
      "ORDER BY goods_id");
  st.bind(1, barcode);
  std::vector<CodeGoods> out;
  while (st.step()) {
    CodeGoods g;
    g.goods_id = st.getInt(0);
    g.barcode = st.text(1);
    g.name = st.text(2);
    g.price = Money::FromDouble(st.getDouble(3)).roundedToFen();
    g.spec = st.text(4);
    g.unit = st.text(5);
    g.hidden = !st.isNull(6) && st.getInt(6) != 0;
    out.push_back(std::move(g));
  }
  return out;
}

Money CodeAmount(const QString& quantityText, Money unitPrice) {
  const double q = ParseDecimal(quantityText.trimmed().toStdString()).value_or(1);
  return unitPrice.times(q).roundedToFen();
}

std::optional<RefundRow> CodeRow(db::Connection& conn, int64_t goodsId, const QString& quantityText) {
  auto st = conn.prepare(
      R"(SELECT barcode, name, price, price2, costprice, ifdis, addup_rate, guige, unit, ticheng,
           (SELECT count(*) FROM tejia t WHERE t.goods_id = g.goods_id)
         FROM goods g
         WHERE goods_id = ?)");
  st.bind(1, goodsId);
  if (!st.step()) return std::nullopt;
  RefundRow r;
  const double q = ParseDecimal(quantityText.trimmed().toStdString()).value_or(1);
  r.row.barcode = st.text(0);
  r.row.name = st.text(1);
  r.row.unitPrice = Money::FromDouble(st.getDouble(2)).roundedToFen();
  const Money price2 = Money::FromDouble(st.getDouble(3));
  r.row.price2 = price2 > Money() ? price2.text2() : std::string();
  r.row.costprice = st.text(4);
  r.row.ifdis = st.isNull(5) ? "0" : st.text(5);
  r.row.addup_rate = st.text(6);
  r.row.earnsPoints = !st.isNull(6) && st.getDouble(6) > 0 ? "-1" : "0";
  r.row.goods_id = std::to_string(goodsId);
  r.row.specialFlag = st.getInt(10) > 0 ? "-1" : "0";
  r.row.fromReceipt = false;
  r.spec = st.text(7);
  r.unit = st.text(8);
  const Money amount = CodeAmount(quantityText, r.row.unitPrice);
  r.row.quantity = NumberText(q);
  r.row.amount = Text2(amount);
  r.row.costTotal = Text2(ParseMoneyValue(r.row.costprice).times(q));
  r.row.ticheng = Text2(LineCommission(ParseCommissionRule(st.text(9)), amount, q));
  r.ticked = true;
  return r;
}

SaleLine ReturnLineOf(const RefundRow& r) {
  SaleLine l = MakeReturnLine(r.row);
  // Carried positive, the commission would pay the salesperson again.
  const Money t = l.ticheng;
  l.ticheng = t.isNegative() ? t : -t;
  l.returnOf = r.returnOf;
  return l;
}

}  // namespace shop::till
