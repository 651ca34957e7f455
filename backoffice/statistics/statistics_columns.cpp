/*
 * Defines the column sets of the statistics lists. Each set pairs a column id with a caption, a
 * field name, a kind, and optionally a footer or a format. Each function builds its set once, as a
 * function-local static, and returns a reference that lasts for the program's lifetime, so models
 * and grids may keep it.
 */
#include "backoffice/statistics/statistics_columns.h"

namespace shop::bo::stats {

const ui::PageColumns<DayCol>& DayColumns() {
  using ui::ColumnKind;
  // The entries follow DayCol order; the pages look up footers by casting a DayCol to an int.
  static const ui::PageColumns<DayCol> columns = {
      {.id = DayCol::OrderId,
       .caption = "流水号",
       .field = "order_id",
       .footer = {ui::FooterKind::Text, QStringLiteral("合计:")}},
      {.id = DayCol::Seller, .caption = "收银员", .field = "seller"},
      {.id = DayCol::SalesName, .caption = "销售人员", .field = "sales_name"},
      {.id = DayCol::CardId, .caption = "会员卡", .field = "card_id"},
      {.id = DayCol::TotalMoney, .caption = "销售额", .field = "total_money", .kind = ColumnKind::Money},
      {.id = DayCol::Maolirun, .caption = "毛利润", .field = "maolirun", .kind = ColumnKind::Money},
  };
  return columns;
}

const ui::PageColumns<MonthDayCol>& MonthDayColumns() {
  using ui::ColumnKind;
  // This set has no Sum footer; the month page writes every total itself.
  static const ui::PageColumns<MonthDayCol> columns = {
      {.id = MonthDayCol::Riqi,
       .caption = "日期",
       .field = "riqi",
       .footer = {ui::FooterKind::Text, QStringLiteral("合计:")}},
      {.id = MonthDayCol::TotalMoney, .caption = "销售额", .field = "total_money", .kind = ColumnKind::Money},
      {.id = MonthDayCol::Maolirun, .caption = "毛利润", .field = "maolirun", .kind = ColumnKind::Money},
      {.id = MonthDayCol::Ticheng, .caption = "提成", .field = "ticheng", .kind = ColumnKind::Money},
  };
  return columns;
}

const ui::PageColumns<ClassCol>& ClassColumns() {
  using ui::ColumnKind;
  // Amount has a Sum footer, but the month page still writes its own count footer into that
  // column.
  static const ui::PageColumns<ClassCol> columns = {
      {.id = ClassCol::ClassName,
       .caption = "类别",
       .field = "class_name",
       .footer = {ui::FooterKind::Text, QStringLiteral("合计:")}},
      {.id = ClassCol::Amount,
       .caption = "销售数量",
       .field = "amount",
       .kind = ColumnKind::Number,
       .footer = {ui::FooterKind::Sum, {}}},
      {.id = ClassCol::Subtotal, .caption = "销售额", .field = "subtotal", .kind = ColumnKind::Money},
  };
  return columns;
}

const ui::PageColumns<StockCol>& StockColumns() {
  using ui::ColumnKind;
  // Entries follow StockCol order.
  static const ui::PageColumns<StockCol> columns = {
      {.id = StockCol::ClassName,
       .caption = "商品类别",
       .field = "class_name",
       .footer = {ui::FooterKind::Text, QStringLiteral("合计:")}},
      {.id = StockCol::Amount,
       .caption = "库存数量",
       .field = "amount",
       .kind = ColumnKind::Number,
       .footer = {ui::FooterKind::Sum, {}}},
      {.id = StockCol::Cost, .caption = "进货价值", .field = "cost", .kind = ColumnKind::Money},
      {.id = StockCol::Sale, .caption = "预计销售", .field = "sale", .kind = ColumnKind::Money},
      {.id = StockCol::Gain, .caption = "预计毛利额", .field = "gain", .kind = ColumnKind::Money},
      {.id = StockCol::Maolilv,
       .caption = "平均毛利率",
       .field = "maolilv",
       .kind = ColumnKind::Number,
       .alignment = Qt::AlignRight | Qt::AlignVCenter,
       .format = &RateText},
  };
  return columns;
}

const ui::PageColumns<CommissionCol>& CommissionColumns() {
  using ui::ColumnKind;
  // Only the quantity column sums itself; the money columns have no footer here.
  static const ui::PageColumns<CommissionCol> columns = {
      {.id = CommissionCol::Name,
       .caption = "商品名称",
       .field = "name",
       .footer = {ui::FooterKind::Text, QStringLiteral("合计:")}},
      {.id = CommissionCol::Barcode, .caption = "商品条码", .field = "barcode"},
      {.id = CommissionCol::Tamount,
       .caption = "销售数量",
       .field = "tamount",
       .kind = ColumnKind::Number,
       .footer = {ui::FooterKind::Sum, {}}},
      {.id = CommissionCol::Salemoney,
       .caption = "销售金额",
       .field = "salemoney",
       .kind = ColumnKind::Money},
      {.id = CommissionCol::Tcmoney, .caption = "提成金额", .field = "tcmoney", .kind = ColumnKind::Money},
  };
  return columns;
}

}  // namespace shop::bo::stats
