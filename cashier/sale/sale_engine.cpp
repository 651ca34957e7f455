#include "cashier/sale/sale_engine.h"

#include <cmath>

namespace shop::till {
namespace {

bool WithinQuantityBound(double q) { return std::isfinite(q) && std::fabs(q) <= kMaxLineQuantity; }

}  // namespace

void CheckSaleBounds(const Sale& sale) {
  for (const SaleLine& l : sale.lines) {
    if (!WithinQuantityBound(l.quantity)) throw SaleRefused(kLineQuantityBeyondBound);
    if (!WithinMoneyLimit(l.subtotal)) throw SaleRefused(kLineAmountBeyondBound);
  }
  if (!WithinMoneyLimit(sale.totals.due)) throw SaleRefused(kDueBeyondBound);
}

// Every change is worked out on a copy of the sale, bounds checked, and only
// then becomes the sale: a change that is refused, or whose recount fails,
// leaves the sale exactly as it was.
template <typename Change>
auto SaleEngine::Commit(Sale& sale, Change&& change, bool checkBounds) -> decltype(change(sale)) {
  Sale work = sale;
  try {
    auto result = change(work);
    if (checkBounds) CheckSaleBounds(work);
    sale = std::move(work);
    return result;
  } catch (const MoneyOverflow&) {
    // Only a line's price times its quantity can leave the range of Money
    // while every line stays within the bound.
    throw SaleRefused(kLineAmountBeyondBound);
  }
}

ScanOutcome SaleEngine::Scan(Sale& sale, const std::string& code, const QDateTime& now) {
  ScanOutcome out;
  ReadPass read(data_);  // the look-up and the recomputation in one read
  out.code = EnterCode(data_, settings_, code);
  if (out.code.kind != CodeResult::Kind::Add) return out;
  ScanOutcome added = AddGoods(sale, out.code.rows.front(), now);
  added.code = std::move(out.code);
  return added;
}

ScanOutcome SaleEngine::AddGoods(Sale& sale, const GoodsRow& goods, const QDateTime& now,
                                 const std::optional<PriceEntry>& entry) {
  return Commit(sale, [&](Sale& s) {
    ScanOutcome out;
    out.code.kind = CodeResult::Kind::Add;
    out.code.rows = {goods};
    // The notice belongs to the first try; the try after the price dialog has shown it already.
    if (!entry) out.notice = StockNoticeFor(goods, settings_);
    out.added = AddSaleLine(s, goods, settings_, entry);
    if (out.added.result == AddResult::NeedsPrice) {
      out.needsPrice = true;
      return out;
    }
    out.quantityText = GoodsCount(s, data_, settings_, now);
    return out;
  });
}

std::optional<ScanOutcome> SaleEngine::AddAppGoods(Sale& sale, int64_t goodsId, int64_t quantity,
                                                   const QDateTime& now) {
  if (goodsId <= 0 || quantity <= 0) return std::nullopt;
  ReadPass read(data_);
  auto goods = data_.GoodsById(goodsId, true);
  if (!goods) return std::nullopt;
  return Commit(sale, [&](Sale& s) {
    ScanOutcome out;
    out.code.kind = CodeResult::Kind::Add;
    out.code.rows = {*goods};
    out.notice.status = StockNoticeFor(*goods, TillSettings{}).status;
    out.added = AddAppGoodsLine(s, *goods, static_cast<double>(quantity), settings_);
    out.quantityText = GoodsCount(s, data_, settings_, now);
    return std::optional<ScanOutcome>(std::move(out));
  });
}

std::string SaleEngine::Recount(Sale& sale, const QDateTime& now) {
  return Commit(sale, [&](Sale& s) { return GoodsCount(s, data_, settings_, now); });
}

std::string SaleEngine::ChangeQuantity(Sale& sale, int index, const QuantityCheck& check,
                                       const QDateTime& now) {
  return Commit(sale, [&](Sale& s) {
    ApplyQuantity(s, index, check);
    return GoodsCount(s, data_, settings_, now);
  });
}

std::string SaleEngine::Delete(Sale& sale, int index, const QDateTime& now) {
  // A line taken off can only lower the sale: never refused for a bound.
  return Commit(
      sale,
      [&](Sale& s) {
        DeleteLine(s, index);
        return GoodsCount(s, data_, settings_, now);
      },
      false);
}

std::string SaleEngine::ApplyLineDiscount(Sale& sale, int index, const PayCheck& check,
                                          const QDateTime& now) {
  return Commit(sale, [&](Sale& s) {
    till::ApplyLineDiscount(s, index, check);
    // The amount due follows the same rules as after any other change.
    return GoodsCount(s, data_, settings_, now);
  });
}

void SaleEngine::ApplyWholeOrderDiscount(Sale& sale, const PayCheck& check, const QDateTime& now) {
  Commit(sale, [&](Sale& s) {
    till::ApplyWholeOrderDiscount(s, check, data_, settings_, now);
    return 0;
  });
}

std::string SaleEngine::ApplyMember(Sale& sale, const QDateTime& now) {
  return Commit(sale, [&](Sale& s) {
    RepriceForMember(s, settings_);
    std::string q = GoodsCount(s, data_, settings_, now);
    MoneyOpt(s, settings_);
    return q;
  });
}

}  // namespace shop::till
