#pragma once
// The goods boxes of the price and gift dialogs: what a typed barcode or name
// finds. Goods and services alike, hidden rows too (a hidden item may still
// be on old cards and prices); the built-in card-fee and recharge rows never.
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace shop::db {
class Connection;
}

namespace shop::bo {

// The condition that leaves out the built-in rows, on a goods table named g.
inline constexpr const char* kNotBuiltInGoods = "g.goods_id NOT IN (-2, -3)";

struct FoundGoods {
  int64_t goodsId = 0;
  QString barcode;
  QString name;
};

enum class GoodsMatch { BarcodeThenName, NameThenBarcode };

// The first row (lowest id) whose barcode, else whose name, equals the
// trimmed text (or the other way round); none for an empty text.
std::optional<FoundGoods> FindGoods(db::Connection& conn, const QString& text, GoodsMatch order);
// Every row whose barcode equals the trimmed text, by id.
std::vector<FoundGoods> GoodsWithBarcode(db::Connection& conn, const QString& text);
// The row of that id, unless it is gone or built in.
std::optional<FoundGoods> GoodsById(db::Connection& conn, int64_t goodsId);

}  // namespace shop::bo
