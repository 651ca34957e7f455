/*
 * Handles stock-in and stock movements. Each dialog's box texts are parsed and bounded first, and
 * a failure is returned as a message together with the name of the field to focus. SaveStockIn
 * then works inside one transaction: it rejects service codes, reads the stored cost and amount,
 * and either updates the existing goods row (averaging the cost when asked) or inserts a new one.
 * SaveMovement subtracts a quantity from a visible counted goods and logs it in goodschange, also
 * in one transaction. DeleteMovement removes only such a log row.
 */
#include "common/services/stock/stock.h"

#include <cmath>

#include "common/core/db/connection.h"
#include "common/core/text/numbers.h"

namespace shop::bo {

namespace {

std::string Std(const QString& s) { return s.toStdString(); }
const QString kStockDateFormat = QStringLiteral("yyyy-MM-dd");

// Carries only a message and a field; ok is set only on the success path.
StockInResult Refuse(QString message, QString field = {}) {
  StockInResult r;
  r.message = std::move(message);
  r.field = std::move(field);
  return r;
}

MovementResult RefuseMovement(QString message, QString field = {}) {
  MovementResult r;
  r.message = std::move(message);
  r.field = std::move(field);
  return r;
}

}  // namespace

// Compares the magnitude, so negative quantities are bounded as well.
bool WithinEntryBound(double quantity) { return std::fabs(quantity) <= kMaxEntryQuantity; }

QString EntryBoundRefusal(const QString& label) {
  // Cast to qlonglong so the message shows the bound as a whole number.
  return label + QStringLiteral("每次不能超过%1，请返回修改").arg(static_cast<qlonglong>(kMaxEntryQuantity));
}

// Weighted mean in Money units. For example, old cost 10.00 on 5 units plus 12.00 on 15 gives
// (50+180)/20 = 11.50. Negative old stock counts as 0, and a total that is not positive falls back
// to the typed cost.
Money AverageCost(Money oldCost, double oldAmount, Money cost, double quantity, bool average) {
  if (!average) return cost;
  const long double old = oldAmount < 0 ? 0.0L : static_cast<long double>(oldAmount);
  const long double total = old + quantity;
  if (!(total > 0)) return cost;
  const long double units =
      (static_cast<long double>(oldCost.units()) * old + static_cast<long double>(cost.units()) * quantity) /
      total;
  // nearbyint rounds halves to even in the default rounding mode.
  const long double rounded = std::nearbyint(units);
  // Refuses anything that would not fit an int64 after rounding, throwing MoneyOverflow instead of
  // casting.
  if (!std::isfinite(static_cast<double>(rounded)) || std::fabs(static_cast<double>(rounded)) > 9.0e18)
    throw MoneyOverflow();
  return Money::FromUnits(static_cast<int64_t>(rounded));
}

StockInLookup LookUpStockInCode(db::Connection& conn, const QString& barcode) {
  StockInLookup out;
  const QString code = barcode.trimmed();
  // A blank code returns the default lookup with no row.
  if (code.isEmpty()) return out;
  out.row = FindByBarcode(conn, code);
  if (!out.row) return out;
  // A code counts as a service when its row is of service type or the code itself is reserved.
  out.kind = out.row->gType == kServiceType || IsReservedCode(code) ? StockInLookup::Kind::Service
                                                                    : StockInLookup::Kind::Goods;
  return out;
}

// Checks run in a fixed order, so the first bad box is the field named in the refusal.
StockInResult SaveStockIn(db::Connection& conn, const StockInInput& in, bool fullAdmin, const QDate& today) {
  const QString barcode = in.barcode.trimmed();
  if (barcode.isEmpty()) return Refuse({}, QStringLiteral("barcodeinputEdit"));
  // The stock-in stores the rate as a whole number.
  const std::optional<double> rate = ReadPointsRateBox(in.rateText, true);
  if (!rate) return Refuse(PointsRateRefusal(QStringLiteral("积分比例"), true), QStringLiteral("rateEdit"));
  const std::optional<Money> typedCost = ReadAmountBox(in.costText);
  if (!typedCost)
    return Refuse(QStringLiteral("商品进价输入不正确，请返回修改"), QStringLiteral("costpriceEdit"));
  const std::optional<Money> price = ReadAmountBox(in.priceText);
  if (!price) return Refuse(QStringLiteral("零售价输入不正确，请返回修改"), QStringLiteral("priceEdit"));
  const std::optional<Money> price2 = ReadAmountBox(in.price2Text);
  if (!price2) return Refuse(QStringLiteral("会员价输入不正确，请返回修改"), QStringLiteral("price2Edit"));
  const std::optional<double> quantity = ReadNumberBox(in.quantityText);
  if (!quantity)
    return Refuse(QStringLiteral("入库数量输入不正确，请返回修改"), QStringLiteral("amountEdit"));
  if (!WithinEntryBound(*quantity))
    return Refuse(EntryBoundRefusal(QStringLiteral("入库数量")), QStringLiteral("amountEdit"));
  if (!CommissionNumberOk(in.commission.number))
    return Refuse(QStringLiteral("提成数值格式不对!"), QStringLiteral("tichengEdt"));
  const QString ticheng = CommissionText(in.commission);
  // An empty commission text is stored as NULL.
  const db::Value tichengValue = ticheng.isEmpty() ? db::Value(db::Null{}) : db::Value(Std(ticheng));

  db::Transaction t(conn);
  // Checked again inside the transaction, since the code may have become a service code after the
  // dialog's own look-up.
  if (LookUpStockInCode(conn, barcode).kind == StockInLookup::Kind::Service)
    return Refuse(QStringLiteral("此编号与服务编号重复，请返回修改"), QStringLiteral("barcodeinputEdit"));
  Money cost = *typedCost;
  StockInResult out;
  out.ok = true;
  const std::string date = Std(today.toString(kStockDateFormat));
  if (in.existingId) {
    // The stored values of this moment, not those the dialog read at the look-up.
    db::Statement st = conn.prepare("SELECT costprice, amount FROM goods WHERE goods_id = ? AND g_type = 1");
    st.bind(1, *in.existingId);
    if (!st.step())
      return Refuse(QStringLiteral("该商品已不存在，请刷新后再试"), QStringLiteral("barcodeinputEdit"));
    const Money oldCost = st.isNull(0) ? Money() : Money::FromDouble(st.getDouble(0));
    // A NULL amount counts as 0, matching the ifnull in the UPDATE.
    const double oldAmount = st.isNull(1) ? 0.0 : st.getDouble(1);
    // Without full admin rights, a zero cost keeps the stored cost, and averaging applies only
    // when both the option and full admin are set.
    if (!fullAdmin && cost.isZero()) cost = oldCost;
    cost = AverageCost(oldCost, oldAmount, cost, *quantity, in.average && fullAdmin);
    // Stock is added in SQL to the stored amount. hide = 0 and g_type = 1 make the row visible and
    // counted again, and ifdis is stored as -1 when set.
    conn.exec(
        R"(UPDATE goods SET barcode = ?, name = ?, costprice = ?, price = ?, price2 = ?,
             amount = ifnull(amount, 0) + ?, class_name = ?, addup_rate = ?, goods_no = ?, in_date = ?,
             remark = ?, guige = ?, ifdis = ?, hide = 0, g_type = 1, ticheng = ?
           WHERE goods_id = ?)",
        Std(barcode), Std(in.name), cost.toDouble(), price->toDouble(), price2->toDouble(), *quantity,
        Std(in.className), *rate, Std(in.goodsNo), date, Std(in.remark), Std(in.guige), in.ifdis ? -1 : 0,
        tichengValue, *in.existingId);
    out.goodsId = *in.existingId;
    out.storedAmount = oldAmount + *quantity;
  } else {
    conn.exec(
        R"(INSERT INTO goods (barcode, name, costprice, price, price2, amount, class_name, addup_rate,
             goods_no, in_date, remark, guige, ifdis, hide, g_type, ticheng)
           VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 1, ?))",
        Std(barcode), Std(in.name), cost.toDouble(), price->toDouble(), price2->toDouble(), *quantity,
        Std(in.className), *rate, Std(in.goodsNo), date, Std(in.remark), Std(in.guige), in.ifdis ? -1 : 0,
        tichengValue);
    out.goodsId = conn.lastInsertRowid();
    out.storedAmount = *quantity;
  }
  t.commit();
  // Reports the cost actually stored, after any averaging or keeping of the old cost.
  out.storedCost = cost;
  out.message = QStringLiteral("条码为：") + barcode + QStringLiteral("名称为\"") + in.name +
                QStringLiteral("\"的商品已入库。");
  return out;
}

// ---- movements ----

ui::RowSource MovementList() {
  // Ordered by change_date, then change_id, so movements of one day keep the order they were saved
  // in.
  return ui::RowSource::Table("goodschange", {}, {}, "change_date ASC, change_id ASC");
}

// Several visible counted goods can share a barcode, so every match is returned in rowid order for
// the caller to pick from.
std::vector<GoodsPick> FindMovementGoods(db::Connection& conn, const QString& barcode) {
  std::vector<GoodsPick> out;
  db::Statement st = conn.prepare(
      "SELECT goods_id, barcode, name, guige, price FROM goods WHERE hide = 0 AND g_type = 1 AND barcode = ? "
      "ORDER BY rowid");
  st.bind(1, Std(barcode.trimmed()));
  while (st.step())
    out.push_back({st.getInt(0), QString::fromStdString(st.text(1)), QString::fromStdString(st.text(2)),
                   QString::fromStdString(st.text(3)), st.getDouble(4)});
  return out;
}

MovementResult SaveMovement(db::Connection& conn, const MovementInput& in) {
  if (!in.goods) return RefuseMovement(QStringLiteral("请先输入条形码并选择商品"), QStringLiteral("DBEdit1"));
  // The quantity is subtracted from stock, so a positive value lowers it.
  const std::optional<double> quantity = ParseDecimal(Std(in.quantityText));
  if (!quantity)
    return RefuseMovement(QStringLiteral("异动数量输入不正确，请返回修改"), QStringLiteral("DBEdit3"));
  if (!WithinEntryBound(*quantity))
    return RefuseMovement(EntryBoundRefusal(QStringLiteral("异动数量")), QStringLiteral("DBEdit3"));
  if (!kMovementReasons.contains(in.reason))
    return RefuseMovement(QStringLiteral("请选择异动原因"), QStringLiteral("DBComboBox1"));
  if (!in.date.isValid()) return RefuseMovement(QStringLiteral("请选择异动日期"), QStringLiteral("dateEdit"));
  db::Transaction t(conn);
  // exec returns the changed row count; anything but 1 means the goods is gone or hidden, and the
  // refusal comes before anything is logged.
  if (conn.exec(
          "UPDATE goods SET amount = ifnull(amount, 0) - ? WHERE goods_id = ? AND hide = 0 AND g_type = 1",
          *quantity, in.goods->goodsId) != 1)
    return RefuseMovement(QStringLiteral("该商品已不存在，请刷新后再试"), QStringLiteral("DBEdit1"));
  conn.exec(
      "INSERT INTO goodschange (barcode, name, guige, goods_id, amount, reason, change_date, remark) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
      Std(in.barcode.trimmed()), Std(in.goods->name), Std(in.goods->guige), in.goods->goodsId, *quantity,
      Std(in.reason), Std(in.date.toString(kStockDateFormat)), Std(in.remark));
  MovementResult out;
  out.ok = true;
  // The new change id is read right after the insert, before commit.
  out.changeId = conn.lastInsertRowid();
  t.commit();
  return out;
}

// Only the goodschange row is removed; goods.amount is left as it is. Returns true when exactly
// one row was deleted.
bool DeleteMovement(db::Connection& conn, int64_t rowid) {
  db::Transaction t(conn);
  const int n = conn.exec("DELETE FROM goodschange WHERE rowid = ?", rowid);
  t.commit();
  return n == 1;
}

}  // namespace shop::bo
