#include "cashier/receipt/settled_sale.h"

#include "cashier/sale/pricing.h"
#include "common/text/numbers.h"

namespace shop::till {
namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

ReceiptInput ReceiptInputOfSale(const Sale& sale, const SettledSaleContext& ctx) {
  ReceiptInput in;
  for (const SaleLine& l : sale.lines) {
    const SaleLineCellList cells = SaleLineCells(l);
    in.lines.push_back({Q(l.name), Q(cells[kCellQuantity]), Q(cells[kCellPrice]), Q(cells[kCellSubtotal])});
  }
  in.totalText = Q(MoneyText(sale.totals.unitTotal));
  in.dueText = Q(MoneyText(sale.totals.due));
  in.stored = ParseMoneyValue(sale.pay.stored);
  in.other = ParseMoneyValue(sale.pay.other);
  in.cash = ParseMoneyValue(sale.pay.cash);
  in.changeText = sale.totals.change ? Q(MoneyText(*sale.totals.change)) : QString();
  in.salesName = ctx.salesName;
  if (sale.ismember) {
    in.cardNo = Q(sale.card_id);
    in.cardClass = Q(sale.mtype);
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
  in.dueText = Q(MoneyText(sale.totals.due));
  in.goodsCount = sale.totals.quantity;
  in.salePoints = sale.jf_addup;
  in.stored = ParseMoneyValue(sale.pay.stored);
  in.costTotal = SaleCostTotal(sale);
  in.salesName = ctx.salesName;
  in.member = sale.ismember;
  if (sale.ismember) {
    in.cardId = Q(sale.card_id);
    in.memberRowid = sale.memberRowid;
    in.memTel = Q(sale.mem_tel);
  }
  in.now = ctx.now;
  return in;
}

}  // namespace shop::till
