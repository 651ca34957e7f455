#pragma once
// What the grid model's own files share when they read rows: the first
// screen that refresh() reads and the background read fill the column store
// alike. Not for pages; they use sqlrowmodel.h.
#include <cstdint>
#include <vector>

#include "common/core/db/column_store.h"
#include "common/core/db/connection.h"

namespace shop::ui::rows {

// Binds the list's values from parameter `first` on.
inline void BindAll(db::Statement& st, const std::vector<db::Value>& params, int first = 1) {
  for (size_t i = 0; i < params.size(); ++i) st.bind(first + static_cast<int>(i), params[i]);
}

// Takes the statement's current row into the store. In table mode its first
// column is the rowid, which goes to rowids.
inline void AppendRow(const db::Statement& st, bool withRowid, ColumnStore& store,
                      std::vector<int64_t>& rowids) {
  if (withRowid) rowids.push_back(st.getInt(0));
  store.appendFrom(st, withRowid ? 1 : 0);
}

}  // namespace shop::ui::rows
