#include "cashier/sale/pricing.h"

#include <algorithm>

#include "cashier/sale/cell_text.h"
#include "cashier/sale/rounding.h"
#include "common/db/conventions.h"
#include "common/text/numbers.h"

namespace shop::till {
namespace {

QDate DateOf(const std::string& text) {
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
    const QDate endDate = DateOf(*end);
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

std::string GoodsCount(Sale& sale, PricingData& data, const TillSettings& s, const QDateTime& now) {
  const RoundingOptions rounding = RoundingOf(s);
  const QDate today = now.date();
  ReadPass read(data);

  // Read every quantity first: a cell that is not a number stops the
  // recomputation before any line has changed.
  std::vector<double> quantities;
  quantities.reserve(sale.lines.size());
  std::vector<int64_t> priced, gifted;
  for (const SaleLine& l : sale.lines) {
    const double q = LineQuantity(l);
    quantities.push_back(q);
    const int64_t id = LineGoodsId(l);
    if (l.lineKind != kKindReturnOrder) priced.push_back(id);
    if (q > 0) gifted.push_back(id);
  }
  SortUnique(priced);
  SortUnique(gifted);

  // One question per kind for the whole sale.
  std::map<int64_t, SlotPrice> slotPrices;
  std::map<int64_t, Money> specials;
  if (!priced.empty()) {
    slotPrices = data.TimeSlotPrices(priced, db::TimeSlotNow(now).toStdString());
    specials = data.SpecialPrices(priced, ClassIdOf(data, sale));
  }
  // Free units are shared by all lines of the same goods.
  std::map<int64_t, double> giftsLeft = GiftUnitsLeftFor(data, sale, gifted, today);

  SaleTotals t;
  Money due;
  for (size_t i = 0; i < sale.lines.size(); ++i) {
    SaleLine& l = sale.lines[i];
    const double q = quantities[i];
    const int64_t id = LineGoodsId(l);
    const bool isReturnOfOrder = l.lineKind == kKindReturnOrder;

    // Gift units only ever make sold units free.
    double g = 0;
    if (q > 0) {
      auto it = giftsLeft.find(id);
      if (it != giftsLeft.end() && it->second > 0) {
        g = it->second;
        it->second -= std::min(g, q);
      }
    }

    Money p = CellMoney(l.price);
    Money m = CellMoney(l.memberPrice);
    std::optional<Money> special;
    if (!isReturnOfOrder) {
      if (auto slot = slotPrices.find(id); slot != slotPrices.end()) {
        p = slot->second.price;
        m = slot->second.price2;
      }
      if (auto sp = specials.find(id); sp != specials.end()) special = sp->second;
      if (special) {
        l.specialFlag = "-1";
        l.price2 = MoneyCell(*special);
        l.lineMark = kMarkSpecial;
      } else {
        l.specialFlag = "0";
        l.price2 = l.memberPrice;
        l.lineMark = l.lineKind == kKindReturnCode ? kMarkReturn : kMarkPlain;
      }
    }

    const bool fullRate = l.discount.empty() || LineTakesNoDiscount(l) || p.isZero() || q == 0;
    const double r = fullRate ? 100 : l.rate;
    const bool memberPriced = sale.ismember && m > Money() && q > 0;

    Money u = p;
    Money amount;  // the line amount as its cell shows it
    if (!isReturnOfOrder) {
      Money a;
      if (g > 0 && g >= q) {
        u = Money();
        l.giftUnits = QuantityCell(q);
      } else {
        const double paying = q - g;
        u = memberPriced ? m : p;
        a = memberPriced ? Times(m, paying) : Times(p, paying * r / 100);
        l.giftUnits = QuantityCell(g);
      }
      if (!a.isZero()) a = ApplyRounding(a, rounding);
      // A special price wins over the member price, the discount and the rounding.
      if (special && q > 0 && g < q) a = Times(*special, q - g);
      amount = a.roundedToFen();
      l.subtotal = MoneyCell(amount);
    } else {
      amount = CellMoney(l.subtotal);
    }
    if (l.specialFlag == "-1") t.specialSum += amount;

    t.quantity += q;
    t.listTotal += Times(p, q);
    t.unitTotal += Times(u, q);
    due += amount;
    if (sale.ismember && m > Money()) {
      t.noDiscount += Times(m, q);
    } else if (LineTakesNoDiscount(l)) {
      t.noDiscount += Times(p, q);
    }
  }

  // For every full threshold amount, the reduction off.
  if (s.thresholdOn && s.thresholdAmount > Money() && due >= s.thresholdAmount) {
    const Money base = s.thresholdSkipsSpecial ? due - t.specialSum : due;
    const int64_t n = base > Money() ? base.units() / s.thresholdAmount.units() : 0;
    due -= Money::FromUnits(s.thresholdReduction.units() * n);
  }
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
  auto adjustable = [](const SaleLine& l) { return l.lineKind != kKindReturnOrder; };
  Money sum;
  int first = -1;
  int largest = -1;  // the first of equal largest amounts above 0
  Money largestAmount;
  for (size_t i = 0; i < sale.lines.size(); ++i) {
    SaleLine& l = sale.lines[i];
    Money a = CellMoney(l.subtotal);
    if (adjustable(l)) {
      a = s.round1 ? RoundQuzheng(a) : RoundS4r5(a);
      l.subtotal = MoneyCell(a);
      if (first < 0) first = static_cast<int>(i);
      if (a > Money() && (largest < 0 || a > largestAmount)) {
        largest = static_cast<int>(i);
        largestAmount = a;
      }
    }
    sum += a;
  }
  const Money d = sale.totals.due - sum;
  const int target = largest >= 0 ? largest : first;
  if (d.isZero() || target < 0) return;
  SaleLine& l = sale.lines[target];
  l.subtotal = MoneyCell(CellMoney(l.subtotal) + d);
}

Money SaleCostTotal(const Sale& sale) {
  Money sum;
  for (const SaleLine& l : sale.lines) sum += CellMoney(l.costTotal);
  return sum;
}

double ComputeSalePoints(Sale& sale, const TillSettings& s, const QDate& today) {
  const bool holiday = s.holidayDoubleOn && s.holidayFrom.isValid() && s.holidayTo.isValid() &&
                       s.holidayFrom <= today && today <= s.holidayTo;
  const bool birthday = sale.isbirthday && s.birthdayDoubleOn;
  const double f = holiday || birthday ? 2 : 1;
  double points = 0;
  for (const SaleLine& l : sale.lines) {
    if (l.earnsPoints != "-1" || l.addup_rate == "0") continue;
    const double rate = ParseDecimal(l.addup_rate).value_or(0);
    if (rate == 0) continue;
    points += CellMoney(l.subtotal).toDouble() / rate * f;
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
