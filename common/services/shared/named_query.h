#pragma once
// Runs a service's named list query, the same statement its page's model
// shows, so a plain function and the page never read two versions of it.
#include <string>
#include <string_view>

#include "common/core/db/connection.h"
#include "common/core/db/row_source.h"

namespace shop::bo {

// The source's SELECT prepared with its values bound in order.
db::Statement PrepareQuery(db::Connection& conn, const ui::RowSource& source);

// "<ExactSum(expr)> / 10000.0": an exact sum handed on as yuan, so the grid's
// money columns and Money::FromDouble read it back to the ten-thousandth.
std::string ExactYuan(std::string_view expr);

}  // namespace shop::bo
