#pragma once
// A page's own list: a SqlRowModel whose columns come from one table written
// in code, named by the page's column enum.
//
// How a back-office page is put together (tests/backoffice/main_window/page_pattern_test.cpp
// is a whole example with editing; backoffice/stock/movement_columns.* a list):
//
//   1. The service unit (common/services/<feature>/<thing>.h/.cpp, no
//      widgets, no models: it builds in shopservices) holds the SQL: a named
//      query for each list (a function returning a ui::RowSource, values
//      bound, common/core/db/row_source.h) and, when rows are edited in the
//      grid,
//        RowWriteResult Post<Thing>(db::Connection&, const ui::RowEdit&);
//        RowWriteResult Delete<Thing>(db::Connection&, int64_t rowid);
//      each opening a db::Transaction, checking, writing (ui::WriteRowEdit /
//      ui::DeleteRowById serve plain rows, common/core/db/row_edit.h),
//      committing, and refusing with RowWriteResult::Refused("…") in the
//      system's words. Tests drive these functions without a window.
//   2. The column enum and its table, beside the page that shows them
//      (backoffice/<feature>/<thing>_columns.h/.cpp); an enum the service
//      itself reads stays in the service's header:
//        enum class SupplierCol { Id, Name };
//        const ui::PageColumns<SupplierCol>& SupplierColumns();
//      one row per enum value, in enum order: caption, result column, kind
//      (Money shows "￥0.00", Flag a -1/0 check box), alignment, footer,
//      read-only, and a calculation for a column the SQL does not give.
//   3. The page creates its model and grid:
//        model_ = new ui::PageModel<SupplierCol>(SupplierColumns(), this);
//        model_->setConnectionSource(dm.connectionSource());
//        model_->setSource(SupplierList());
//        model_->setWriters(&PostSupplier, &DeleteSupplier);  // only if it edits
//        grid_->setModel(model_);
//        ui::ShowColumns(*grid_, SupplierColumns());
//      and reads cells as model_->raw(row, SupplierCol::Name) (the stored
//      value: sort, compare and compute with it) or model_->text(row, col)
//      (what the grid shows), never by a field-name string.
//   4. Grids and navigators write nothing by themselves: an editing page
//      switches grid_->setAutoPost(true) / setReadOnly(false) and the
//      navigator's setDefaultActions(true); posts and deletes then go to the
//      writers and a refusal is shown as a warning, the edit kept.
//   5. Tables several pages share (members, goods, classes) stay in TDM
//      (backoffice/shared/tdm.h); everything else, scratch queries included,
//      belongs to its page. The page that shows a shared table lays its
//      column table over it and reads it by its enum as well:
//        dm.memberTbl.showColumns(MemberColumns());
//        dm.memberTbl.setWriters(&PostMember, &DeleteMember);
//        ui::RawOf(dm.memberTbl, row, MemberCol::Balance);
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "common/ui/datagrid.h"
#include "common/ui/sqlrowmodel.h"

namespace shop::ui {

template <typename Col>
struct PageColumn {
  Col id;
  const char* caption;
  // Result column of the named query; nullptr for a calculated column.
  const char* field = nullptr;
  ColumnKind kind = ColumnKind::Text;
  // Zero: right for money and numbers, centred for flags, left for text.
  Qt::Alignment alignment = {};
  FooterSpec footer = {};
  bool readOnly = false;
  // The raw value of a calculated column from the row (never written back).
  // It runs while the grid paints and must not throw.
  std::function<QVariant(const RowView&)> calculate = {};
  // Shown text from the raw value; the kind's own look when empty.
  std::function<QString(const QVariant&)> format = {};
  int width = 0;  // pixels; 0 leaves the grid's default
  // The fields the calculation reads, read with the list.
  QStringList reads = {};
};

template <typename Col>
using PageColumns = std::vector<PageColumn<Col>>;

// Column specs for the model. Throws std::logic_error when the table is not
// in enum order, so a column can never be read under another's name.
template <typename Col>
std::vector<ColumnSpec> ColumnSpecs(const PageColumns<Col>& columns) {
  std::vector<ColumnSpec> specs;
  specs.reserve(columns.size());
  for (size_t i = 0; i < columns.size(); ++i) {
    const PageColumn<Col>& c = columns[i];
    if (static_cast<size_t>(c.id) != i) throw std::logic_error("PageColumns: a column out of enum order");
    ColumnSpec s;
    s.field = c.field ? QString::fromUtf8(c.field) : QString();
    s.caption = QString::fromUtf8(c.caption);
    s.kind = c.kind;
    s.format = c.format;
    s.calculate = c.calculate;
    s.readOnly = c.readOnly || static_cast<bool>(c.calculate);
    s.alignment = c.alignment;
    s.reads = c.reads;
    specs.push_back(std::move(s));
  }
  return specs;
}

// The same reads on any model whose columns were laid from a column table
// (a shared table of the data module).
template <typename Col>
QVariant RawOf(const SqlRowModel& model, int row, Col c) {
  return model.raw(row, static_cast<int>(c));
}
template <typename Col>
QString TextOf(const SqlRowModel& model, int row, Col c) {
  return model.index(row, static_cast<int>(c)).data(Qt::DisplayRole).toString();
}

template <typename Col>
class PageModel : public SqlRowModel {
 public:
  explicit PageModel(const PageColumns<Col>& columns, QObject* parent = nullptr)
      : SqlRowModel(nullptr, parent) {
    setColumns(ColumnSpecs(columns));
  }

  static int columnIndex(Col c) { return static_cast<int>(c); }
  QModelIndex cell(int row, Col c) const { return index(row, columnIndex(c)); }
  // The stored value (NULL as an invalid QVariant).
  QVariant raw(int row, Col c) const { return RawOf(*this, row, c); }
  // The text the grid shows.
  QString text(int row, Col c) const { return TextOf(*this, row, c); }
  // Sets a column of row in the edit buffer (starting the edit).
  void setValue(int row, Col c, const QVariant& value) {
    SqlRowModel::setValue(row, column(columnIndex(c)).field, value);
  }
};

// Footers and widths of the column table on a grid that shows its model.
template <typename Col>
void ShowColumns(DataGrid& grid, const PageColumns<Col>& columns) {
  grid.clearFooter();
  for (size_t i = 0; i < columns.size(); ++i) {
    const int c = static_cast<int>(i);
    if (columns[i].footer.kind != FooterKind::None) grid.setFooter(c, columns[i].footer);
    if (columns[i].width > 0) grid.setColumnWidth(c, columns[i].width);
    if (columns[i].kind == ColumnKind::Flag) grid.setFlagColumn(c);
  }
}

}  // namespace shop::ui
