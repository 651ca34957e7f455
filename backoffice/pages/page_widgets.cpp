/*
 * Helpers that give the statistics pages uniform widgets and report display: date boxes, named
 * buttons, read-only grids, a wait cursor held for a scope, and report previews run through the
 * main window's modal loop.
 */
#include "backoffice/pages/page_widgets.h"

#include <QApplication>
#include <QDateEdit>
#include <QHeaderView>
#include <QPushButton>

#include "backoffice/main_form.h"
#include "common/backoffice/tdm.h"
#include "common/clock.h"
#include "common/report/report_print.h"
#include "common/ui/datagrid.h"

namespace shop::bo {

QDateEdit* MakeDateBox(const QString& objectName, QWidget* parent) {
  auto* d = new QDateEdit(parent);
  d->setObjectName(objectName);
  d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  d->setCalendarPopup(true);
  d->setMinimumWidth(120);
  return d;
}

QPushButton* MakeButton(const QString& objectName, const QString& caption, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(objectName);
  return b;
}

ui::DataGrid* MakeGrid(const QString& objectName, QAbstractItemModel* model, QWidget* parent) {
  auto* g = new ui::DataGrid(parent);
  g->setObjectName(objectName);
  g->setModel(model);
  g->setReadOnly(true);
  g->setAutoPost(false);
  // The last column takes whatever width is left.
  g->horizontalHeader()->setStretchLastSection(true);
  return g;
}

// Qt keeps override cursors on a stack, so nested WaitCursors each restore the cursor that was set
// before them.
WaitCursor::WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
WaitCursor::~WaitCursor() { QApplication::restoreOverrideCursor(); }

void ShowReport(TDM& dm, TmainForm& main, const char* stem, const report::ReportData& data) {
  // The lambda holds main by reference, so main must outlive the report run.
  report::RunReport(dm.state().AppPath, QString::fromLatin1(stem), data, &main,
                    [&main](QDialog& d) { main.runModal(d); });
}

QDate Today() { return CurrentClock().nowLocal().date(); }

}  // namespace shop::bo
