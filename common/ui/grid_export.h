#pragma once
// Exporting a grid to an Excel workbook (.xlsx): the columns the grid shows,
// in their shown order and with their captions, each cell as the grid shows
// it, except that numbers go in as numbers (money with two decimals) so the
// sheet can sum them. The footer row, when the grid has one, comes last.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QTableView;

namespace shop::ui {

struct ExportCell {
  enum class Kind { Empty, Text, Number, Money };
  Kind kind = Kind::Empty;
  QString text;       // Text
  double number = 0;  // Number and Money

  static ExportCell Text(QString t) {
    return t.isEmpty() ? ExportCell{} : ExportCell{Kind::Text, std::move(t), 0};
  }
  static ExportCell Num(double v) { return {Kind::Number, {}, v}; }
  static ExportCell MoneyCell(double v) { return {Kind::Money, {}, v}; }
  bool operator==(const ExportCell&) const = default;
};

struct ExportTable {
  QStringList captions;
  std::vector<std::vector<ExportCell>> rows;
  std::vector<ExportCell> footer;  // empty when the grid shows none
};

// The grid's shown columns and rows as cells.
ExportTable GridExportTable(const QTableView& grid);

// Writes one sheet: captions in bold in the first row, then the rows and the
// footer. False with *error set when the file cannot be written.
[[nodiscard]] bool WriteXlsx(const ExportTable& table, const QString& path, QString* error);

// The export button of a page: asks for the file ("Excel电子表格|*.xlsx"),
// writes it, then says where it went ("已导出到 …") with "打开Excel文件" and
// "打开文件夹", opened by `open` (the desktop's program when empty). An error
// is shown and nothing is offered. True when written.
bool ExportGridToExcel(const QTableView& grid, const QString& defaultName = {},
                       const std::function<void(const QString&)>& open = {});

}  // namespace shop::ui
