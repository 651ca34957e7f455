#pragma once
// One line of the till's current sale, and the sale itself, as plain data.
// The window shows the cells; held orders, receipts and the order saving read
// them by their fixed order.
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/text/money.h"

namespace shop::till {

// A cell that the engine itself always writes as a number was not one.
class SaleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The state picture of a row.
enum LineMark { kMarkPlain = 0, kMarkReturn = 1, kMarkSpecial = 2 };

inline constexpr const char* kKindSold = "1";         // also a count-card use
inline constexpr const char* kKindReturnOrder = "2";  // return of a line of an earlier order
inline constexpr const char* kKindReturnCode = "3";   // return of goods picked by code

struct SaleLine {
  // The seventeen cells, in their order.
  std::string barcode;      // goods barcode
  std::string name;         // goods name
  std::string price;        // unit price, "0.00"
  std::string price2;       // member price when above 0, or the special price in force; empty when none
  std::string discount;     // whole-number percent, "100" = none
  std::string quantity;     // negative on return lines
  std::string subtotal;     // line amount, "0.00"
  std::string costprice;    // goods.costprice as read
  std::string costTotal;    // cost price x quantity
  std::string ifdis;        // "-1" the goods takes no discount, "0" it does
  std::string earnsPoints;  // "-1" / "0"
  std::string addup_rate;   // money per point, as read
  std::string goods_id;
  std::string specialFlag;  // "-1" while a special price applies
  std::string ticheng;      // the salesperson's commission of the line, "0.00"
  std::string giftUnits;    // units made free by the member's gift scheme
  std::string lineKind;     // kKindSold, kKindReturnOrder, kKindReturnCode
  int lineMark = kMarkPlain;

  // Kept beside the cells (and by held orders with them):
  // The discount rate in percent at which the amount was last set, unrounded.
  // The discount cell shows it as a whole number; deriving it again from the
  // rounded amount would drift on lines with free units and stick at 0 on
  // lines that were free once.
  double rate = 100;
  // The goods' own member price ("0.00", or empty when none). The price2 cell
  // shows a special price in its place while one applies, and takes this back
  // when it no longer does.
  std::string memberPrice;
};

inline constexpr int kSaleLineCells = 17;
using SaleLineCellList = std::array<std::string, kSaleLineCells>;

// The cells in their fixed order.
SaleLineCellList SaleLineCells(const SaleLine& line);
// A line from its cells, as a held order brings it back. Without a stored
// rate the rate is derived from the cells once; without a stored member price
// the price2 cell stands for it unless it held a special price.
SaleLine SaleLineFromCells(const SaleLineCellList& cells, int lineMark, std::optional<double> rate = {},
                           std::optional<std::string> memberPrice = {});

// The payment boxes of the till as typed; empty means nothing typed.
struct PaymentBoxes {
  std::string cash;    // receivemoneyEdit
  std::string other;   // yinlianEdit (bank card, scan code or transfer)
  std::string stored;  // kafuEdit (the card's stored value)
};

// What the recomputation writes besides the lines.
struct SaleTotals {
  Money unitTotal;              // totalMoneyEdit: the sale at the unit prices in force
  Money listTotal;              // totalMoneyLbl: the sale at the line prices in force
  Money due;                    // realmoneyEdit: after the threshold reduction and rounding
  Money noDiscount;             // nodismoney: the part that takes no whole-order discount
  Money specialSum;             // the lines at a special price
  double quantity = 0;          // all lines' quantities
  std::string quantityText;     // the same, shortest number text (goodscountLbl)
  std::optional<Money> change;  // changeMoneyEdit; none while no cash has been typed
  bool bankCardBoxEnabled = false;
};

struct Sale {
  std::vector<SaleLine> lines;
  int selected = -1;  // the selected line, -1 none

  // Member state, set when a card is applied and cleared after each sale.
  bool ismember = false;
  std::string card_id;
  std::string mtype;   // card class name
  std::string mbatch;  // gift scheme name
  int64_t jifen = 0;   // points available, fraction dropped
  Money kayuE;         // stored-value balance
  std::string mem_tel;
  bool isbirthday = false;
  // The discount-rate box: the member's rate in percent, which new lines take
  // and the whole-order discount offers when the discount policy is on.
  std::string zhekou;
  int64_t memberRowid = 0;     // rowid of the applied member row (the saving updates that row); 0 none
  bool OfferWxCardQr = false;  // the member has no WeChat card yet: the receipt offers one
  // A count card's uses settle the sale at once; the saving takes exactly
  // these uses off the card.
  bool cika = false;
  struct CountCardUse {
    std::string card_id;
    int64_t uses = 0;
  };
  std::optional<CountCardUse> countUse;

  PaymentBoxes pay;
  SaleTotals totals;
  double jf_addup = 0;  // points of the sale, set by ComputeSalePoints
};

// Cell readers: a quantity must be a number (a cell that is not one is a
// program fault and throws SaleError); money cells read tolerantly.
double LineQuantity(const SaleLine& line);
Money CellMoney(const std::string& cell);
int64_t LineGoodsId(const SaleLine& line);
bool LineTakesNoDiscount(const SaleLine& line);

// Empties the sale after it is settled, held or cleared: lines, member, payment.
void ClearSale(Sale& sale);
// Takes the member off the sale (the card box emptied).
void ClearMember(Sale& sale);

}  // namespace shop::till
