#pragma once
// A list's rows as a service names them, for a grid model to read. Kept in
// shop::ui, the name every page and service already calls it by; it holds
// only SQL texts and bound values, so services use it without the models.
#include <QString>
#include <utility>
#include <vector>

#include "common/core/db/connection.h"

namespace shop::ui {

// A list's rows as a service names them: a table with a filter and order
// written in code (editable through the service), or a SELECT (read-only).
// Values always travel in params.
struct RowSource {
  QString table;
  QString where;
  QString orderBy;
  QString select;
  std::vector<db::Value> params;

  static RowSource Table(QString table, QString where = {}, std::vector<db::Value> params = {},
                         QString orderBy = {}) {
    return {std::move(table), std::move(where), std::move(orderBy), {}, std::move(params)};
  }
  static RowSource Query(QString select, std::vector<db::Value> params = {}) {
    return {{}, {}, {}, std::move(select), std::move(params)};
  }
};

}  // namespace shop::ui
