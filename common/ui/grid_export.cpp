/*
 * Copies what a table view shows into an ExportTable and writes that to an .xlsx workbook with
 * libxlsxwriter. GridExportTable takes the titles of the shown columns in their on-screen order,
 * every visible row and, for a DataGrid whose footer is on, the footer texts; CellOf and
 * FooterCell turn each into text, a number or a money number. WriteXlsx lays them out as a bold
 * title row, the rows and the footer, and ExportGridToExcel asks for the file, writes it and shows
 * an error or the result.
 */
#include "common/ui/grid_export.h"

#include <xlsxwriter.h>

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableView>
#include <cmath>

#include "common/core/logging.h"
#include "common/core/text/numbers.h"
#include "common/ui/datagrid.h"
#include "common/ui/prompter.h"
#include "common/ui/roles.h"
#include "common/ui/sqlrowmodel.h"

namespace shop::ui {
namespace {

// Only numeric types with a finite value count, so NaN, infinity and numbers held as strings
// export as text.
bool IsFiniteNumber(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
      return std::isfinite(v.toDouble());
    default:
      return false;
  }
}

bool ShowsMoney(const QAbstractItemModel& model, int column, const QString& shown) {
  // A SqlRowModel's column kind decides; any other model, or a column beyond its columns, falls
  // back to the ￥ sign in the shown text.
  if (const auto* rows = qobject_cast<const SqlRowModel*>(&model))
    if (column < rows->columnCount()) return rows->column(column).kind == ColumnKind::Money;
  return shown.contains(QStringLiteral("￥"));
}

ExportCell CellOf(const QAbstractItemModel& model, const QModelIndex& index) {
  const QVariant check = model.data(index, Qt::CheckStateRole);
  // A check-state cell exports as a check mark or a blank, whatever its raw value.
  if (check.isValid())
    return ExportCell::Text(check.toInt() == Qt::Checked ? QStringLiteral("√") : QString());
  const QString shown = model.data(index, Qt::DisplayRole).toString();
  const QVariant raw = model.data(index, RawRole);
  // An empty display text stays empty even over a numeric raw value, so a blanked cell is not
  // exported as a figure.
  if (!shown.isEmpty() && IsFiniteNumber(raw)) {
    const double v = raw.toDouble();
    return ShowsMoney(model, index.column(), shown) ? ExportCell::MoneyCell(v) : ExportCell::Num(v);
  }
  return ExportCell::Text(shown);
}

// A footer shows texts and sums; a sum goes in as a number.
ExportCell FooterCell(const QString& shown) {
  QString bare = shown.trimmed();
  const bool money = bare.contains(QStringLiteral("￥"));
  // For example "￥1,234.50" becomes "1234.50" and, if it parses, a money cell of 1234.5; a text
  // left empty, such as a lone ￥, stays text.
  bare.remove(QStringLiteral("￥")).remove(u',');
  if (const std::optional<double> v = ParseDecimal(bare.toStdString()); v && !bare.isEmpty())
    return money ? ExportCell::MoneyCell(*v) : ExportCell::Num(*v);
  return ExportCell::Text(shown);
}

std::vector<int> ShownColumns(const QTableView& grid) {
  std::vector<int> out;
  const QHeaderView* h = grid.horizontalHeader();
  const int n = grid.model() ? grid.model()->columnCount() : 0;
  // Walking visual positions follows the user's column order; hidden columns are left out.
  for (int visual = 0; visual < n; ++visual) {
    const int logical = h->logicalIndex(visual);
    if (logical >= 0 && !grid.isColumnHidden(logical)) out.push_back(logical);
  }
  return out;
}

}  // namespace

ExportTable GridExportTable(const QTableView& grid) {
  ExportTable t;
  const QAbstractItemModel* model = grid.model();
  if (!model) return t;
  const std::vector<int> columns = ShownColumns(grid);
  for (int c : columns) t.captions << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
  for (int r = 0; r < model->rowCount(); ++r) {
    if (grid.isRowHidden(r)) continue;
    std::vector<ExportCell> row;
    row.reserve(columns.size());
    for (int c : columns) row.push_back(CellOf(*model, model->index(r, c)));
    t.rows.push_back(std::move(row));
  }
  if (const auto* data = qobject_cast<const DataGrid*>(&grid); data && data->isFooterVisible()) {
    bool any = false;
    std::vector<ExportCell> footer;
    for (int c : columns) {
      footer.push_back(FooterCell(data->footerText(c)));
      any = any || footer.back().kind != ExportCell::Kind::Empty;
    }
    // A footer of only empty cells adds no row.
    if (any) t.footer = std::move(footer);
  }
  return t;
}

bool WriteXlsx(const ExportTable& table, const QString& path, QString* error) {
  const QByteArray file = QDir::toNativeSeparators(path).toUtf8();
  lxw_workbook* book = workbook_new(file.constData());
  if (!book) {
    *error = QStringLiteral("无法写入文件：") + path;
    return false;
  }
  lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
  lxw_format* bold = workbook_add_format(book);
  format_set_bold(bold);
  lxw_format* money = workbook_add_format(book);
  format_set_num_format(money, "0.00");
  for (int c = 0; c < table.captions.size(); ++c) {
    const QByteArray caption = table.captions[c].toUtf8();
    worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), caption.constData(), bold);
    worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                         std::max(10.0, 2.2 * table.captions[c].size() + 2), nullptr);
  }
  auto writeRow = [&](lxw_row_t r, const std::vector<ExportCell>& cells) {
    for (size_t c = 0; c < cells.size(); ++c) {
      const ExportCell& cell = cells[c];
      const auto col = static_cast<lxw_col_t>(c);
      switch (cell.kind) {
        case ExportCell::Kind::Empty:
          break;
        case ExportCell::Kind::Text: {
          const QByteArray s = cell.text.toUtf8();
          worksheet_write_string(sheet, r, col, s.constData(), nullptr);
          break;
        }
        case ExportCell::Kind::Number:
          worksheet_write_number(sheet, r, col, cell.number, nullptr);
          break;
        case ExportCell::Kind::Money:
          worksheet_write_number(sheet, r, col, cell.number, money);
          break;
      }
    }
  };
  lxw_row_t r = 1;
  for (const auto& row : table.rows) writeRow(r++, row);
  if (!table.footer.empty()) writeRow(r, table.footer);
  // workbook_close does the writing, so a write failure shows up here rather than at workbook_new.
  const lxw_error rc = workbook_close(book);
  if (rc != LXW_NO_ERROR) {
    qCWarning(lcUi) << "xlsx export failed:" << lxw_strerror(rc) << path;
    *error = QStringLiteral("无法写入文件：") + path;
    return false;
  }
  return true;
}

bool ExportGridToExcel(const QTableView& grid, const QString& defaultName,
                       const std::function<void(const QString&)>& open) {
  const std::optional<QString> chosen =
      SaveFileName(QStringLiteral("导出报表"), defaultName, QStringLiteral("Excel电子表格 (*.xlsx)"), "xlsx");
  if (!chosen || chosen->isEmpty()) return false;
  QString path = *chosen;
  // A name with any suffix is kept as typed; only a bare name gets .xlsx.
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".xlsx");
  QString error;
  if (!WriteXlsx(GridExportTable(grid), path, &error)) {
    ShowErrorBox(error);
    return false;
  }
  ShowExportedTo(path, open, QStringLiteral("打开Excel文件"));
  return true;
}

}  // namespace shop::ui
