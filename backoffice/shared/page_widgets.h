#pragma once
// The form kit the back office's pages and dialogs share: a date box in the
// shop's date form, a named button, a read-only grid over a page-owned model,
// the period bar, the user box, the money footers, the keys of a form and the
// report preview.
#include <QDate>
#include <QString>

#include "common/core/text/money.h"
#include "common/ui/page_model.h"

class QComboBox;
class QDateEdit;
class QEvent;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QWidget;
class QAbstractItemModel;

namespace shop::db {
class Connection;
}
namespace shop::report {
class ReportData;
}

namespace shop::bo {

class TDM;
class PageHost;

QDateEdit* MakeDateBox(const QString& objectName, QWidget* parent);
QPushButton* MakeButton(const QString& objectName, const QString& caption, QWidget* parent);
ui::DataGrid* MakeGrid(const QString& objectName, QAbstractItemModel* model, QWidget* parent);
// The grid with the footers and widths of its model's column table.
template <typename Col>
ui::DataGrid* MakeGrid(const QString& objectName, ui::PageModel<Col>* model,
                       const ui::PageColumns<Col>& columns, QWidget* parent) {
  ui::DataGrid* g = MakeGrid(objectName, static_cast<QAbstractItemModel*>(model), parent);
  ui::ShowColumns(*g, columns);
  return g;
}
// The same over any model laid out by that column table.
template <typename Col>
ui::DataGrid* MakeGrid(const QString& objectName, QAbstractItemModel* model,
                       const ui::PageColumns<Col>& columns, QWidget* parent) {
  ui::DataGrid* g = MakeGrid(objectName, model, parent);
  ui::ShowColumns(*g, columns);
  return g;
}

// "从：" from "至：" to, in a row that the caller adds its buttons to.
QHBoxLayout* MakePeriodBar(QDateEdit* from, QDateEdit* to, QWidget* parent);
// The user box: "所有收银员" and every user, the first chosen.
QComboBox* MakeSellerBox(const QString& objectName, QWidget* parent);
void FillSellers(QComboBox* box, db::Connection& conn);

// "￥12.30", "-￥0.50".
QString YuanText(Money m);
// A count as its cells show it: "281", "2.5", never "281.0".
QString CountText(double amount);
// The footer of a money column: the Money sum of the listed rows as "￥0.00".
void SetYuanFooter(ui::DataGrid& grid, int column);
template <typename Col>
void SetYuanFooter(ui::DataGrid& grid, Col column) {
  SetYuanFooter(grid, static_cast<int>(column));
}
// The Money sum of a column's stored values.
Money ColumnMoneySum(const QAbstractItemModel& model, int column);

// Enter in a box of the form moves to the next box and is swallowed, as in
// every form of the shop; true when the event was that key.
bool EnterMovesOn(QWidget* form, QEvent* event);
// The same for a form without an event filter of its own: Enter in any of
// the boxes moves on.
void EnterMovesOn(QWidget* form, const std::vector<QWidget*>& boxes);

// Typed characters other than digits and "." are dropped.
void AcceptNumberKeysOnly(QLineEdit* box);

// The hourglass while a report is gathered; restored on every exit.
class WaitCursor {
 public:
  WaitCursor();
  ~WaitCursor();
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// Reads the stem's template (the program folder's, else the built-in one) and previews the report
// the way its host shows dialogs; a bad template shows its error.
void ShowReport(TDM& dm, PageHost& main, const char* stem, const report::ReportData& data);

}  // namespace shop::bo
