#pragma once
// One line of the till's current sale, and the sale itself, as plain data.
// A line holds typed values; its seventeen texts (the sale list, held orders,
// receipts) come from one pair of conversions.
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/core/text/money.h"
#include "common/core/user_error.h"

namespace shop::till {

// A line's text that must be a number was not one (a held order or a file
// brought it back damaged).
class SaleError : public UserRefusal {
 public:
  using UserRefusal::UserRefusal;
};

// The state picture of a row.
enum LineMark { kMarkPlain = 0, kMarkReturn = 1, kMarkSpecial = 2 };

enum class LineKind {
  Sold = 1,         // also a count-card use
  ReturnOrder = 2,  // return of a line of an earlier order
  ReturnCode = 3,   // return of goods picked by code
};

// The seventeen texts of a line, in their fixed order.
enum SaleCell {
  kCellBarcode = 0,
  kCellName,
  kCellPrice,
  kCellPrice2,
  kCellDiscount,
  kCellQuantity,
  kCellSubtotal,
  kCellCostprice,
  kCellCostTotal,
  kCellIfdis,
  kCellEarnsPoints,
  kCellAddupRate,
  kCellGoodsId,
  kCellSpecialFlag,
  kCellTicheng,
  kCellGiftUnits,
  kCellLineKind,
};
inline constexpr int kSaleLineCells = 17;

struct SaleLine {
  std::string barcode;
  std::string name;
  Money price;                     // unit price
  std::optional<Money> price2;     // member price above 0, or the special price in force; none shows empty
  int discount = 100;              // the rate shown, whole percent; 100 = none
  double quantity = 1;             // negative on return lines
  Money subtotal;                  // line amount
  std::optional<Money> costprice;  // goods.costprice; none for NULL
  Money costTotal;                 // cost price x quantity
  int costTotalDecimals = 2;       // a line just added shows it in three decimals
  bool noDiscount = false;         // ifdis: the goods takes no discount
  bool earnsPoints = false;
  std::optional<double> addup_rate;  // money per point; none for NULL
  int64_t goods_id = 0;
  bool special = false;  // a special price applies
  Money ticheng;         // the salesperson's commission of the line
  double giftUnits = 0;  // units made free by the member's gift scheme
  LineKind kind = LineKind::Sold;
  int lineMark = kMarkPlain;

  // The discount rate in percent at which the amount was last set, unrounded.
  // The discount text shows it as a whole number; deriving it again from the
  // rounded amount would drift on lines with free units and stick at 0 on
  // lines that were free once.
  double rate = 100;
  // The goods' own member price (none when it has none). price2 shows a
  // special price in its place while one applies, and takes this back when it
  // no longer does.
  std::optional<Money> memberPrice;
  // The receipt number a return line takes goods back from ("" for none).
  std::string returnOf;
  // The points the line gives the card at the settle (a return: minus what
  // it takes back), set with the sale's points; the order keeps it per line.
  double points = 0;

  bool isReturnOfOrder() const { return kind == LineKind::ReturnOrder; }
  bool isReturn() const { return kind != LineKind::Sold; }
};

using SaleLineCellList = std::array<std::string, kSaleLineCells>;

// A count card's use: the one line that stands for no goods.
bool IsCountCardLine(const SaleLine& line);

// The one pair of conversions between a line and its seventeen texts, as the
// sale list shows them, held orders store them and receipts print them.
SaleLineCellList SaleLineCells(const SaleLine& line);
// A line from its texts, as a held order brings it back. Throws SaleError for
// a quantity that is not a number. Without a stored rate the rate is derived
// from the texts; without a stored member price the price2 text stands for it
// unless it held a special price.
SaleLine SaleLineFromCells(const SaleLineCellList& cells, int lineMark, std::optional<double> rate = {},
                           std::optional<std::string> memberPrice = {});
// A stored member price as its text ("" for none), and back.
std::string MemberPriceText(const std::optional<Money>& m);
std::optional<Money> MemberPriceFromText(const std::string& text);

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

// Empties the sale after it is settled, held or cleared: lines, member, payment.
void ClearSale(Sale& sale);
// Takes the member off the sale (the card box emptied).
void ClearMember(Sale& sale);

}  // namespace shop::till
