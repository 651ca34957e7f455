#include "cashier/sale/pricing.h"

#include <algorithm>
#include <cmath>

#include "cashier/sale/rounding.h"
#include "common/core/db/conventions.h"
#include "common/core/text/numbers.h"

namespace shop::till {
namespace {

QDate PricingDateOf(const std::string& text) {
  return QDate::fromString(QString::fromStdString(text.substr(0, 10)), "yyyy-MM-dd");
}

void SortUnique(std::vector<int64_t>& v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

// The card class id that special prices are kept under: the member's class,
// 0 when that class is unknown, -1 for a member without class, 0 without card.
int64_t ClassIdOf(PricingData& data, const Sale& sale) {
  if (!sale.ismember) return 0;
  if (sale.mtype.empty()) return -1;
  return data.ClassIdByName(sale.mtype).value_or(0);
}

}  // namespace

std::map<int64_t, double> GiftUnitsLeftFor(PricingData& data, const Sale& sale,
                                           const std::vector<int64_t>& goodsIds, const QDate& today) {
  std::map<int64_t, double> left;
  if (sale.card_id.empty() || sale.mbatch.empty() || goodsIds.empty()) return left;
  ReadPass read(data);
  if (auto end = data.GiftSchemeEndDate(sale.mbatch)) {
    // Usable up to and including the end date.
    const QDate endDate = PricingDateOf(*end);
    if (endDate.isValid() && today > endDate) return left;
  }
  const auto amounts = data.GiftAmounts(sale.mbatch, goodsIds);
  if (amounts.empty()) return left;
  std::vector<int64_t> inScheme;
  for (const auto& [id, a] : amounts) inScheme.push_back(id);
  const auto used = data.GiftUnitsUsedFor(sale.card_id, inScheme);
  for (const auto& [id, a] : amounts) {
    auto u = used.find(id);
    const double s = u == used.end() ? 0 : u->second;
    if (s < a) left[id] = a - s;
  }
  return left;
}

double GiftUnitsLeft(PricingData& data, const Sale& sale, int64_t goodsId, const QDate& today) {
  const auto left = GiftUnitsLeftFor(data, sale, {goodsId}, today);
  auto it = left.find(goodsId);
  return it == left.end() ? 0 : it->second;
}

namespace {

// What the recount reads for the whole sale: one question per kind.
struct SaleReads {
  std::map<int64_t, SlotPrice> slotPrices;
  std::map<int64_t, Money> specials;
  // Free units left per goods, shared by all lines of the same goods.
  std::map<int64_t, double> giftsLeft;
};

SaleReads ReadForSale(const Sale& sale, PricingData& data, const QDateTime& now) {
  std::vector<int64_t> priced, gifted;
  for (const SaleLine& l : sale.lines) {
    if (!l.isReturnOfOrder()) priced.push_back(l.goods_id);
    if (l.quantity > 0) gifted.push_back(l.goods_id);
  }
  SortUnique(priced);
  SortUnique(gifted);
  SaleReads r;
  if (!priced.empty()) {
    r.slotPrices = data.TimeSlotPrices(priced, db::TimeSlotNow(now).toStdString());
    r.specials = data.SpecialPrices(priced, ClassIdOf(data, sale));
  }
  r.giftsLeft = GiftUnitsLeftFor(data, sale, gifted, now.date());
  return r;
}

// Gift units only ever make sold units free; a line takes what is left of
// its goods' units.
double TakeGiftUnits(SaleReads& reads, const SaleLine& l) {
  if (l.quantity <= 0) return 0;
  auto it = reads.giftsLeft.find(l.goods_id);
  if (it == reads.giftsLeft.end() || it->second <= 0) return 0;
  const double g = it->second;
  it->second -= std::min(g, l.quantity);
  return g;
}

// The unit and member prices in force for a line, and a special price when
// one applies; the line shows which it is.
struct PricesInForce {
  Money price;
  Money member;
  std::optional<Money> special;
};

PricesInForce PricesFor(SaleLine& l, const SaleReads& reads) {
  PricesInForce p{l.price, l.memberPrice.value_or(Money()), std::nullopt};
  if (l.isReturnOfOrder()) return p;
  if (auto slot = reads.slotPrices.find(l.goods_id); slot != reads.slotPrices.end()) {
    p.price = slot->second.price;
    p.member = slot->second.price2;
  }
  if (auto sp = reads.specials.find(l.goods_id); sp != reads.specials.end()) p.special = sp->second;
  if (p.special) {
    l.special = true;
    l.price2 = p.special->roundedToFen();
    l.lineMark = kMarkSpecial;
  } else {
    l.special = false;
    l.price2 = l.memberPrice;
    l.lineMark = l.kind == LineKind::ReturnCode ? kMarkReturn : kMarkPlain;
  }
  return p;
}

// Sets the line's amount and free units; returns the unit price the line
// pays (0 when all its units are free). A returned line of an earlier order
// keeps what was paid.
Money PriceLine(SaleLine& l, const PricesInForce& p, double gifts, bool member,
                const RoundingOptions& rounding) {
  const double q = l.quantity;
  const bool fullRate = l.noDiscount || p.price.isZero() || q == 0;
  const double r = fullRate ? 100 : l.rate;
  const bool memberPriced = member && p.member > Money() && q > 0;
  if (l.isReturnOfOrder()) return p.price;
  Money u;
  Money a;
  if (gifts > 0 && gifts >= q) {
    l.giftUnits = q;
  } else {
    const double paying = q - gifts;
    u = memberPriced ? p.member : p.price;
    a = memberPriced ? p.member.times(paying) : p.price.times(paying * r / 100);
    l.giftUnits = gifts;
  }
  if (!a.isZero()) a = ApplyRounding(a, rounding);
  // A special price wins over the member price, the discount and the rounding.
  if (p.special && q > 0 && gifts < q) a = p.special->times(q - gifts);
  l.subtotal = a.roundedToFen();
  return u;
}

void AddLineToTotals(SaleTotals& t, const SaleLine& l, const PricesInForce& p, Money unitPaid, bool member) {
  const double q = l.quantity;
  if (l.special) t.specialSum += l.subtotal;
  t.quantity += q;
  t.listTotal += p.price.times(q);
  t.unitTotal += unitPaid.times(q);
  if (member && p.member > Money()) {
    t.noDiscount += p.member.times(q);
  } else if (l.noDiscount) {
    t.noDiscount += p.price.times(q);
  }
}

// For every full threshold amount, the reduction off.
Money AfterThreshold(Money due, const SaleTotals& t, const TillSettings& s) {
  if (!s.thresholdOn || s.thresholdAmount <= Money() || due < s.thresholdAmount) return due;
  const Money base = s.thresholdSkipsSpecial ? due - t.specialSum : due;
  const int64_t n = base > Money() ? base.units() / s.thresholdAmount.units() : 0;
  return due - Money::FromUnits(s.thresholdReduction.units() * n);
}

}  // namespace

std::string GoodsCount(Sale& sale, PricingData& data, const TillSettings& s, const QDateTime& now) {
  const RoundingOptions rounding = RoundingOf(s);
  ReadPass read(data);
  SaleReads reads = ReadForSale(sale, data, now);

  SaleTotals t;
  Money due;
  for (SaleLine& l : sale.lines) {
    const double gifts = TakeGiftUnits(reads, l);
    const PricesInForce p = PricesFor(l, reads);
    const Money unitPaid = PriceLine(l, p, gifts, sale.ismember, rounding);
    AddLineToTotals(t, l, p, unitPaid, sale.ismember);
    due += l.subtotal;
  }

  due = AfterThreshold(due, t, s);
  if (!due.isZero()) due = ApplyRounding(due, rounding);
  t.due = due.roundedToFen();
  t.quantityText = NumberText(t.quantity);
  t.change = ChangeFor(sale.pay, t.due);
  t.bankCardBoxEnabled = s.bankCardBoxOn && t.due > Money();
  sale.totals = t;
  return t.quantityText;
}

void MoneyOpt(Sale& sale, const TillSettings& s) {
  // A returned line of an earlier order refunds what was paid: it is neither
  // rounded here nor given the difference, which the recomputation would
  // never take back from it.
  Money sum;
  int first = -1;
  int largest = -1;  // the first of equal largest amounts above 0
  Money largestAmount;
  for (size_t i = 0; i < sale.lines.size(); ++i) {
    SaleLine& l = sale.lines[i];
    if (!l.isReturnOfOrder()) {
      l.subtotal = (s.round1 ? RoundQuzheng(l.subtotal) : RoundS4r5(l.subtotal)).roundedToFen();
      if (first < 0) first = static_cast<int>(i);
      if (l.subtotal > Money() && (largest < 0 || l.subtotal > largestAmount)) {
        largest = static_cast<int>(i);
        largestAmount = l.subtotal;
      }
    }
    sum += l.subtotal;
  }
  const Money d = sale.totals.due - sum;
  const int target = largest >= 0 ? largest : first;
  if (d.isZero() || target < 0) return;
  SaleLine& l = sale.lines[target];
  l.subtotal = (l.subtotal + d).roundedToFen();
}

Money SaleCostTotal(const Sale& sale) {
  Money sum;
  for (const SaleLine& l : sale.lines) sum += l.costTotal;
  return sum;
}

double PointsTakenBack(const ReceiptGoodsEarned& g, double q, Money amount) {
  const double left = g.earned - g.backPoints;
  if (left <= 0 || q <= 0) return 0;
  // The last units take what is left, so the returns add up to what was given.
  if (std::llround((g.backQty + q) * 10000) >= std::llround(g.sold * 10000)) return left;
  double share = 0;
  if (g.paid > Money()) {
    share = amount.toDouble() / g.paid.toDouble();
  } else if (g.sold > 0) {
    share = q / g.sold;
  }
  return std::clamp(g.earned * share, 0.0, left);
}

bool HolidayDoubles(const TillSettings& s, const QDate& day) {
  return s.holidayDoubleOn && s.holidayFrom.isValid() && s.holidayTo.isValid() && day.isValid() &&
         s.holidayFrom <= day && day <= s.holidayTo;
}

double ComputeSalePoints(Sale& sale, const TillSettings& s, const QDate& today,
                         const ReceiptEarnings& receipts) {
  const bool holiday = HolidayDoubles(s, today);
  const bool birthday = sale.isbirthday && s.birthdayDoubleOn;
  const double f = holiday || birthday ? 2 : 1;
  // What this sale's earlier lines already take back of a receipt's goods.
  ReceiptEarnings taken = receipts;
  double points = 0;
  for (SaleLine& l : sale.lines) {
    l.points = 0;
    if (l.isReturnOfOrder() && !l.returnOf.empty()) {
      // At what the receipt gave, never at today's rate or factor.
      auto it = taken.find({l.returnOf, l.goods_id});
      if (it == taken.end()) continue;
      const double q = -l.quantity;
      const Money amount = -l.subtotal;
      const double back = PointsTakenBack(it->second, q, amount);
      it->second.backQty += q;
      it->second.backAmount += amount;
      it->second.backPoints += back;
      l.points = -back;
    } else {
      const double rate = l.addup_rate.value_or(0);
      if (!l.earnsPoints || rate == 0) continue;
      l.points = l.subtotal.toDouble() / rate * f;
    }
    points += l.points;
  }
  sale.jf_addup = points;
  return points;
}

std::optional<Money> ChangeFor(const PaymentBoxes& pay, Money due) {
  const Money cash = ParseMoneyValue(pay.cash);
  if (cash.isZero()) return std::nullopt;  // also an empty box: nothing typed yet
  return cash + ParseMoneyValue(pay.other) + ParseMoneyValue(pay.stored) - due;
}

}  // namespace shop::till
