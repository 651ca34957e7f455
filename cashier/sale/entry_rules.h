#pragma once
// The rules of the quantity, price and discount dialogs and of the payment
// check, as plain functions: the dialogs only show what these decide.
#include <QDateTime>
#include <optional>
#include <string>

#include "cashier/sale/pricing_data.h"
#include "cashier/sale/rounding.h"
#include "cashier/sale/sale_edit.h"
#include "cashier/sale/sale_line.h"
#include "cashier/sale/till_settings.h"

namespace shop::till {

inline constexpr const char* kDiscountTooLow = "折扣过低，系统不允许，请修改";
inline constexpr const char* kQuantityFormatWrong = "数量格式不对，请重新填写";
inline constexpr const char* kPriceFormatWrong = "价格格式不对，请重新填写";

// ---- bounds ----
// What one entry of the sale may hold; the sale engine and every reader of
// sale lines (typed, pushed, held) keep to these.
// The largest quantity one line takes, and what a larger one is told
// wherever it is typed or reached (the quantity dialog, the return window,
// the engine).
inline constexpr double kMaxLineQuantity = 99999;
inline constexpr const char* kQuantityTooLarge = "数量不能超过99999";
// The largest price one unit takes, and the most decimals a typed price has.
inline constexpr Money kMaxUnitPrice = kMaxMoney;
inline constexpr int kPriceDecimals = 2;

// A typed price: digits with at most one "." and at most kPriceDecimals
// after it, not above kMaxUnitPrice; an empty text is 0. None when the text
// does not read as such a price ("1.2.3", ".", "..", too many digits).
std::optional<Money> ReadPriceText(const std::string& text);

// What a line of each kind holds as the boxes and the engine make it; lines
// that come back from a file (held sales) are held to the same. A sold line
// (a count-card use too) never has a quantity below 0, though its amount may
// go below 0 where a threshold reduction is spread onto it. A returned line
// never has a quantity or an amount above 0, and its rate may pass 100 (what
// was paid, over today's price).
struct LineBounds {
  double minQuantity;
  double maxQuantity;
  Money minAmount;
  Money maxAmount;
  double maxRate;  // percent
};
constexpr LineBounds BoundsOfLine(LineKind kind) {
  return kind == LineKind::Sold ? LineBounds{0, kMaxLineQuantity, -kMaxMoney, kMaxMoney, 100}
                                : LineBounds{-kMaxLineQuantity, 0, -kMaxMoney, Money(), 10000};
}

// ---- quantity dialog ----

// Keys the quantity and price boxes take: digits, "." and Backspace.
bool IsDecimalKey(char c);

struct QuantityCheck {
  enum class Verdict {
    Ignore,   // empty box: OK does nothing
    Invalid,  // show `message`, clear the box, keep the dialog open
    Delete,   // 0: the line goes
    Set,      // the line takes `quantity`
  };
  Verdict verdict = Verdict::Ignore;
  double quantity = 0;
  std::string message;
};
QuantityCheck CheckQuantityText(const std::string& text);

// Applies a checked quantity to a line (Set) or deletes it (Delete).
void ApplyQuantity(Sale& sale, int index, const QuantityCheck& check);

// ---- price dialog ----

// The price (ReadPriceText: an empty box is 0) and the quantity text, "1"
// when it does not read as a number. None when the price does not read:
// the dialog says kPriceFormatWrong and adds nothing.
std::optional<PriceEntry> ReadPriceEntry(const std::string& priceText, const std::string& quantityText);

// ---- discount dialog ----

struct DiscountContext {
  bool wholeOrder = false;
  Money before;      // zhekou_qian: the amount the rate applies to
  Money noDiscount;  // nodis: the part that takes no discount
  int minDiscount = 0;
  RoundingOptions rounding;
};

struct DiscountOpen {
  bool ok = false;
  std::string message;  // when not ok: the information box to show
  DiscountContext context;
  std::string caption;     // "折扣[整单]" / "折扣[单品]"
  std::string presetRate;  // the rate box's first text ("" none)
  std::string info;        // infoLbl
};
// Whole order: the unit total less the part that takes no discount (both
// from the last recomputation).
DiscountOpen OpenWholeOrderDiscount(const Sale& sale, const TillSettings& settings);
// The selected line: price x quantity; refused for goods that take no discount.
DiscountOpen OpenLineDiscount(const Sale& sale, int index, const TillSettings& settings);

// After each key in the rate box.
struct RateTyped {
  enum class Kind {
    Nothing,  // one digit, or not a rate: nothing is checked or filled
    Refused,  // below the lowest rate: show `message`, clear the rate and discount boxes
    Filled,   // the discount box takes `discountAmount`
    Full,     // "0": the discount box takes the whole amount, focus goes to OK
  };
  Kind kind = Kind::Nothing;
  std::string message;
  std::string discountAmount;
  double rate = 0;
};
RateTyped OnRateTyped(const DiscountContext& ctx, const std::string& rateText);

// After each change of the discount amount: the amount to pay, or (a
// discount above the amount) both boxes cleared.
struct DiscountAmountChange {
  bool clearBoth = false;
  std::string pay;
};
DiscountAmountChange OnDiscountAmountChanged(const DiscountContext& ctx, const std::string& discountText);

struct PayCheck {
  bool ok = false;
  std::string message;  // when refused
  double rate = 100;    // dis_rate: the exact rate the amount implies
  Money pay;
  std::string payText;  // the amount box rewritten "0.00"
};
// Leaving the discount or pay box with a pay amount: the rate it implies
// must not be below the lowest rate.
PayCheck CheckPayAmount(const DiscountContext& ctx, const std::string& payText);
// OK: nothing happens for an empty pay box (ok false, no message); otherwise
// the same check as on leaving the box, and a rate of 0 is refused as well,
// so a discount that skipped the box's own check cannot pass here.
PayCheck CheckDiscountAtOk(const DiscountContext& ctx, const std::string& payText);

// The line takes the checked rate and amount. Run GoodsCount afterwards: it
// keeps the line at this rate.
void ApplyLineDiscount(Sale& sale, int index, const PayCheck& check);
// Every discountable line takes the checked rate, the sale is recomputed,
// the amount due becomes the pay amount (a single line takes it exactly) and
// the lines are made to add up to it.
void ApplyWholeOrderDiscount(Sale& sale, const PayCheck& check, PricingData& data,
                             const TillSettings& settings, const QDateTime& now);

// ---- payment check ----

struct PaymentCheck {
  bool ok = false;
  std::string message;     // information box, "" none
  bool clearCash = false;  // empty the cash box (and select it)
  bool focusBarcode = false;
  bool clearChange = false;  // empty the change box unless it reads "0"
  bool resetOther = false;   // the cash alone covers the sale: other means := 0
  std::optional<Money> change;
  int stage = 0;  // the new EntryStage, 0 unchanged
};
// Compared in Money throughout: 0.70 cash and 0.10 by card pay 0.80.
PaymentCheck CheckPayment(const PaymentBoxes& pay, Money due, bool hasLines);

}  // namespace shop::till
