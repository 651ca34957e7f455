/*
 * Converts a sale line between its typed fields and its seventeen texts, and resets a sale or its
 * member state. SaleLineCells writes each cell; SaleLineFromCells reads them back, and recovers
 * the rate and the member price when the caller has no stored values. Yes/no flags are written as
 * "-1" or "0", and only "-1" reads back as yes. The cost total keeps its number of decimals:
 * DecimalsText writes it, and DecimalsOf counts it again on the way back.
 */
#include "cashier/sale/sale_line.h"

#include <cmath>
#include <cstdio>

#include "common/core/text/numbers.h"

namespace shop::till {
namespace {

// An amount in 0..4 decimals, halves away from zero; never a minus before 0.
std::string DecimalsText(Money m, int decimals) {
  if (decimals == 2) return m.text2();
  int64_t step = 1;
  // step is 10 to the power (4 - decimals), so the amount's units are read as ten-thousandths.
  for (int i = decimals; i < 4; ++i) step *= 10;
  // Unsigned: the magnitude of the lowest int64 has no int64.
  const uint64_t u = m.units() < 0 ? 0 - static_cast<uint64_t>(m.units()) : static_cast<uint64_t>(m.units());
  const auto ustep = static_cast<uint64_t>(step);
  // Rounds the magnitude half up. For example, 12345 units at 3 decimals gives step 10: 1234 plus
  // 1 (the remainder 5, doubled, is at least 10) = 1235.
  const auto scaled = static_cast<int64_t>(u / ustep + ((u % ustep) * 2 >= ustep ? 1 : 0));
  int64_t unit = 1;
  for (int i = 0; i < decimals; ++i) unit *= 10;
  char buf[48];
  // A negative amount that rounds to 0 prints "0", so no "-0" appears.
  const char* sign = m.units() < 0 && scaled != 0 ? "-" : "";
  if (decimals == 0) {
    std::snprintf(buf, sizeof buf, "%s%lld", sign, static_cast<long long>(scaled));
  } else {
    // The fraction is zero-padded to the decimals' width: 1235 at 3 decimals prints "1.235", and
    // 50 prints "0.050".
    std::snprintf(buf, sizeof buf, "%s%lld.%0*lld", sign, static_cast<long long>(scaled / unit), decimals,
                  static_cast<long long>(scaled % unit));
  }
  return buf;
}

// The decimals a money text was written with (0..4).
int DecimalsOf(const std::string& text) {
  const size_t dot = text.find('.');
  if (dot == std::string::npos) return 0;
  size_t n = 0;
  // Counts the digits after the first dot up to the first non-digit, then caps the count at 4.
  // "12.3456789" gives 4, "3." gives 0, and "5" gives 0.
  for (size_t i = dot + 1; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) ++n;
  return static_cast<int>(std::min<size_t>(n, 4));
}

std::string Flag(bool on) { return on ? "-1" : "0"; }

// The rate a line's texts imply, for lines that come back without one.
double RateFromCells(const SaleLine& l, const std::string& discountText) {
  // Lines whose amount does not follow from price × quantity × rate keep the whole rate shown in
  // the text (100 when it does not read).
  const double fromCell = ParseDecimal(discountText).value_or(100);
  if (l.noDiscount || l.special || l.giftUnits != 0) return fromCell;
  if (l.memberPrice && *l.memberPrice > Money()) return fromCell;
  const double pq = l.price.toDouble() * l.quantity;
  if (pq == 0) return fromCell;
  // Otherwise the rate is worked out from the amount. Price 10, quantity 3 and subtotal 27 give 27
  // / 30 × 100 = 90. A zero price or zero quantity falls back to the text.
  return l.subtotal.toDouble() / pq * 100;
}

}  // namespace

// A count-card use stands for no goods (id -1); its texts keep the short
// number forms it was made with.
bool IsCountCardLine(const SaleLine& l) { return l.goods_id == -1; }

std::string MemberPriceText(const std::optional<Money>& m) { return m ? m->text2() : std::string(); }

std::optional<Money> MemberPriceFromText(const std::string& text) {
  // An empty text means no member price, which mirrors the "" that MemberPriceText writes for
  // none.
  if (text.empty()) return std::nullopt;
  return ParseMoneyValue(text);
}

SaleLineCellList SaleLineCells(const SaleLine& l) {
  const bool countCard = IsCountCardLine(l);
  SaleLineCellList c;
  c[kCellBarcode] = l.barcode;
  c[kCellName] = l.name;
  // A count-card line writes its price and commission as short numbers; every other line uses two
  // decimals.
  c[kCellPrice] = countCard ? NumberText(l.price.toDouble()) : l.price.text2();
  c[kCellPrice2] = MemberPriceText(l.price2);
  // On return lines, a rate from 0 to 9 is written with two digits ("05"); sold lines write it
  // plainly ("5").
  if (l.isReturn() && l.discount < 10 && l.discount >= 0) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", l.discount);
    c[kCellDiscount] = buf;
  } else {
    c[kCellDiscount] = std::to_string(l.discount);
  }
  c[kCellQuantity] = NumberText(l.quantity);
  c[kCellSubtotal] = l.subtotal.text2();
  c[kCellCostprice] = l.costprice ? NumberText(l.costprice->toDouble()) : std::string();
  // Written with the line's own decimals; SaleLineFromCells reads the same count back through
  // DecimalsOf.
  c[kCellCostTotal] = DecimalsText(l.costTotal, l.costTotalDecimals);
  c[kCellIfdis] = Flag(l.noDiscount);
  c[kCellEarnsPoints] = Flag(l.earnsPoints);
  c[kCellAddupRate] = l.addup_rate ? NumberText(*l.addup_rate) : std::string();
  c[kCellGoodsId] = std::to_string(l.goods_id);
  c[kCellSpecialFlag] = Flag(l.special);
  c[kCellTicheng] = countCard ? NumberText(l.ticheng.toDouble()) : l.ticheng.text2();
  c[kCellGiftUnits] = NumberText(l.giftUnits);
  c[kCellLineKind] = std::to_string(static_cast<int>(l.kind));
  return c;
}

SaleLine SaleLineFromCells(const SaleLineCellList& c, int lineMark, std::optional<double> rate,
                           std::optional<std::string> memberPrice) {
  SaleLine l;
  l.barcode = c[kCellBarcode];
  l.name = c[kCellName];
  l.price = ParseMoneyValue(c[kCellPrice]);
  l.price2 = MemberPriceFromText(c[kCellPrice2]);
  // The rate text is rounded to a whole number, and a text that does not read counts as 100 (no
  // discount).
  l.discount = static_cast<int>(std::lround(ParseDecimal(c[kCellDiscount]).value_or(100)));
  const std::optional<double> q = ParseDecimal(c[kCellQuantity]);
  // The quantity is the only cell whose failure to read refuses the whole line.
  if (!q) throw SaleError("\"" + c[kCellQuantity] + "\" 不是有效的数量");
  l.quantity = *q;
  l.subtotal = ParseMoneyValue(c[kCellSubtotal]);
  if (!c[kCellCostprice].empty()) l.costprice = ParseMoneyValue(c[kCellCostprice]);
  l.costTotal = ParseMoneyValue(c[kCellCostTotal]);
  l.costTotalDecimals = DecimalsOf(c[kCellCostTotal]);
  l.noDiscount = c[kCellIfdis] == "-1";
  l.earnsPoints = c[kCellEarnsPoints] == "-1";
  // An empty cell stays as none, while a non-empty cell that does not read becomes 0.
  if (!c[kCellAddupRate].empty()) l.addup_rate = ParseDecimal(c[kCellAddupRate]).value_or(0);
  l.goods_id = ParseWholeNumber(c[kCellGoodsId]).value_or(0);
  l.special = c[kCellSpecialFlag] == "-1";
  l.ticheng = ParseMoneyValue(c[kCellTicheng]);
  l.giftUnits = ParseDecimal(c[kCellGiftUnits]).value_or(0);
  const std::string& kind = c[kCellLineKind];
  // Any text other than "2" or "3", including "1", reads as a sold line.
  l.kind = kind == "2" ? LineKind::ReturnOrder : kind == "3" ? LineKind::ReturnCode : LineKind::Sold;
  l.lineMark = lineMark;
  // A stored member price wins. Without one, price2 stands for the member price only on a line
  // that is not special, because on a special line price2 holds the special price. A special line
  // with no stored price gets no member price.
  if (memberPrice) {
    l.memberPrice = MemberPriceFromText(*memberPrice);
  } else if (!l.special) {
    l.memberPrice = l.price2;
  }
  l.rate = rate ? *rate : RateFromCells(l, c[kCellDiscount]);
  return l;
}

void ClearMember(Sale& sale) {
  sale.ismember = false;
  sale.isbirthday = false;
  sale.card_id.clear();
  sale.mtype.clear();
  sale.mbatch.clear();
  sale.mem_tel.clear();
  sale.zhekou.clear();
  sale.memberRowid = 0;
  sale.OfferWxCardQr = false;
  sale.cika = false;
  sale.countUse.reset();
  sale.jifen = 0;
  sale.kayuE = Money();
  sale.jf_addup = 0;
  sale.totals.noDiscount = Money();
  // The stored-value payment box is emptied together with the card it pays from.
  sale.pay.stored.clear();
}

void ClearSale(Sale& sale) {
  // The change of the sale just settled stays on show.
  const auto change = sale.totals.change;
  // Everything else goes back to the defaults: no lines, no member, nothing selected, and empty
  // payment boxes.
  sale = Sale{};
  sale.totals.change = change;
}

}  // namespace shop::till
