#pragma once
// Changes to the lines of the sale: adding goods (or raising the line that
// has them), setting a quantity, deleting, repricing for a member, and the
// special lines of count cards and returns. None of these recomputes the
// sale; the caller runs GoodsCount afterwards (SaleEngine does).
#include <optional>
#include <string>

#include "cashier/sale/pricing_data.h"
#include "cashier/sale/sale_line.h"
#include "cashier/sale/till_settings.h"

namespace shop::till {

// What the status line shows for goods about to be added, and the warning
// box to show first when its stock is used up ("" for none).
struct StockNotice {
  std::string status;
  std::string warning;
};
StockNotice StockNoticeFor(const GoodsRow& goods, const TillSettings& settings);

// The first line of the goods, whatever its kind; -1 when none.
int FindLine(const Sale& sale, int64_t goodsId);

// True when adding the goods makes a new line of goods priced exactly 0,
// which needs the price dialog first.
bool NeedsPriceEntry(const Sale& sale, const GoodsRow& goods);

// The price dialog's answer.
struct PriceEntry {
  Money price;
  std::string quantityText;  // "1" when it does not read as a number
};

// The whole-number discount rate that a line of goods starts at: the
// member's rate for members, the store-wide rate (a percent) when it is on —
// for members the lower of the two, or with discount on discount the
// member's rate of the store-wide rate — and 100 for goods that take no
// discount.
int LineStartRate(const Sale& sale, bool goodsTakesNoDiscount, const TillSettings& settings);

enum class AddResult { Raised, Added, NeedsPrice };
struct AddOutcome {
  AddResult result = AddResult::Added;
  int index = -1;  // the line raised or added (now the selected line)
};

// Raises the goods' line by one, or adds a new line. A new line of goods
// priced 0 needs `entry` (from the price dialog); without it nothing is
// added and the result is NeedsPrice.
AddOutcome AddSaleLine(Sale& sale, const GoodsRow& goods, const TillSettings& settings,
                       const std::optional<PriceEntry>& entry = std::nullopt);

// Goods pushed from the phone app: the quantity replaces that of the goods'
// line, or a new line is made with it (no price dialog).
AddOutcome AddAppGoodsLine(Sale& sale, const GoodsRow& goods, double quantity, const TillSettings& settings);

// A new line for goods at `price` and quantity text `quantity`.
SaleLine NewSaleLine(const Sale& sale, const GoodsRow& goods, const TillSettings& settings, Money price,
                     const std::string& quantity);

// Gives a line a new quantity: its amount keeps its amount per unit (its
// rate when it had no amount per unit), its cost follows, and its commission
// is scaled (kept when the old quantity was 0).
void ChangeLineQuantity(SaleLine& line, double quantity);

void DeleteLine(Sale& sale, int index);

// Sets every line to the rate of the member now on the sale (or the
// store-wide rate without one) when a card is applied. Goods that take no
// discount keep their amount at 100; return lines keep what was paid.
void RepriceForMember(Sale& sale, const TillSettings& settings);

// The line of a count-card use: `uses` uses, `commission` for all of them.
SaleLine MakeCountCardLine(const std::string& uses, Money commission);

// A row of the return window that becomes a return line.
struct ReturnRow {
  std::string barcode;
  std::string name;
  std::string quantity;  // positive
  std::string amount;    // positive, "0.00"
  Money unitPrice;
  std::string costprice;
  std::string costTotal;  // positive, "0.00"
  std::string ifdis;
  std::string earnsPoints;
  std::string addup_rate;
  std::string goods_id;
  std::string specialFlag;
  std::string price2;
  std::string ticheng;
  bool fromReceipt = true;  // kind "2"; false: picked by code, kind "3"
};
SaleLine MakeReturnLine(const ReturnRow& row);

}  // namespace shop::till
