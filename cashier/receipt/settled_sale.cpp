/*
 * Copies a saved sale and the till's context into the plain inputs of the receipt text and of the
 * sale notices. Line texts come from the same cells that SaleLineCells builds, totals are
 * formatted with MoneyText, and the payment parts are parsed back from the sale's stored strings.
 * Member fields are filled only for a member sale; otherwise they keep their empty or zero
 * defaults.
 */
#include "cashier/receipt/settled_sale.h"

#include "cashier/sale/pricing.h"
#include "common/core/text/numbers.h"
#include "common/core/text/qt_text.h"

namespace shop::till {
ReceiptInput ReceiptInputOfSale(const Sale& sale, const SettledSaleContext& ctx) {
  ReceiptInput in;
  for (const SaleLine& l : sale.lines) {
    const SaleLineCellList cells = SaleLineCells(l);
    in.lines.push_back({ToQString(l.name), ToQString(cells[kCellQuantity]), ToQString(cells[kCellPrice]),
                        ToQString(cells[kCellSubtotal])});
  }
  in.totalText = ToQString(MoneyText(sale.totals.unitTotal));
  in.dueText = ToQString(MoneyText(sale.totals.due));
  in.stored = ParseMoneyValue(sale.pay.stored);
  in.other = ParseMoneyValue(sale.pay.other);
  in.cash = ParseMoneyValue(sale.pay.cash);
  // With no change recorded, changeText stays empty.
  in.changeText = sale.totals.change ? ToQString(MoneyText(*sale.totals.change)) : QString();
  in.salesName = ctx.salesName;
  if (sale.ismember) {
    in.cardNo = ToQString(sale.card_id);
    in.cardClass = ToQString(sale.mtype);
    in.availablePoints = static_cast<double>(sale.jifen);
    in.balance = sale.kayuE;
    in.salePoints = sale.jf_addup;
  }
  in.CurrentUser = ctx.user;
  in.OrderNo = ctx.orderNo;
  in.now = ctx.now;
  in.PrintTitle = ctx.printTitle;
  in.WelcomeText = ctx.welcomeText;
  in.extraText = ctx.extraText;
  in.bigtitle = ctx.bigtitle;
  in.bianju = ctx.bianju;
  return in;
}

SaleNoticeInput NoticeInputOfSale(const Sale& sale, const SettledSaleContext& ctx) {
  SaleNoticeInput in;
  in.user = ctx.user;
  in.orderNo = ctx.orderNo;
  in.dueText = ToQString(MoneyText(sale.totals.due));
  in.goodsCount = sale.totals.quantity;
  // Points come from jf_addup here too, but outside the member check, so a non-member sale still
  // passes its points to the notices.
  in.salePoints = sale.jf_addup;
  in.stored = ParseMoneyValue(sale.pay.stored);
  in.costTotal = SaleCostTotal(sale);
  in.salesName = ctx.salesName;
  in.member = sale.ismember;
  if (sale.ismember) {
    in.cardId = ToQString(sale.card_id);
    in.memberRowid = sale.memberRowid;
    in.memTel = ToQString(sale.mem_tel);
  }
  in.now = ctx.now;
  return in;
}

}  // namespace shop::till
