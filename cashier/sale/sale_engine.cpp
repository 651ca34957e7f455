#include "cashier/sale/sale_engine.h"

namespace shop::till {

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
  ScanOutcome out;
  out.code.kind = CodeResult::Kind::Add;
  out.code.rows = {goods};
  // The notice belongs to the first try; the try after the price dialog has shown it already.
  if (!entry) out.notice = StockNoticeFor(goods, settings_);
  out.added = AddSaleLine(sale, goods, settings_, entry);
  if (out.added.result == AddResult::NeedsPrice) {
    out.needsPrice = true;
    return out;
  }
  out.quantityText = GoodsCount(sale, data_, settings_, now);
  return out;
}

std::optional<ScanOutcome> SaleEngine::AddAppGoods(Sale& sale, int64_t goodsId, int64_t quantity,
                                                   const QDateTime& now) {
  if (goodsId <= 0 || quantity <= 0) return std::nullopt;
  ReadPass read(data_);
  auto goods = data_.GoodsById(goodsId, true);
  if (!goods) return std::nullopt;
  ScanOutcome out;
  out.code.kind = CodeResult::Kind::Add;
  out.code.rows = {*goods};
  out.notice.status = StockNoticeFor(*goods, TillSettings{}).status;
  out.added = AddAppGoodsLine(sale, *goods, static_cast<double>(quantity), settings_);
  out.quantityText = GoodsCount(sale, data_, settings_, now);
  return out;
}

std::string SaleEngine::Recount(Sale& sale, const QDateTime& now) {
  return GoodsCount(sale, data_, settings_, now);
}

std::string SaleEngine::ChangeQuantity(Sale& sale, int index, const QuantityCheck& check,
                                       const QDateTime& now) {
  ApplyQuantity(sale, index, check);
  return Recount(sale, now);
}

std::string SaleEngine::Delete(Sale& sale, int index, const QDateTime& now) {
  DeleteLine(sale, index);
  return Recount(sale, now);
}

std::string SaleEngine::ApplyLineDiscount(Sale& sale, int index, const PayCheck& check,
                                          const QDateTime& now) {
  till::ApplyLineDiscount(sale, index, check);
  // The amount due follows the same rules as after any other change.
  return Recount(sale, now);
}

void SaleEngine::ApplyWholeOrderDiscount(Sale& sale, const PayCheck& check, const QDateTime& now) {
  till::ApplyWholeOrderDiscount(sale, check, data_, settings_, now);
}

std::string SaleEngine::ApplyMember(Sale& sale, const QDateTime& now) {
  RepriceForMember(sale, settings_);
  std::string q = Recount(sale, now);
  MoneyOpt(sale, settings_);
  return q;
}

}  // namespace shop::till
