#pragma once
// The data module's shared tables: a SqlRowModel that knows how its fields
// look (money, alignment, read-only) and which calculated fields it carries,
// and that builds its columns from whatever fields the table has. A page
// that shows one lays its own columns over it (setColumns with the specs of
// its column table, common/ui/page_model.h) and passes its service's writers
// when it edits; a page's own lists are PageModels, not Datasets.
#include <QString>
#include <functional>
#include <map>
#include <vector>

#include "common/ui/page_model.h"
#include "common/ui/sqlrowmodel.h"

namespace shop::bo {

struct FieldLook {
  ui::ColumnKind kind = ui::ColumnKind::Text;
  Qt::Alignment alignment = {};
  std::function<QString(const QVariant& raw)> format = {};
  bool readOnly = false;
};

class Dataset : public ui::SqlRowModel {
  Q_OBJECT

 public:
  explicit Dataset(const QString& name, db::Connection* conn = nullptr, QObject* parent = nullptr);

  const QString& name() const { return name_; }

  // How a field is shown wherever it appears (names without regard to case).
  void setFieldLook(const QString& field, FieldLook look);
  // A calculated field, shown after the stored ones. Its function must not
  // throw; a failure shows an empty cell.
  void addCalculated(const QString& field, ui::ColumnKind kind,
                     std::function<QVariant(const ui::RowView&)> fn);
  // Raw value of a calculated field of row.
  QVariant calculatedValue(int row, const QString& field) const;

  // A page's columns in place of the ones built from the fields, kept
  // across reopens.
  void showColumns(std::vector<ui::ColumnSpec> columns);
  template <typename Col>
  void showColumns(const ui::PageColumns<Col>& columns) {
    showColumns(ui::ColumnSpecs(columns));
  }

  // Reads the rows (refresh) and, unless a page laid its own columns, lays
  // the columns out for the fields found.
  void open();
  void close() { clear(); }
  // Reads the rows again when a page has opened the table; a table no page
  // shows is left unread.
  void refreshIfOpen() {
    if (isOpen()) open();
  }

 private:
  void buildColumns();

  QString name_;
  std::map<QString, FieldLook> looks_;  // lower-case field name
  struct Calculated {
    QString field;
    ui::ColumnKind kind;
    std::function<QVariant(const ui::RowView&)> fn;
  };
  std::vector<Calculated> calculated_;
  QStringList builtFor_;
  bool built_ = false;
  bool pageColumns_ = false;
};

}  // namespace shop::bo
