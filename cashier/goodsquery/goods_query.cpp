/*
 * Looks up visible goods (hide null or 0) in three passes, by barcode, then goods number, then
 * name, each ordered by goods_id, and returns the rows of the first pass that finds any.
 */
#include "cashier/goodsquery/goods_query.h"

#include <QString>

#include "cashier/sale/db_pricing_data.h"
#include "common/db/connection.h"

namespace shop::till {

std::vector<GoodsQueryRow> QueryGoods(db::Connection& conn, const std::string& raw, bool fuzzy) {
  // Trimmed first, so text of only spaces returns nothing without a query.
  const std::string text = QString::fromStdString(raw).trimmed().toStdString();
  if (text.empty()) return {};
  // Fuzzy binds the ContainsPattern text with backslash as LIKE's escape; exact compares with
  // NOCASE collation.
  const std::string match = fuzzy ? " LIKE ? ESCAPE '\\'" : " = ? COLLATE NOCASE";
  const std::string value = fuzzy ? DbPricingData::ContainsPattern(text) : text;
  for (const char* field : {"barcode", "goods_no", "name"}) {
    auto st = conn.prepare(
        "SELECT goods_id, barcode, goods_no, name, guige, class_name, amount, sold, price2, price, ifdis, ifaddup, "
        "in_date FROM goods WHERE ifnull(hide,0) = 0 AND " +
        std::string(field) + match + " ORDER BY goods_id");
    st.bind(1, value);
    std::vector<GoodsQueryRow> rows;
    while (st.step()) {
      GoodsQueryRow r;
      r.goods_id = st.getInt(0);
      r.barcode = st.text(1);
      r.goods_no = st.text(2);
      r.name = st.text(3);
      r.guige = st.text(4);
      r.class_name = st.text(5);
      r.amount = st.getDouble(6);
      r.sold = st.getDouble(7);
      r.price2 = st.getDouble(8);
      r.price = st.getDouble(9);
      r.ifdis = st.text(10);
      r.ifaddup = st.text(11);
      r.in_date = st.text(12);
      rows.push_back(std::move(r));
    }
    // A barcode hit ends the search, so goods whose name holds the same text are not returned.
    if (!rows.empty()) return rows;
  }
  return {};
}

}  // namespace shop::till
