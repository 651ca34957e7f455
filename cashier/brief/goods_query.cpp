/*
 * Finds goods for the till's query. The trimmed text is tried against the barcode, then the goods
 * number, then the name, and the first field with any visible match wins. For each field a count
 * statement runs first. The result carries that count and a row source that uses the same WHERE
 * clause and bound value, ordered by goods id. Fuzzy mode turns the text into a pattern with
 * db::LikeContains and matches it with LIKE; exact mode compares with NOCASE collation.
 */
#include "cashier/brief/goods_query.h"

#include "cashier/sale/db_pricing_data.h"
#include "common/core/db/connection.h"
#include "common/core/db/like.h"

namespace shop::till {
namespace {

// The till never finds hidden goods (the built-in card-fee and recharge rows among them).
constexpr const char* kQueryVisible = "ifnull(hide,0) <> -1";
constexpr const char* kColumns =
    R"(SELECT goods_id, barcode, goods_no, name, guige, class_name, amount, sold, price2, price, ifdis,
         ifaddup, in_date
       FROM goods WHERE )";

// Example: Name in fuzzy mode gives "ifnull(hide,0) <> -1 AND name LIKE ?1 ESCAPE '\'". Both forms
// bind the value at ?1, so the count and the rows share one parameter.
QString Condition(GoodsQueryField field, bool fuzzy) {
  const char* column = field == GoodsQueryField::Barcode   ? "barcode"
                       : field == GoodsQueryField::GoodsNo ? "goods_no"
                                                           : "name";
  return QString::fromLatin1(kQueryVisible) + " AND " + column +
         (fuzzy ? QStringLiteral(" LIKE ?1 ESCAPE '\\'") : QStringLiteral(" = ?1 COLLATE NOCASE"));
}

}  // namespace

GoodsQueryHit QueryGoods(db::Connection& conn, const QString& text, bool fuzzy) {
  GoodsQueryHit hit;
  const std::string typed = text.trimmed().toStdString();
  // A blank text returns field None with a count of 0 and runs no statement.
  if (typed.empty()) return hit;
  const std::string value = fuzzy ? db::LikeContains(typed) : typed;
  for (GoodsQueryField field : {GoodsQueryField::Barcode, GoodsQueryField::GoodsNo, GoodsQueryField::Name}) {
    const QString where = Condition(field, fuzzy);
    auto st = conn.prepare("SELECT count(*) FROM goods WHERE " + where.toStdString());
    st.bind(1, value);
    const int count = st.step() ? static_cast<int>(st.getInt(0)) : 0;
    // A field with no match moves on to the next. For example, text that matches no barcode but
    // three goods numbers gives GoodsNo with a count of 3, and names are never tried.
    if (count == 0) continue;
    hit.field = field;
    hit.count = count;
    hit.source = ui::RowSource::Query(QString::fromLatin1(kColumns) + where + " ORDER BY goods_id", {value});
    return hit;
  }
  // When no field matches, the result is None with a count of 0 and an empty source.
  return hit;
}

QString GoodsQueryTip(int count) { return QString::number(count) + QStringLiteral("项结果符合查询要求"); }

std::vector<ui::ColumnSpec> GoodsQueryColumns() {
  using ui::ColumnKind;
  return {
      {QStringLiteral("barcode"), QStringLiteral("条码")},
      {QStringLiteral("goods_no"), QStringLiteral("货号")},
      {QStringLiteral("name"), QStringLiteral("名称")},
      {QStringLiteral("guige"), QStringLiteral("规格")},
      {QStringLiteral("class_name"), QStringLiteral("类别")},
      {QStringLiteral("amount"), QStringLiteral("库存"), ColumnKind::Number},
      {QStringLiteral("sold"), QStringLiteral("已卖出"), ColumnKind::Number},
      {QStringLiteral("price2"), QStringLiteral("会员价"), ColumnKind::Money},
      {QStringLiteral("price"), QStringLiteral("零售价"), ColumnKind::Money},
      {QStringLiteral("ifdis"), QStringLiteral("特价"), ColumnKind::Flag},
      // The points flag as its -1/0 value (the column of a drop-down of the two).
      {QStringLiteral("ifaddup"), QStringLiteral("积分比例")},
      {QStringLiteral("in_date"), QStringLiteral("更新")},
  };
}

}  // namespace shop::till
