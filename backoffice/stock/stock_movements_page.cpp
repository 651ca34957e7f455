/*
 * Lists the stock movements from a PageModel over MovementList, which reads through the TDM's
 * connection source, and offers adding, deleting and exporting them. Adding and deleting first
 * pass main_.CheckPermission. After a save, the list and the goods table are refreshed and the new
 * movement's row is selected.
 */
#include "backoffice/stock/stock_movements_page.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "backoffice/shared/page_host.h"
#include "backoffice/shared/page_widgets.h"
#include "backoffice/shared/tdm.h"
#include "backoffice/stock/movement_columns.h"
#include "backoffice/stock/stock_movement_dialog.h"
#include "common/core/user_error.h"
#include "common/services/stock/stock.h"
#include "common/ui/datagrid.h"
#include "common/ui/grid_export.h"
#include "common/ui/guard.h"
#include "common/ui/page_model.h"
#include "common/ui/prompter.h"

namespace shop::bo {

TYidongPage::TYidongPage(TDM& dm, PageHost& main, QWidget* parent) : PageBase(parent), dm_(dm), main_(main) {
  setObjectName("yidongsheet");
  yidongTbl = new ui::PageModel<MovementCol>(MovementColumns(), this);
  yidongTbl->setObjectName("yidongTbl");
  yidongTbl->setConnectionSource(dm_.connectionSource());
  yidongTbl->setSource(MovementList());
  yidongGrid = MakeGrid("yidongGrid", yidongTbl, this);
  // The grid's visible columns are set from the same column table the model uses.
  ui::ShowColumns(*yidongGrid, MovementColumns());
  auto* add = MakeButton("addYidongBtn", QStringLiteral("新增异动"), this);
  auto* del = MakeButton("delYidongBtn", QStringLiteral("删除异动"), this);
  auto* exp = MakeButton("exportYidongBtn", QStringLiteral("导出报表"), this);
  auto* bar = new QHBoxLayout;
  for (QPushButton* b : {add, del, exp}) bar->addWidget(b);
  bar->addStretch();
  auto* v = new QVBoxLayout(this);
  v->addLayout(bar);
  v->addWidget(yidongGrid, 1);
  ui::ConnectGuarded(add, &QPushButton::clicked, this, [this] { addYidongBtnClick(); });
  ui::ConnectGuarded(del, &QPushButton::clicked, this, [this] { delYidongBtnClick(); });
  ui::ConnectGuarded(exp, &QPushButton::clicked, this, [this] { exportYidongBtnClick(); });
}

void TYidongPage::pageActivated() {
  ui::Guarded([&] {
    // Each time the page is shown, the model is cleared and then read again.
    yidongTbl->clear();
    yidongTbl->refresh();
  });
}

void TYidongPage::addYidongBtnClick() {
  if (!main_.CheckPermission()) return;
  TaddyidongForm d(dm_.conn(), dm_.clock().nowLocal().date(), main_.dialogParent());
  main_.runModal(d);
  if (d.savedId()) {
    yidongTbl->refresh();
    // The goods table is refreshed as well, because the dialog saves the stock change together
    // with the movement.
    dm_.goods1tbl.refresh();
    // After the refresh, the saved id is looked up to find its new row, so that row can be
    // selected.
    yidongGrid->selectRowAt(yidongTbl->rowOfRowid(*d.savedId()));
  }
}

void TYidongPage::delYidongBtnClick() {
  if (!main_.CheckPermission()) return;
  // There is nothing to delete when the model is not open, has no rows, or has no current row.
  if (!yidongTbl->isOpen() || yidongTbl->rowCount() == 0) return;
  const int row = yidongGrid->currentRow();
  if (row < 0) return;
  if (!ui::AskYesNo(QStringLiteral("确定删除此项异动记录吗?"))) return;
  // When DeleteMovement reports false, the kRowGoneText warning is shown. The list is refreshed
  // either way, so it matches the table again.
  if (!DeleteMovement(dm_.conn(), yidongTbl->rowid(row))) ui::ShowWarningBox(QString::fromUtf8(kRowGoneText));
  yidongTbl->refresh();
}

void TYidongPage::exportYidongBtnClick() {
  // The grid is exported under this default file name, and the callback opens the file that was
  // written.
  ui::ExportGridToExcel(*yidongGrid, QStringLiteral("库存异动.xlsx"),
                        [this](const QString& file) { main_.openUrl(file); });
}

QWidget* CreateYidongPage(PageContext& ctx, QWidget* parent) {
  return new TYidongPage(ctx.dm, ctx.main, parent);
}

}  // namespace shop::bo
