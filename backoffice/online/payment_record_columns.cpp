/*
 * Builds the seven columns of the WeChat and Alipay payment-record grids. Only the payment
 * column's caption and field differ between the two modes, and both come from the mode's info.
 */
#include "backoffice/online/payment_record_columns.h"

namespace shop::bo {

namespace {

ui::PageColumns<PayRecordCol> PayColumns(const PayModeInfo& m) {
  using ui::ColumnKind;
  return {
      {.id = PayRecordCol::OrderId,
       .caption = "流水号",
       .field = "order_id",
       .footer = {ui::FooterKind::Text, QStringLiteral("合计:")},
       .width = 130},
      {.id = PayRecordCol::CardId, .caption = "会员卡号", .field = "card_id", .width = 110},
      {.id = PayRecordCol::OrderDate, .caption = "订单日期", .field = "order_date", .width = 150},
      {.id = PayRecordCol::TotalMoney,
       .caption = "总金额",
       .field = "total_money",
       .kind = ColumnKind::Money},
      {.id = PayRecordCol::Payment, .caption = m.heading, .field = m.column, .kind = ColumnKind::Money},
      {.id = PayRecordCol::Seller, .caption = "收银员", .field = "seller"},
      {.id = PayRecordCol::SalesNo, .caption = "销售人员", .field = "sales_No"},
  };
}

}  // namespace

// Each mode's columns are built once, on first use, so the returned reference stays valid for the
// program's life. Any mode other than WeChat gets the Alipay set.
const ui::PageColumns<PayRecordCol>& PayRecordColumns(PayMode mode) {
  static const ui::PageColumns<PayRecordCol> wx = PayColumns(ModeInfo(PayMode::WeChat));
  static const ui::PageColumns<PayRecordCol> ali = PayColumns(ModeInfo(PayMode::Alipay));
  return mode == PayMode::WeChat ? wx : ali;
}

}  // namespace shop::bo
