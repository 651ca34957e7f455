#pragma once
// Small builders the statistics pages share: a date box in the shop's date
// form, a named button, a read-only grid over a page-owned model.
#include <QDate>
#include <QString>

class QDateEdit;
class QPushButton;
class QWidget;
class QAbstractItemModel;

namespace shop::ui {
class DataGrid;
}
namespace shop::report {
class ReportData;
}

namespace shop::bo {

class TDM;
class TmainForm;

QDateEdit* MakeDateBox(const QString& objectName, QWidget* parent);
QPushButton* MakeButton(const QString& objectName, const QString& caption, QWidget* parent);
ui::DataGrid* MakeGrid(const QString& objectName, QAbstractItemModel* model, QWidget* parent);
// The hourglass while a report is gathered; restored on every exit.
class WaitCursor {
 public:
  WaitCursor();
  ~WaitCursor();
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// Reads the stem's template from the program folder and previews the report
// the way the main window shows its dialogs; a bad template shows its error.
void ShowReport(TDM& dm, TmainForm& main, const char* stem, const report::ReportData& data);

// Today by the program's clock.
QDate Today();

}  // namespace shop::bo
