/*
 * Turns statistics results into report data: named datasets of rows, plus a variables callback
 * that resolves template names case-insensitively. Variables come either from values captured when
 * the data is built or from the current row of a dataset. The day and month bindings share
 * OrdersDataset. The pages add SettingDataset to the result before showing the report.
 */
#include "backoffice/statistics/statistics_reports.h"

#include "common/core/db/connection.h"

namespace shop::bo {

namespace {

using report::ReportCursor;
using report::ReportData;
using report::ReportDataset;

// Keeps Money as its own type inside the report's QVariant.
QVariant M(Money m) { return QVariant::fromValue(m); }

// The field that links an order to its lines. Two orders may share a number,
// so the templates link on this, which tells the two apart: each line is
// printed once, under the order it belongs to.
QString LineKey(int64_t orderRowid) { return QString::number(orderRowid); }

// Compares names without regard to case, so "Sales_name" also matches "sales_name".
bool Is(const QString& name, const char* wanted) {
  return name.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0;
}

ReportDataset OrdersDataset(const std::vector<stats::ReportOrderRow>& rows) {
  // The template finds this dataset under the name "Dataset1"; the field list and the row values
  // must stay in the same order.
  ReportDataset ds{QStringLiteral("Dataset1"),
                   {"order_id", "card_id", "total_money", "total_cost", "cash", "yinlian", "weixin", "zhifb",
                    "seller", "sales_id", "sales_name", "order_date", "maolirun", "odate", "line_key"},
                   {}};
  for (const stats::ReportOrderRow& o : rows)
    ds.addRow({o.orderId, o.cardId, M(o.totalMoney), M(o.totalCost), M(o.cash), M(o.yinlian), M(o.weixin),
               M(o.zhifb), o.seller, QVariant::fromValue<qlonglong>(o.salesId), o.salesName, o.orderDate,
               M(o.totalMoney - o.totalCost), o.orderDate.left(10), LineKey(o.rowid)});
  return ds;
}

}  // namespace

report::ReportDataset SettingDataset(db::Connection& conn) {
  // The fields come from the setting table's own column names, so the dataset follows that table's
  // columns.
  ReportDataset ds{QStringLiteral("setting"), {}, {}};
  db::Statement st = conn.prepare("SELECT * FROM setting LIMIT 1");
  for (int i = 0; i < st.columnCount(); ++i) ds.fields << QString::fromStdString(st.columnName(i));
  // Only the first row is used; an empty table gives the fields with no rows.
  if (st.step()) {
    QVariantList row;
    for (int i = 0; i < st.columnCount(); ++i) row << QString::fromStdString(st.text(i));
    ds.addRow(row);
  }
  return ds;
}

ReportData DayReportBinding(const stats::DayReport& r, const QDate& day) {
  ReportData data;
  data.add(OrdersDataset(r.orders));
  ReportDataset lines{QStringLiteral("order_detail"),
                      {"detail_id", "order_id", "barcode", "goods_id", "amount", "subtotal", "price",
                       "zhekou", "goods_name", "guige", "line_key"},
                      {}};
  // Each line carries its order's rowid as line_key, matching OrdersDataset.
  for (const stats::ReportLineRow& l : r.lines)
    lines.addRow({QVariant::fromValue<qlonglong>(l.detailId), l.orderId, l.barcode,
                  QVariant::fromValue<qlonglong>(l.goodsId), l.amount, M(l.subtotal), M(l.price), l.zhekou,
                  l.goodsName, l.guige, LineKey(l.orderRowid)});
  data.add(std::move(lines));
  const QString riqi = day.toString(QStringLiteral("yyyy-MM-dd"));
  // The day page leaves card fees and recharges out; where the report has
  // some, its total says so.
  const QString heji = r.withBookings ? QStringLiteral("合计（含办卡、充值）：") : QStringLiteral("合计：");
  // goodsName, guige and Sales_name read the current row of their dataset; riqi and heji are fixed
  // for the whole report.
  data.variables = [riqi, heji](const QString& name, const ReportCursor& at) -> std::optional<QVariant> {
    if (Is(name, "riqi")) return riqi;
    if (Is(name, "heji")) return heji;
    if (Is(name, "goodsName")) return at.value(QStringLiteral("order_detail"), QStringLiteral("goods_name"));
    if (Is(name, "guige")) return at.value(QStringLiteral("order_detail"), QStringLiteral("guige"));
    if (Is(name, "Sales_name")) return at.value(QStringLiteral("Dataset1"), QStringLiteral("sales_name"));
    return std::nullopt;
  };
  return data;
}

ReportData MonthReportBinding(const stats::MonthReport& r, const QDate& from, const QDate& to) {
  ReportData data;
  // The month report has orders only; quantity and recharge totals come as variables.
  data.add(OrdersDataset(r.orders));
  const QString yue = stats::MonthPeriodText(from, to);
  const double amount = r.totalAmount;
  const Money chongzhi = r.chongzhi;
  // Captured by value, so the callback does not depend on r.
  data.variables = [=](const QString& name, const ReportCursor&) -> std::optional<QVariant> {
    if (Is(name, "yue")) return yue;
    if (Is(name, "total_amount")) return amount;
    if (Is(name, "chongzhi")) return M(chongzhi);
    return std::nullopt;
  };
  return data;
}

ReportData TopReportBinding(const stats::TopReport& r, const QDate& from, const QDate& to) {
  ReportData data;
  // Rows are built in ranking order, exactly as r.rows gives them.
  ReportDataset ds{
      QStringLiteral("paihang"), {"bcode", "name", "goods_no", "class_name", "price", "sum3", "sum4"}, {}};
  for (const stats::TopRow& t : r.rows)
    ds.addRow({t.barcode, t.name, t.goodsNo, t.className, M(t.price), t.sum3, M(t.sum4)});
  data.add(std::move(ds));
  const QString yue = stats::MonthPeriodText(from, to);
  const Money sum1 = r.sum1, sum2 = r.sum2;
  data.variables = [=](const QString& name, const ReportCursor& at) -> std::optional<QVariant> {
    if (Is(name, "yue")) return yue;
    if (Is(name, "sum1")) return M(sum1);
    if (Is(name, "sum2")) return M(sum2);
    if (Is(name, "name")) return at.value(QStringLiteral("paihang"), QStringLiteral("name"));
    if (Is(name, "goods_no")) return at.value(QStringLiteral("paihang"), QStringLiteral("goods_no"));
    return std::nullopt;
  };
  return data;
}

ReportData YearReportBinding(const stats::YearReport& r, int year) {
  ReportData data;
  // One row per month, in the order given by r.months.
  ReportDataset ds{QStringLiteral("Dataset1"), {"yue", "sum1", "sum2", "sum3"}, {}};
  for (const stats::YearMonthRow& m : r.months) ds.addRow({m.yue, M(m.sum1), M(m.sum2), M(m.sum3)});
  data.add(std::move(ds));
  // For example, year 2023 gives "2023年".
  const QString nian = QString::number(year) + QStringLiteral("年");
  const double amount = r.totalAmount;
  data.variables = [=](const QString& name, const ReportCursor&) -> std::optional<QVariant> {
    if (Is(name, "nian")) return nian;
    if (Is(name, "total_amount")) return amount;
    return std::nullopt;
  };
  return data;
}

ReportData AlarmReportBinding(const stats::LowStock& r) {
  ReportData data;
  // This dataset takes its name, "dikucun", from the template; the only variable, name, reads the
  // current row's goods name.
  ReportDataset ds{
      QStringLiteral("dikucun"),
      {"class_name", "bcode", "goods_no", "name", "guige", "kucun", "jinjia", "pifa_id", "sup_name"},
      {}};
  for (const stats::LowStockRow& l : r.rows)
    ds.addRow(
        {l.className, l.barcode, l.goodsNo, l.name, l.guige, l.kucun, M(l.jinjia), l.pifaId, l.supName});
  data.add(std::move(ds));
  data.variables = [](const QString& name, const ReportCursor& at) -> std::optional<QVariant> {
    if (Is(name, "name")) return at.value(QStringLiteral("dikucun"), QStringLiteral("name"));
    return std::nullopt;
  };
  return data;
}

}  // namespace shop::bo
