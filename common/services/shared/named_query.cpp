/*
 * Prepares a RowSource's SELECT with its params bound, and wraps an exact sum as yuan.
 */
#include "common/services/shared/named_query.h"

#include "common/core/db/period.h"

namespace shop::bo {

db::Statement PrepareQuery(db::Connection& conn, const ui::RowSource& source) {
  db::Statement st = conn.prepare(source.select.toStdString());
  // Statement parameters count from 1, hence i + 1.
  for (size_t i = 0; i < source.params.size(); ++i) st.bind(static_cast<int>(i) + 1, source.params[i]);
  return st;
}

std::string ExactYuan(std::string_view expr) { return "(" + db::ExactSum(expr) + " / 10000.0)"; }

}  // namespace shop::bo
