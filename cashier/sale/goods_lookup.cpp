/*
 * Turns Enter in the code box into a CodeResult. The trimmed code is matched exactly, first by
 * barcode and then by goods number. Only when both find nothing and the fuzzy setting is on does a
 * part-match search run through goods number, barcode and name in turn. One exact match adds the
 * goods; several open the pick grid.
 */
#include "cashier/sale/goods_lookup.h"

#include "common/core/text/ascii_trim.h"

namespace shop::till {
std::vector<GoodsRow> LookupGoodsByCode(PricingData& data, const std::string& code) {
  ReadPass read(data);
  auto rows = data.GoodsByBarcode(code);
  // The goods number is tried only when no barcode matches, so a barcode equal to another goods'
  // number wins.
  if (rows.empty()) rows = data.GoodsByGoodsNo(code);
  return rows;
}

std::vector<GoodsRow> FuzzyGoodsSearch(PricingData& data, const std::string& text) {
  if (text.empty()) return {};
  for (GoodsField f : {GoodsField::GoodsNo, GoodsField::Barcode, GoodsField::Name}) {
    auto rows = data.GoodsContaining(f, text);
    if (!rows.empty()) return rows;
  }
  return {};
}

CodeResult EnterCode(PricingData& data, const TillSettings& s, const std::string& text) {
  CodeResult r;
  const std::string code = Trimmed(text);
  if (code.empty()) return r;
  ReadPass read(data);
  r.rows = LookupGoodsByCode(data, code);
  if (r.rows.empty()) {
    if (s.fuzzySearch) {
      r.rows = FuzzyGoodsSearch(data, code);
      // The pick grid opens even for a single row found by a part.
      r.kind = r.rows.empty() ? CodeResult::Kind::Nothing : CodeResult::Kind::Pick;
    } else {
      r.kind = CodeResult::Kind::NotFound;
      r.message = "未找到此编号的商品";
    }
    return r;
  }
  r.kind = r.rows.size() == 1 ? CodeResult::Kind::Add : CodeResult::Kind::Pick;
  return r;
}

}  // namespace shop::till
