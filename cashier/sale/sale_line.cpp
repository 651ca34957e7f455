#include "cashier/sale/sale_line.h"

#include <charconv>

#include "common/text/numbers.h"

namespace shop::till {
namespace {

using Cell = std::string SaleLine::*;
constexpr std::array<Cell, kSaleLineCells> kCellOrder = {
    &SaleLine::barcode,   &SaleLine::name,        &SaleLine::price,       &SaleLine::price2,
    &SaleLine::discount,  &SaleLine::quantity,    &SaleLine::subtotal,    &SaleLine::costprice,
    &SaleLine::costTotal, &SaleLine::ifdis,       &SaleLine::earnsPoints, &SaleLine::addup_rate,
    &SaleLine::goods_id,  &SaleLine::specialFlag, &SaleLine::ticheng,     &SaleLine::giftUnits,
    &SaleLine::lineKind};

// The rate a line's cells imply, for lines that come back without one.
double RateFromCells(const SaleLine& l) {
  const double fromCell = ParseDecimal(l.discount).value_or(100);
  if (l.ifdis == "-1" || l.specialFlag == "-1" || ParseDecimal(l.giftUnits).value_or(0) != 0) return fromCell;
  if (!l.memberPrice.empty() && CellMoney(l.memberPrice) > Money()) return fromCell;
  const double q = ParseDecimal(l.quantity).value_or(0);
  const double pq = CellMoney(l.price).toDouble() * q;
  if (pq == 0) return fromCell;
  return CellMoney(l.subtotal).toDouble() / pq * 100;
}

}  // namespace

SaleLineCellList SaleLineCells(const SaleLine& line) {
  SaleLineCellList out;
  for (int i = 0; i < kSaleLineCells; ++i) out[i] = line.*kCellOrder[i];
  return out;
}

SaleLine SaleLineFromCells(const SaleLineCellList& cells, int lineMark, std::optional<double> rate,
                           std::optional<std::string> memberPrice) {
  SaleLine l;
  for (int i = 0; i < kSaleLineCells; ++i) l.*kCellOrder[i] = cells[i];
  l.lineMark = lineMark;
  if (memberPrice) {
    l.memberPrice = *memberPrice;
  } else if (l.specialFlag != "-1") {
    l.memberPrice = l.price2;
  }
  l.rate = rate ? *rate : RateFromCells(l);
  return l;
}

double LineQuantity(const SaleLine& line) {
  auto q = ParseDecimal(line.quantity);
  if (!q) throw SaleError("\"" + line.quantity + "\" 不是有效的数量");
  return *q;
}

int64_t LineGoodsId(const SaleLine& line) {
  int64_t id = 0;
  const char* b = line.goods_id.data();
  const char* e = b + line.goods_id.size();
  auto [p, ec] = std::from_chars(b, e, id);
  if (ec == std::errc() && p == e) return id;
  return ParseWholeNumber(line.goods_id).value_or(0);
}

bool LineTakesNoDiscount(const SaleLine& line) { return line.ifdis == "-1"; }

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
  sale.pay.stored.clear();
}

void ClearSale(Sale& sale) {
  // The change of the sale just settled stays on show.
  const auto change = sale.totals.change;
  sale = Sale{};
  sale.totals.change = change;
}

}  // namespace shop::till
