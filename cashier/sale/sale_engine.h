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

struct ScanOutcome {
  CodeResult code;           // what the code found (Add when goods were added or raised)
  StockNotice notice;        // status line, and a stock warning to show first
  bool needsPrice = false;   // new line of goods priced 0: ask the price, then AddGoods with it
  AddOutcome added;          // the line added or raised
  std::string quantityText;  // the recomputation's result when the sale changed
};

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
  PricingData& data_;
  const TillSettings& settings_;
};

}  // namespace shop::till
