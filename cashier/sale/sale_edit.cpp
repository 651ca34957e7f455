/*
 * Builds and edits sale lines from goods rows, typed values and return-window rows. New goods
 * lines start at LineStartRate, which both NewSaleLine and RepriceForMember use. A later quantity
 * change goes through ChangeLineQuantity, which scales the amounts already on the line rather than
 * pricing it anew. Count-card and return lines are built whole from their inputs.
 */
#include "cashier/sale/sale_edit.h"

#include <algorithm>
#include <cmath>

#include "cashier/sale/rounding.h"
#include "common/core/text/commission_rule.h"
#include "common/core/text/numbers.h"

namespace shop::till {
namespace {

// A goods row's number column as read ("" for NULL).
std::optional<Money> CostPriceOf(const GoodsRow& g) {
  if (g.costprice.empty()) return std::nullopt;
  return ParseMoneyValue(g.costprice);
}
std::optional<double> AddupRateOf(const GoodsRow& g) {
  if (g.addup_rate.empty()) return std::nullopt;
  // Empty text gives no rate, but text that does not read as a number gives 0.
  return ParseDecimal(g.addup_rate).value_or(0);
}

Money CostOf(const SaleLine& l, double q) { return l.costprice.value_or(Money()).times(q); }

}  // namespace

StockNotice StockNoticeFor(const GoodsRow& g, const TillSettings& s) {
  StockNotice n;
  // Services (any g_type but 1) get an empty notice.
  if (g.g_type != 1) return n;
  const std::string stock = NumberText(g.amount);
  n.status = "商品" + g.barcode + "库存:" + stock;
  // At zero or negative stock with the setting on, the status is replaced and a warning text is
  // added.
  if (g.amount <= 0 && s.zeroStockWarning) {
    n.status = g.barcode + "负库存！";
    n.warning = "提示：此商品库存为" + stock + ",请及时补充库存";
  }
  return n;
}

int FindLine(const Sale& sale, int64_t goodsId) {
  for (size_t i = 0; i < sale.lines.size(); ++i)
    if (sale.lines[i].goods_id == goodsId) return static_cast<int>(i);
  return -1;
}

bool NeedsPriceEntry(const Sale& sale, const GoodsRow& goods) {
  // Only a new line needs a price; goods priced 0 already on the sale are simply raised.
  return goods.price.isZero() && FindLine(sale, goods.goods_id) < 0;
}

int LineStartRate(const Sale& sale, bool noDiscount, const TillSettings& s) {
  if (noDiscount) return 100;
  int member = 100;
  if (sale.ismember) {
    if (auto r = ParseDecimal(sale.zhekou)) member = WholeRate(*r);
  }
  if (!s.allDiscountOn) return member;
  const double all = s.allDiscountRate;
  // For example, with a member rate of 90 and a store-wide rate of 80: a non-member gets 80,
  // discount on discount gives 72, and otherwise the lower rate, 80, applies.
  if (!sale.ismember) return WholeRate(all);
  if (s.discountOnDiscount) return WholeRate(member * all / 100);
  // A member never pays more than a customer without a card.
  return std::min(member, WholeRate(all));
}

SaleLine NewSaleLine(const Sale& sale, const GoodsRow& g, const TillSettings& s, Money price,
                     const std::string& quantity) {
  SaleLine l;
  const std::optional<double> typed = ParseDecimal(quantity);
  // Unreadable quantity text makes a quantity of 1.
  const double q = typed.value_or(1);
  const int rate = LineStartRate(sale, g.noDiscount, s);
  l.barcode = g.barcode;
  l.name = g.name;
  l.price = price;
  if (g.price2 > Money()) l.memberPrice = g.price2;
  l.price2 = l.memberPrice;
  l.discount = rate;
  l.rate = rate;
  l.quantity = q;
  // A member buying goods with a member price pays that price per unit, whatever the rate.
  // Otherwise the amount is price times quantity times rate/100: 10.00 x 3 at 90 gives 27.00,
  // rounded to the fen.
  l.subtotal =
      (sale.ismember && g.price2 > Money() ? g.price2.times(q) : price.times(q * rate / 100)).roundedToFen();
  l.costprice = CostPriceOf(g);
  l.costTotal = CostOf(l, q);
  l.costTotalDecimals = 3;
  l.noDiscount = g.noDiscount;
  l.addup_rate = AddupRateOf(g);
  // A points rate below 1, or none, earns no points.
  l.earnsPoints = std::floor(l.addup_rate.value_or(0)) >= 1;
  l.goods_id = g.goods_id;
  l.lineMark = kMarkPlain;
  l.special = false;
  l.ticheng = LineCommission(ParseCommissionRule(g.ticheng), l.subtotal, q).roundedToFen();
  l.giftUnits = 0;
  l.kind = LineKind::Sold;
  return l;
}

void ChangeLineQuantity(SaleLine& l, double q) {
  const double old = l.quantity;
  l.quantity = q;
  if (old != 0) {
    // Scaling keeps the amount per unit: 27.00 for 3 units becomes 45.00 for 5.
    l.subtotal = l.subtotal.times(q / old).roundedToFen();
    l.ticheng = l.ticheng.times(q / old).roundedToFen();
  } else {
    // With no old quantity there is nothing to scale, so the amount is priced from price and rate,
    // and the commission is kept.
    l.subtotal = l.price.times(q * l.rate / 100).roundedToFen();
  }
  l.costTotal = CostOf(l, q).roundedToFen();
  l.costTotalDecimals = 2;
}

AddOutcome AddSaleLine(Sale& sale, const GoodsRow& g, const TillSettings& s,
                       const std::optional<PriceEntry>& entry) {
  AddOutcome out;
  const int found = FindLine(sale, g.goods_id);
  if (found >= 0) {
    SaleLine& l = sale.lines[found];
    ChangeLineQuantity(l, l.quantity + 1);
    out.result = AddResult::Raised;
    out.index = found;
  } else {
    Money price = g.price;
    std::string quantity = "1";
    if (price.isZero()) {
      if (!entry) {
        out.result = AddResult::NeedsPrice;
        // The return comes before sale.selected is set, so the selection stays unchanged.
        return out;
      }
      price = entry->price;
      quantity = entry->quantityText;
    }
    sale.lines.push_back(NewSaleLine(sale, g, s, price, quantity));
    out.result = AddResult::Added;
    out.index = static_cast<int>(sale.lines.size()) - 1;
  }
  sale.selected = out.index;
  return out;
}

AddOutcome AddAppGoodsLine(Sale& sale, const GoodsRow& g, double quantity, const TillSettings& s) {
  AddOutcome out;
  const int found = FindLine(sale, g.goods_id);
  if (found >= 0) {
    ChangeLineQuantity(sale.lines[found], quantity);
    out.result = AddResult::Raised;
    out.index = found;
  } else {
    // The goods' own price is used even when it is 0; no price entry is asked for here.
    sale.lines.push_back(NewSaleLine(sale, g, s, g.price, NumberText(quantity)));
    out.result = AddResult::Added;
    out.index = static_cast<int>(sale.lines.size()) - 1;
  }
  sale.selected = out.index;
  return out;
}

void DeleteLine(Sale& sale, int index) {
  // An index out of range changes nothing, not even the selection.
  if (index < 0 || index >= static_cast<int>(sale.lines.size())) return;
  sale.lines.erase(sale.lines.begin() + index);
  sale.selected = -1;
}

void RepriceForMember(Sale& sale, const TillSettings& s) {
  const RoundingOptions rounding = RoundingOf(s);
  for (SaleLine& l : sale.lines) {
    if (l.isReturn()) continue;
    // The rate becomes 100, but the amount is left as it was.
    if (l.noDiscount) {
      l.discount = 100;
      l.rate = 100;
      continue;
    }
    const int rate = LineStartRate(sale, false, s);
    l.discount = rate;
    l.rate = rate;
    const double q = l.quantity;
    const Money m = l.memberPrice.value_or(Money());
    Money a = sale.ismember && m > Money() ? m.times(q) : l.price.times(q * rate / 100);
    // Each line is rounded by the till's options before the fen rounding, which NewSaleLine does
    // not do.
    a = ApplyRounding(a, rounding);
    l.subtotal = a.roundedToFen();
  }
}

SaleLine MakeCountCardLine(const std::string& uses, Money commission) {
  SaleLine l;
  l.barcode = "次卡消费";
  l.name = "次卡消费";
  l.discount = 100;
  const std::optional<double> q = ParseDecimal(uses);
  if (!q) throw SaleError("\"" + uses + "\" 不是有效的数量");
  l.quantity = *q;
  l.costprice = Money();
  l.costTotal = Money();
  l.noDiscount = true;
  l.earnsPoints = false;
  l.addup_rate = 0;
  l.goods_id = -1;
  l.special = true;
  l.ticheng = commission;
  l.giftUnits = 0;
  l.kind = LineKind::Sold;
  return l;
}

SaleLine MakeReturnLine(const ReturnRow& r) {
  SaleLine l;
  const double q = ParseDecimal(r.quantity).value_or(0);
  const Money amount = ParseMoneyValue(r.amount);
  l.barcode = r.barcode;
  l.name = r.name;
  Money price = r.unitPrice;
  // Without a unit price, the price is the amount per unit: 18.00 for 2 units gives 9.00.
  if (price.isZero() && q != 0) price = Money::FromDouble(amount.toDouble() / q);
  l.price = price;
  l.price2 = MemberPriceFromText(r.price2);
  l.memberPrice = l.price2;
  // The rate uses the row's unit price, not the derived price, so a row without one gets 100. For
  // example, 2 units at 10.00 refunded at 18.00 give a rate of 90.
  const double pq = q * r.unitPrice.toDouble();
  if (pq == 0) {
    l.rate = 100;
  } else {
    l.rate = amount.toDouble() * 100 / pq;
  }
  l.discount = WholeRate(l.rate);
  // The row holds these values positive; the line stores them negative.
  l.quantity = -q;
  l.subtotal = -amount;
  if (!r.costprice.empty()) l.costprice = ParseMoneyValue(r.costprice);
  l.costTotal = -ParseMoneyValue(r.costTotal);
  l.noDiscount = r.ifdis == "-1";
  l.earnsPoints = r.earnsPoints == "-1";
  if (!r.addup_rate.empty()) l.addup_rate = ParseDecimal(r.addup_rate).value_or(0);
  l.goods_id = ParseWholeNumber(r.goods_id).value_or(0);
  l.special = r.specialFlag == "-1";
  l.ticheng = ParseMoneyValue(r.ticheng);
  l.giftUnits = 0;
  l.kind = r.fromReceipt ? LineKind::ReturnOrder : LineKind::ReturnCode;
  l.lineMark = kMarkReturn;
  return l;
}

}  // namespace shop::till
