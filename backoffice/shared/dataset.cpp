/*
 * Extends SqlRowModel with columns built from the table's own fields. Each stored field takes any
 * look registered under its lower-cased name, and the calculated fields follow as read-only
 * columns. open() refreshes the rows and rebuilds the columns only when no page laid its own and a
 * look, a calculated field or the field list changed since the last build.
 */
#include "backoffice/shared/dataset.h"

#include "common/core/logging.h"

namespace shop::bo {

Dataset::Dataset(const QString& name, db::Connection* conn, QObject* parent)
    : ui::SqlRowModel(conn, parent), name_(name) {
  setObjectName(name);
}

void Dataset::setFieldLook(const QString& field, FieldLook look) {
  looks_[field.toLower()] = std::move(look);
  // Clearing built_ makes the next open rebuild the columns with this look.
  built_ = false;
}

void Dataset::addCalculated(const QString& field, ui::ColumnKind kind,
                            std::function<QVariant(const ui::RowView&)> fn) {
  calculated_.push_back({field, kind, std::move(fn)});
  built_ = false;
}

QVariant Dataset::calculatedValue(int row, const QString& field) const {
  if (row < 0 || row >= rowCount()) return {};
  for (const Calculated& c : calculated_)
    if (c.field.compare(field, Qt::CaseInsensitive) == 0) return c.fn(rowView(row));
  return {};
}

void Dataset::showColumns(std::vector<ui::ColumnSpec> columns) {
  // Nothing clears this flag, so every later open keeps these columns.
  pageColumns_ = true;
  setColumns(std::move(columns));
}

void Dataset::open() {
  refresh();
  if (!pageColumns_ && (!built_ || builtFor_ != fields())) buildColumns();
}

void Dataset::buildColumns() {
  std::vector<ui::ColumnSpec> cols;
  for (const QString& f : fields()) {
    ui::ColumnSpec spec{f, f};
    auto it = looks_.find(f.toLower());
    if (it != looks_.end()) {
      spec.kind = it->second.kind;
      spec.alignment = it->second.alignment;
      spec.format = it->second.format;
      spec.readOnly = it->second.readOnly;
    }
    cols.push_back(std::move(spec));
  }
  for (const Calculated& c : calculated_) {
    ui::ColumnSpec spec{QString(), c.field, c.kind};
    // The lambda holds its own copy of the function, so it does not depend on calculated_ growing
    // later.
    auto fn = c.fn;
    // A calculated cell is drawn while painting: a failed statement must not
    // escape into the view.
    spec.calculate = [fn](const ui::RowView& row) -> QVariant {
      try {
        return fn(row);
      } catch (...) {
        qCWarning(lcUi) << "calculated field failed:" << CurrentExceptionText();
        return {};
      }
    };
    spec.readOnly = true;
    auto it = looks_.find(c.field.toLower());
    if (it != looks_.end()) {
      spec.alignment = it->second.alignment;
      spec.format = it->second.format;
    }
    cols.push_back(std::move(spec));
  }
  setColumns(std::move(cols));
  builtFor_ = fields();
  built_ = true;
}

}  // namespace shop::bo
