/*
 * Builds the print data for one salesperson over a period of whole days. It runs two queries over
 * the same period: the salesperson's orders, and the lines of exactly those orders. It sums the
 * lines' quantities along the way. It then adds variables that the template resolves by name,
 * either from the captured values or from the current "order_detail" row.
 */
#include "backoffice/statistics/sales_record.h"

#include <QVariant>
#include <optional>

#include "common/core/db/connection.h"
#include "common/core/db/period.h"
#include "common/core/text/money.h"

namespace shop::bo {

report::ReportData SalesRecordData(db::Connection& conn, int64_t salesId, const QDate& from,
                                   const QDate& to) {
  report::ReportData data;
  // One period is built and bound into both queries, so the orders and their lines always cover
  // the same days.
  const db::Period period = db::DaysPeriod(from, to);
  report::ReportDataset orders{
      QStringLiteral("orderlist"),
      {"order_id", "card_id", "total_money", "order_date", "seller", "sales_id", "sales_No", "sales_name"},
      {}};
  // LEFT JOIN keeps an order even when its salesperson row is missing; sales_No and sales_name
  // then come back empty. Ties on order_date are ordered by rowid.
  auto st = conn.prepare(
      "SELECT o.order_id, o.card_id, o.total_money, o.order_date, o.seller, o.sales_id, s.sales_No, "
      "s.sales_name "
      "FROM orderlist o LEFT JOIN sales s ON s.sales_id = o.sales_id WHERE o.sales_id = ? AND " +
      db::PeriodCondition("o.order_date") + " ORDER BY o.order_date, o.rowid");
  // Parameter 1 is the salesperson; the period's parameters start at 2.
  db::BindPeriod(st.bind(1, salesId), 2, period);
  while (st.step()) {
    QVariantList row;
    // Column 2, total_money, is kept as Money, with NULL read as 0. Every other column is read as
    // text.
    for (int c = 0; c < 8; ++c) {
      if (c == 2)
        row << QVariant::fromValue(Money::FromDouble(st.isNull(c) ? 0.0 : st.getDouble(c)));
      else
        row << QString::fromStdString(st.text(c));
    }
    orders.addRow(std::move(row));
  }
  // The lines of those orders only, by the order index.
  report::ReportDataset lines{
      QStringLiteral("order_detail"),
      {"detail_id", "order_id", "barcode", "amount", "subtotal", "goods_id", "goodsName"},
      {}};
  double sumAmount = 0;
  // Joining through orderlist limits the lines to the orders chosen above.
  auto dl = conn.prepare(
      "SELECT d.detail_id, d.order_id, d.barcode, d.amount, d.subtotal, d.goods_id, g.name "
      "FROM orderlist o JOIN order_detail d ON d.order_id = o.order_id LEFT JOIN goods g ON g.goods_id = "
      "d.goods_id "
      "WHERE o.sales_id = ? AND " +
      db::PeriodCondition("o.order_date") + " ORDER BY d.detail_id");
  db::BindPeriod(dl.bind(1, salesId), 2, period);
  while (dl.step()) {
    // A NULL quantity counts as 0, both in the row and in sumAmount.
    const double amount = dl.isNull(3) ? 0.0 : dl.getDouble(3);
    sumAmount += amount;
    lines.addRow({QString::fromStdString(dl.text(0)), QString::fromStdString(dl.text(1)),
                  QString::fromStdString(dl.text(2)), amount,
                  QVariant::fromValue(Money::FromDouble(dl.isNull(4) ? 0.0 : dl.getDouble(4))),
                  QString::fromStdString(dl.text(5)), QString::fromStdString(dl.text(6))});
  }
  QString name =
      QString::fromStdString(conn.scalarText("SELECT sales_name FROM sales WHERE sales_id = ?", salesId));
  // Only the from date's month is shown, so a period that spans two months is labelled with its
  // first month.
  const QString yue = name + QStringLiteral("，") + from.toString(QStringLiteral("yyyy年MM月"));
  data.add(std::move(orders));
  data.add(std::move(lines));
  data.variables = [sumAmount, yue](const QString& var,
                                    const report::ReportCursor& at) -> std::optional<QVariant> {
    // Names are lowercased before comparing, so matching ignores case ("goodsName" and "GOODSNAME"
    // both match). Unknown names yield std::nullopt.
    const QString v = var.toLower();
    if (v == QLatin1String("sum_amount")) return sumAmount;
    if (v == QLatin1String("yue")) return yue;
    if (v == QLatin1String("goodsname"))
      return at.value(QStringLiteral("order_detail"), QStringLiteral("goodsName"));
    return std::nullopt;
  };
  return data;
}

}  // namespace shop::bo
