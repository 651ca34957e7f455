#include "cashier/sale/sale_edit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/text/commission_rule.h"
#include "cashier/sale/rounding.h"
#include "common/text/numbers.h"

namespace shop::till {
namespace {

// Three decimals, halves away from zero (the cost of a line just added).
std::string Text3(Money m) {
  int64_t u = m.units();
  const bool neg = u < 0;
  if (neg) u = -u;
  const int64_t t = (u + 5) / 10;  // thousandths
  if (t == 0) return "0.000";
  char buf[48];
  std::snprintf(buf, sizeof buf, "%s%lld.%03lld", neg ? "-" : "", static_cast<long long>(t / 1000),
                static_cast<long long>(t % 1000));
  return buf;
}

// A whole number as the discount cell shows it ("0." format).
int WholeRate(double rate) { return static_cast<int>(std::lround(rate)); }

std::string CostTotal2(const SaleLine& l, double q) { return CellMoney(l.costprice).times(q).text2(); }

}  // namespace

StockNotice StockNoticeFor(const GoodsRow& g, const TillSettings& s) {
  StockNotice n;
  if (g.g_type != 1) return n;
  const std::string stock = NumberText(g.amount);
  n.status = "商品" + g.barcode + "库存:" + stock;
  if (g.amount <= 0 && s.zeroStockWarning) {
    n.status = g.barcode + "负库存！";
    n.warning = "提示：此商品库存为" + stock + ",请及时补充库存";
  }
  return n;
}

int FindLine(const Sale& sale, int64_t goodsId) {
  for (size_t i = 0; i < sale.lines.size(); ++i)
    if (LineGoodsId(sale.lines[i]) == goodsId) return static_cast<int>(i);
  return -1;
}

bool NeedsPriceEntry(const Sale& sale, const GoodsRow& goods) {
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
  if (!sale.ismember) return WholeRate(all);
  if (s.discountOnDiscount) return WholeRate(member * all / 100);
  // A member never pays more than a customer without a card.
  return std::min(member, WholeRate(all));
}

SaleLine NewSaleLine(const Sale& sale, const GoodsRow& g, const TillSettings& s, Money price,
                     const std::string& quantity) {
  SaleLine l;
  const double q = ParseDecimal(quantity).value_or(1);
  const int rate = LineStartRate(sale, g.noDiscount, s);
  l.barcode = g.barcode;
  l.name = g.name;
  l.price = price.text2();
  l.memberPrice = g.price2 > Money() ? g.price2.text2() : std::string();
  l.price2 = l.memberPrice;
  l.discount = std::to_string(rate);
  l.rate = rate;
  l.quantity = ParseDecimal(quantity) ? NumberText(q) : "1";
  const Money amount = sale.ismember && g.price2 > Money() ? g.price2.times(q) : price.times(q * rate / 100);
  l.subtotal = amount.text2();
  l.costprice = g.costprice;
  l.costTotal = Text3(CellMoney(g.costprice).times(q));
  l.ifdis = g.noDiscount ? "-1" : "0";
  l.earnsPoints = std::floor(ParseDecimal(g.addup_rate).value_or(0)) >= 1 ? "-1" : "0";
  l.addup_rate = g.addup_rate;
  l.goods_id = std::to_string(g.goods_id);
  l.lineMark = kMarkPlain;
  l.specialFlag = "0";
  l.ticheng = LineCommission(ParseCommissionRule(g.ticheng), CellMoney(l.subtotal), q).text2();
  l.giftUnits = "0";
  l.lineKind = kKindSold;
  return l;
}

void ChangeLineQuantity(SaleLine& l, double q) {
  const double old = LineQuantity(l);
  const Money oldAmount = CellMoney(l.subtotal);
  l.quantity = NumberText(q);
  if (old != 0) {
    l.subtotal = oldAmount.times(q / old).text2();
    l.ticheng = CellMoney(l.ticheng).times(q / old).text2();
  } else {
    l.subtotal = CellMoney(l.price).times(q * l.rate / 100).text2();
  }
  l.costTotal = CostTotal2(l, q);
}

AddOutcome AddSaleLine(Sale& sale, const GoodsRow& g, const TillSettings& s,
                       const std::optional<PriceEntry>& entry) {
  AddOutcome out;
  const int found = FindLine(sale, g.goods_id);
  if (found >= 0) {
    SaleLine& l = sale.lines[found];
    ChangeLineQuantity(l, LineQuantity(l) + 1);
    out.result = AddResult::Raised;
    out.index = found;
  } else {
    Money price = g.price;
    std::string quantity = "1";
    if (price.isZero()) {
      if (!entry) {
        out.result = AddResult::NeedsPrice;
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
    sale.lines.push_back(NewSaleLine(sale, g, s, g.price, NumberText(quantity)));
    out.result = AddResult::Added;
    out.index = static_cast<int>(sale.lines.size()) - 1;
  }
  sale.selected = out.index;
  return out;
}

void DeleteLine(Sale& sale, int index) {
  if (index < 0 || index >= static_cast<int>(sale.lines.size())) return;
  sale.lines.erase(sale.lines.begin() + index);
  sale.selected = -1;
}

void RepriceForMember(Sale& sale, const TillSettings& s) {
  const RoundingOptions rounding = RoundingOf(s);
  for (SaleLine& l : sale.lines) {
    if (l.lineKind == kKindReturnOrder || l.lineKind == kKindReturnCode) continue;
    if (LineTakesNoDiscount(l)) {
      l.discount = "100";
      l.rate = 100;
      continue;
    }
    const int rate = LineStartRate(sale, false, s);
    l.discount = std::to_string(rate);
    l.rate = rate;
    const double q = LineQuantity(l);
    const Money m = CellMoney(l.memberPrice);
    Money a = sale.ismember && m > Money() ? m.times(q) : CellMoney(l.price).times(q * rate / 100);
    a = ApplyRounding(a, rounding);
    l.subtotal = a.text2();
  }
}

SaleLine MakeCountCardLine(const std::string& uses, Money commission) {
  SaleLine l;
  l.barcode = "次卡消费";
  l.name = "次卡消费";
  l.price = "0";
  l.discount = "100";
  l.quantity = uses;
  l.subtotal = "0.00";
  l.costprice = "0";
  l.costTotal = "0.00";
  l.ifdis = "-1";
  l.earnsPoints = "0";
  l.addup_rate = "0";
  l.goods_id = "-1";
  l.specialFlag = "-1";
  l.ticheng = NumberText(commission.toDouble());
  l.giftUnits = "0";
  l.lineKind = kKindSold;
  return l;
}

SaleLine MakeReturnLine(const ReturnRow& r) {
  SaleLine l;
  const double q = ParseDecimal(r.quantity).value_or(0);
  const Money amount = CellMoney(r.amount);
  l.barcode = r.barcode;
  l.name = r.name;
  Money price = r.unitPrice;
  if (price.isZero() && q != 0) price = Money::FromDouble(amount.toDouble() / q);
  l.price = price.text2();
  l.price2 = r.price2;
  l.memberPrice = r.price2;
  const double pq = q * r.unitPrice.toDouble();
  if (pq == 0) {
    l.discount = "100";
    l.rate = 100;
  } else {
    l.rate = amount.toDouble() * 100 / pq;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d", WholeRate(l.rate));
    l.discount = buf;
  }
  l.quantity = "-" + r.quantity;
  l.subtotal = "-" + r.amount;
  l.costprice = r.costprice;
  l.costTotal = "-" + r.costTotal;
  l.ifdis = r.ifdis;
  l.earnsPoints = r.earnsPoints;
  l.addup_rate = r.addup_rate;
  l.goods_id = r.goods_id;
  l.specialFlag = r.specialFlag;
  l.ticheng = r.ticheng;
  l.giftUnits = "0";
  l.lineKind = r.fromReceipt ? kKindReturnOrder : kKindReturnCode;
  l.lineMark = kMarkReturn;
  return l;
}

}  // namespace shop::till
