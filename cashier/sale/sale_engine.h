#pragma once
// The sale engine as the till window uses it: each change of the sale
// followed by the recomputation, over one PricingData and the till's settings.
#include <QDateTime>
#include <optional>
#include <string>

#include "cashier/sale/entry_rules.h"
#include "cashier/sale/goods_lookup.h"
#include "cashier/sale/pricing.h"
#include "cashier/sale/sale_edit.h"

namespace shop::till {

// The bounds every change of the sale is held to.
inline constexpr const char* kLineAmountBeyondBound = "单品金额超出范围，不能超过1000000000000.00";
inline constexpr const char* kDueBeyondBound = "应收金额超出范围，不能超过1000000000000.00";
inline constexpr const char* kLineQuantityBeyondBound = kQuantityTooLarge;

// A change of the sale that would take it beyond a bound; the sale is as it
// was before the change. The text says which bound.
class SaleRefused : public SaleError {
 public:
  using SaleError::SaleError;
};

// Throws SaleRefused when a line's quantity is beyond kMaxLineQuantity either
// way, a line's amount or the amount due beyond the money bound.
void CheckSaleBounds(const Sale& sale);

struct ScanOutcome {
  CodeResult code;           // what the code found (Add when goods were added or raised)
  StockNotice notice;        // status line, and a stock warning to show first
  bool needsPrice = false;   // new line of goods priced 0: ask the price, then AddGoods with it
  AddOutcome added;          // the line added or raised
  std::string quantityText;  // the recomputation's result when the sale changed
};

// Every change below is worked out on a copy of the sale and becomes the sale
// only when its recount succeeds within the bounds; otherwise it throws
// (SaleRefused, or the error of the look-up) and the sale is unchanged.
class SaleEngine {
 public:
  SaleEngine(PricingData& data, const TillSettings& settings) : data_(data), settings_(settings) {}

  PricingData& data() { return data_; }
  const TillSettings& settings() const { return settings_; }

  // Enter in the code box with a code.
  ScanOutcome Scan(Sale& sale, const std::string& code, const QDateTime& now);
  // Goods chosen in the pick grid, or again after the price dialog with its entry.
  ScanOutcome AddGoods(Sale& sale, const GoodsRow& goods, const QDateTime& now,
                       const std::optional<PriceEntry>& entry = std::nullopt);
  // Goods pushed from the phone app (no stock warning, no price dialog);
  // nothing happens for an id or quantity that is not above 0 or goods that
  // do not exist (hidden goods do).
  std::optional<ScanOutcome> AddAppGoods(Sale& sale, int64_t goodsId, int64_t quantity, const QDateTime& now);

  std::string Recount(Sale& sale, const QDateTime& now);
  std::string ChangeQuantity(Sale& sale, int index, const QuantityCheck& check, const QDateTime& now);
  std::string Delete(Sale& sale, int index, const QDateTime& now);
  std::string ApplyLineDiscount(Sale& sale, int index, const PayCheck& check, const QDateTime& now);
  void ApplyWholeOrderDiscount(Sale& sale, const PayCheck& check, const QDateTime& now);
  // A card was applied (or taken off): lines to the member's rate, recomputed,
  // the amount due spread over the lines.
  std::string ApplyMember(Sale& sale, const QDateTime& now);

 private:
  template <typename Change>
  auto Commit(Sale& sale, Change&& change, bool checkBounds = true) -> decltype(change(sale));

  PricingData& data_;
  const TillSettings& settings_;
};

}  // namespace shop::till
