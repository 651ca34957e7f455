/*
 * Holds the till's entry rules apart from any widget: reading quantity and price texts, preparing
 * and driving the discount dialog, writing its answer into a sale, and checking a payment. For a
 * discount, OpenWholeOrderDiscount or OpenLineDiscount builds the DiscountContext. OnRateTyped,
 * OnDiscountAmountChanged, CheckPayAmount and CheckDiscountAtOk then turn the text of one box into
 * the others, and ApplyLineDiscount or ApplyWholeOrderDiscount writes the checked rate and amount.
 * The discount functions only read the context; the Apply functions change the sale.
 */
#include "cashier/sale/entry_rules.h"

#include <cmath>

#include "cashier/sale/pricing.h"
#include "cashier/sale/rounding.h"
#include "common/core/text/ascii_trim.h"
#include "common/core/text/numbers.h"

namespace shop::till {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The rate an amount to pay implies, computed on the exact amounts so that
// a whole-number rate comes out whole.
double ImpliedRate(const DiscountContext& ctx, Money pay) {
  // Nothing to discount gives rate 100. With before 100.00, noDiscount 20.00 and pay 105.00, the
  // rate is (105 - 20) * 100 / 100 = 85.
  if (ctx.before <= Money()) return 100;
  return static_cast<double>((pay - ctx.noDiscount).units()) * 100.0 /
         static_cast<double>(ctx.before.units());
}

}  // namespace

bool IsDecimalKey(char c) { return IsDigit(c) || c == '.' || c == '\b'; }

QuantityCheck CheckQuantityText(const std::string& text) {
  QuantityCheck c;
  const std::string t = Trimmed(text);
  // An empty text returns the check unchanged from its default.
  if (t.empty()) return c;
  bool plain = true;
  // Only digits and dots pass, so a sign, an inner space or a comma makes the text invalid.
  for (char ch : t) plain = plain && (IsDigit(ch) || ch == '.');
  const auto q = plain ? ParseDecimal(t) : std::nullopt;
  if (!q) {
    c.verdict = QuantityCheck::Verdict::Invalid;
    c.message = kQuantityFormatWrong;
    return c;
  }
  // A line beyond the largest quantity is a slip of the keyboard, not a sale.
  if (*q > kMaxLineQuantity) {
    c.verdict = QuantityCheck::Verdict::Invalid;
    c.message = kQuantityTooLarge;
    return c;
  }
  c.quantity = *q;
  // A quantity of zero means deleting the line.
  c.verdict = *q == 0 ? QuantityCheck::Verdict::Delete : QuantityCheck::Verdict::Set;
  return c;
}

void ApplyQuantity(Sale& sale, int index, const QuantityCheck& check) {
  // An index out of range leaves the sale untouched.
  if (index < 0 || index >= static_cast<int>(sale.lines.size())) return;
  if (check.verdict == QuantityCheck::Verdict::Delete) {
    DeleteLine(sale, index);
  } else if (check.verdict == QuantityCheck::Verdict::Set) {
    ChangeLineQuantity(sale.lines[index], check.quantity);
  }
}

std::optional<Money> ReadPriceText(const std::string& text) {
  const std::string t = Trimmed(text);
  // Read digit by digit: a double would round a long text before the bound is checked.
  int64_t whole = 0;
  int64_t fraction = 0;
  int decimals = 0;
  int digits = 0;
  bool point = false;
  for (char c : t) {
    if (c == '.') {
      if (point) return std::nullopt;
      point = true;
      continue;
    }
    if (!IsDigit(c)) return std::nullopt;
    ++digits;
    if (point) {
      if (++decimals > kPriceDecimals) return std::nullopt;
      fraction = fraction * 10 + (c - '0');
    } else {
      whole = whole * 10 + (c - '0');
      // The bound is checked after each whole digit, so the int64 cannot overflow before the text
      // is refused.
      if (whole > kMaxUnitPrice.units() / Money::kScale) return std::nullopt;
    }
  }
  // An empty text reads as a zero price, while a lone "." has no digit and gives none.
  if (t.empty()) return Money();
  if (digits == 0) return std::nullopt;
  // "3.5" has whole 3 and fraction 5 with one decimal, padded to 5000.
  for (int i = decimals; i < 4; ++i) fraction *= 10;
  const Money price = Money::FromUnits(whole * Money::kScale + fraction);
  if (price > kMaxUnitPrice) return std::nullopt;
  return price;
}

std::optional<PriceEntry> ReadPriceEntry(const std::string& priceText, const std::string& quantityText) {
  const std::optional<Money> price = ReadPriceText(priceText);
  if (!price) return std::nullopt;
  PriceEntry e;
  e.price = *price;
  const std::string q = Trimmed(quantityText);
  // An unreadable quantity becomes "1".
  e.quantityText = ParseDecimal(q) ? q : "1";
  return e;
}

namespace {

void PresetFromPolicy(const Sale& sale, const TillSettings& s, DiscountOpen& o) {
  // A rate is preset only when the sale carries one and the discount policy is on.
  if (!sale.zhekou.empty() && s.discountPolicyOn) {
    o.presetRate = sale.zhekou;
    o.info = "说明：已根据积分政策自动设置折扣率";
  }
}

}  // namespace

DiscountOpen OpenWholeOrderDiscount(const Sale& sale, const TillSettings& s) {
  DiscountOpen o;
  o.ok = true;
  o.context.wholeOrder = true;
  // before leaves out the amount of goods that take no discount; those amounts are added back
  // whenever a pay amount is derived.
  o.context.before = sale.totals.unitTotal - sale.totals.noDiscount;
  o.context.noDiscount = sale.totals.noDiscount;
  o.context.minDiscount = s.minDiscount;
  o.context.rounding = RoundingOf(s);
  o.caption = "折扣[整单]";
  PresetFromPolicy(sale, s, o);
  return o;
}

DiscountOpen OpenLineDiscount(const Sale& sale, int index, const TillSettings& s) {
  DiscountOpen o;
  if (index < 0 || index >= static_cast<int>(sale.lines.size())) return o;
  const SaleLine& l = sale.lines[index];
  if (l.noDiscount) {
    o.message = "本商品不参与打折。";
    return o;
  }
  o.ok = true;
  o.context.wholeOrder = false;
  // The line's own price times its quantity; noDiscount is not set for a single line.
  o.context.before = l.price.times(l.quantity);
  o.context.minDiscount = s.minDiscount;
  o.context.rounding = RoundingOf(s);
  o.caption = "折扣[单品]";
  PresetFromPolicy(sale, s, o);
  return o;
}

RateTyped OnRateTyped(const DiscountContext& ctx, const std::string& rateText) {
  RateTyped r;
  const std::string t = Trimmed(rateText);
  // Only an exact two-digit rate acts. With before 200.00 and "85", pay is 200 - 200 * 0.15 =
  // 170.00 after rounding, so the discount amount is "30.00"; a single digit other than "0" waits
  // for the second.
  if (t.size() == 2 && IsDigit(t[0]) && IsDigit(t[1])) {
    const int rate = (t[0] - '0') * 10 + (t[1] - '0');
    if (rate < ctx.minDiscount) {
      r.kind = RateTyped::Kind::Refused;
      r.message = kDiscountTooLow;
      return r;
    }
    const Money z = ctx.before;
    const Money p = ApplyRoundingInForce(z - z.times((100.0 - rate) / 100), ctx.rounding);
    r.kind = RateTyped::Kind::Filled;
    r.rate = rate;
    r.discountAmount = (z - p).text2();
  } else if (t == "0") {
    r.kind = RateTyped::Kind::Full;
    r.rate = 0;
    r.discountAmount = ctx.before.text2();
  }
  return r;
}

DiscountAmountChange OnDiscountAmountChanged(const DiscountContext& ctx, const std::string& discountText) {
  DiscountAmountChange c;
  const std::string t = Trimmed(discountText);
  if (t.empty()) {
    // An empty amount gives the full pay, before plus noDiscount.
    c.pay = NumberText((ctx.before + ctx.noDiscount).toDouble());
    return c;
  }
  const Money pay = ctx.before - ParseMoneyValue(t) + ctx.noDiscount;
  // A discount larger than the total asks the dialog to clear both boxes.
  if (pay < Money()) {
    c.clearBoth = true;
    return c;
  }
  c.pay = ApplyRoundingInForce(pay, ctx.rounding).text2();
  return c;
}

PayCheck CheckPayAmount(const DiscountContext& ctx, const std::string& payText) {
  PayCheck c;
  const std::string t = Trimmed(payText);
  if (t.empty()) return c;
  // The pay amount is rounded to fen before the rate is derived from it.
  c.pay = ParseMoneyValue(t).roundedToFen();
  c.payText = c.pay.text2();
  c.rate = ImpliedRate(ctx, c.pay);
  if (c.rate < ctx.minDiscount) {
    c.message = kDiscountTooLow;
    return c;
  }
  c.ok = true;
  return c;
}

PayCheck CheckDiscountAtOk(const DiscountContext& ctx, const std::string& payText) {
  PayCheck c = CheckPayAmount(ctx, payText);
  // At OK, a rate at or below 0 is refused when there is something to discount, whatever
  // minDiscount allows.
  if (c.ok && ctx.before > Money() && c.rate <= 0) {
    c.ok = false;
    c.message = kDiscountTooLow;
  }
  return c;
}

void ApplyLineDiscount(Sale& sale, int index, const PayCheck& check) {
  if (!check.ok || index < 0 || index >= static_cast<int>(sale.lines.size())) return;
  SaleLine& l = sale.lines[index];
  // The line takes the checked pay as its subtotal directly, with no recomputation from its price.
  l.discount = WholeRate(check.rate);
  l.rate = check.rate;
  l.subtotal = check.pay;
}

void ApplyWholeOrderDiscount(Sale& sale, const PayCheck& check, PricingData& data, const TillSettings& s,
                             const QDateTime& now) {
  if (!check.ok) return;
  for (SaleLine& l : sale.lines) {
    if (l.noDiscount) {
      l.discount = 100;
      l.rate = 100;
    } else {
      l.discount = WholeRate(check.rate);
      l.rate = check.rate;
      // Each discountable line is priced at the rate and rounded to fen; lines that take no
      // discount keep their subtotal.
      l.subtotal = l.price.times(l.quantity * check.rate / 100).roundedToFen();
    }
  }
  GoodsCount(sale, data, s, now);
  // A single line takes the pay amount exactly.
  if (sale.lines.size() == 1) sale.lines.front().subtotal = check.pay;
  sale.totals.due = check.pay;
  sale.totals.change = ChangeFor(sale.pay, check.pay);
  Money sum;
  for (const SaleLine& l : sale.lines) sum += l.subtotal;
  // When rounding makes the lines' sum differ from the pay amount, MoneyOpt is run over the sale.
  if (sum != check.pay) MoneyOpt(sale, s);
}

PaymentCheck CheckPayment(const PaymentBoxes& pay, Money due, bool hasLines) {
  PaymentCheck c;
  // An empty cash box or an empty sale clears the cash box and sends the focus back to the
  // barcode.
  if (Trimmed(pay.cash).empty() || !hasLines) {
    c.clearCash = true;
    c.focusBarcode = true;
    return c;
  }
  const Money cash = ParseMoneyValue(pay.cash);
  const Money other = ParseMoneyValue(pay.other);
  const Money stored = ParseMoneyValue(pay.stored);
  // With due 50, cash 30, other 15 and stored 0, the change is -5, which is refused as not enough.
  Money change = cash + other + stored - due;
  if (change < Money()) {
    c.message = "金额不够，请确认是否是输入错误！";
    c.clearCash = true;
    c.clearChange = true;
    c.stage = 2;
    return c;
  }
  // When cash alone covers the amount due, the other box is reset and left out of the change: due
  // 50, cash 60 and other 10 give change 10.
  if (cash >= due) {
    c.resetOther = true;
    change = cash + stored - due;
  }
  c.ok = true;
  c.change = change;
  c.stage = 3;
  return c;
}

}  // namespace shop::till
