#pragma once
// The goods query of the till (F3): which visible goods a typed text finds,
// by barcode first, then by goods number, then by name, each either
// containing the text or equal to it (letter case ignored). The rows carry
// every column the query window shows and the goods id the till adds by.
#include <QString>

#include "common/ui/sqlrowmodel.h"

namespace shop::db {
class Connection;
}

namespace shop::till {

// The query window's columns, in order.
enum GoodsQueryColumn {
  kGqBarcode = 0,
  kGqGoodsNo,
  kGqName,
  kGqGuige,
  kGqClass,
  kGqAmount,
  kGqSold,
  kGqPrice2,
  kGqPrice,
  kGqIfdis,
  kGqIfaddup,
  kGqInDate,
  kGqColumnCount
};

enum class GoodsQueryField { None, Barcode, GoodsNo, Name };

struct GoodsQueryHit {
  GoodsQueryField field = GoodsQueryField::None;  // None: nothing found (or an empty text)
  int count = 0;
  ui::RowSource source;  // the rows of the first field that found any; empty when none did
};

// Nothing for a text that is empty once trimmed.
GoodsQueryHit QueryGoods(db::Connection& conn, const QString& text, bool fuzzy);

// "<n>项结果符合查询要求"
QString GoodsQueryTip(int count);

// The grid's columns (titles, kinds) over a source of QueryGoods.
std::vector<ui::ColumnSpec> GoodsQueryColumns();

}  // namespace shop::till
