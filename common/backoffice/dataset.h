#pragma once
// The back office's datasets: a SqlRowModel that knows how its fields look
// (money, alignment, read-only) and which calculated fields it carries, and
// that builds its columns from whatever fields the table or statement has.
// Pages pick the columns they show; the dataset holds the data and the edit.
#include <QString>
#include <functional>
#include <map>
#include <vector>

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
  void addCalculated(const QString& field, ui::ColumnKind kind, std::function<QVariant(const ui::RowView&)> fn);
  // Raw value of a calculated field of row.
  QVariant calculatedValue(int row, const QString& field) const;

  // Reads the rows (refresh) and lays the columns out for the fields found.
  void open();
  void close() { clear(); }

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
};

// Close the query, set its statement, bind the values, open it. Errors pass
// to the caller.
void OpenSql(Dataset& query, const QString& sql, std::vector<db::Value> params = {});
// Close the query and run the statement on its connection with the values
// bound; returns the rows changed.
int ExecSql(Dataset& query, const QString& sql, const std::vector<db::Value>& params = {});
// The same on a bare connection (background tasks).
int ExecSql(db::Connection& conn, const std::string& sql, const std::vector<db::Value>& params = {});

}  // namespace shop::bo
