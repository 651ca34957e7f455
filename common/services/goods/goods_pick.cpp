/*
 * Looks up goods rows for the price and gift dialogs by barcode, name or id. Every query is one
 * shared select over goods g, followed by one condition and kNotBuiltInGoods, and every result is
 * read by ReadFoundGoods. FindGoods tries one column and then the other, taking the lowest
 * goods_id. GoodsWithBarcode returns every match, and GoodsById fetches one row. Text is trimmed
 * first, and empty text finds nothing without touching the database.
 */
#include "common/services/goods/goods_pick.h"

#include <string>

#include "common/core/db/connection.h"

namespace shop::bo {

namespace {

// The column order here is the order ReadFoundGoods reads: id, barcode, name. Each query appends
// its own condition after WHERE.
constexpr const char* kSelect = "SELECT g.goods_id, g.barcode, g.name FROM goods g WHERE ";

FoundGoods ReadFoundGoods(db::Statement& st) {
  return {st.getInt(0), QString::fromStdString(st.text(1)), QString::fromStdString(st.text(2))};
}

// column is pasted into the SQL, so only the fixed names barcode and name are passed in. The
// user's text is always bound.
std::optional<FoundGoods> FirstWhere(db::Connection& conn, const char* column, const std::string& text) {
  auto st = conn.prepare(std::string(kSelect) + "g." + column + " = ? AND " + kNotBuiltInGoods +
                         " ORDER BY g.goods_id LIMIT 1");
  st.bind(1, text);
  if (!st.step()) return std::nullopt;
  return ReadFoundGoods(st);
}

}  // namespace

std::optional<FoundGoods> FindGoods(db::Connection& conn, const QString& text, GoodsMatch order) {
  const std::string t = text.trimmed().toStdString();
  if (t.empty()) return std::nullopt;
  const bool barcodeFirst = order == GoodsMatch::BarcodeThenName;
  // With BarcodeThenName and text "123", rows with barcode "123" are searched first. Name "123" is
  // tried only when no such barcode exists.
  if (auto g = FirstWhere(conn, barcodeFirst ? "barcode" : "name", t)) return g;
  return FirstWhere(conn, barcodeFirst ? "name" : "barcode", t);
}

std::vector<FoundGoods> GoodsWithBarcode(db::Connection& conn, const QString& text) {
  std::vector<FoundGoods> out;
  const std::string t = text.trimmed().toStdString();
  if (t.empty()) return out;
  auto st =
      conn.prepare(std::string(kSelect) + "g.barcode = ? AND " + kNotBuiltInGoods + " ORDER BY g.goods_id");
  st.bind(1, t);
  while (st.step()) out.push_back(ReadFoundGoods(st));
  return out;
}

// Unlike the other lookups, nothing is trimmed here. Only the first row the statement yields is
// read.
std::optional<FoundGoods> GoodsById(db::Connection& conn, int64_t goodsId) {
  // Appended in place: moving the temporaries of std::string(kSelect) + "…"
  // draws a false -Warray-bounds from GCC 12 at -O2.
  std::string sql = kSelect;
  sql += "g.goods_id = ? AND ";
  sql += kNotBuiltInGoods;
  auto st = conn.prepare(sql);
  st.bind(1, goodsId);
  if (!st.step()) return std::nullopt;
  return ReadFoundGoods(st);
}

}  // namespace shop::bo
