/*
 * Builds the goods search page. A text box and a fuzzy-match check box feed GoodsQuerySource,
 * whose rows fill a PageModel shown in a grid. The button and Enter in the text box run the same
 * search. A double click or the menu's edit action opens the goods editor for the current row. Its
 * save runs RefreshGoodsViews, which refreshes the goods list and runs this query again while this
 * page is the current one.
 */
#include "backoffice/goods/goods_query_page.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "backoffice/goods/goods_columns.h"
#include "backoffice/goods/goods_edit_dialog.h"
#include "backoffice/goods/goods_page.h"
#include "backoffice/shared/page_host.h"
#include "backoffice/shared/page_widgets.h"
#include "backoffice/shared/tdm.h"
#include "common/services/goods/goods_catalog.h"
#include "common/ui/datagrid.h"
#include "common/ui/guard.h"
#include "common/ui/page_model.h"

namespace shop::bo {

TGoodsQueryPage::TGoodsQueryPage(TDM& dm, PageHost& main, QWidget* parent)
    : PageBase(parent), dm_(dm), main_(main) {
  setObjectName("goodsquerysheet");
  queryEdit = new QLineEdit(this);
  queryEdit->setObjectName("queryEdit");
  queryEdit->setPlaceholderText(QStringLiteral("条码、货号或名称"));
  queryEdit->setMinimumWidth(220);
  // The filter lets eventFilter catch Enter in the box.
  queryEdit->installEventFilter(this);
  mohuChk = new QCheckBox(QStringLiteral("模糊查询"), this);
  mohuChk->setObjectName("mohuChk");
  auto* qryBtn = MakeButton("goodsqryBtn", QStringLiteral("查询"), this);
  goodsQuery = new ui::PageModel<GoodsQueryCol>(GoodsQueryColumns(), this);
  goodsQuery->setObjectName("goodsQuery");
  goodsQuery->setConnectionSource(dm_.connectionSource());
  goodsqeyGrid = MakeGrid("goodsqeyGrid", goodsQuery, this);
  goodsqeyGrid->setFooterVisible(false);
  goodsqeyGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  ui::ShowColumns(*goodsqeyGrid, GoodsQueryColumns());
  goodsqrypopMenu = new QMenu(this);
  goodsqrypopMenu->setObjectName("goodsqrypopMenu");
  editGoodsAct = goodsqrypopMenu->addAction(QStringLiteral("编辑商品"));
  auto* bar = new QHBoxLayout;
  bar->addWidget(new QLabel(QStringLiteral("商品查询："), this));
  bar->addWidget(queryEdit);
  bar->addWidget(mohuChk);
  bar->addWidget(qryBtn);
  bar->addStretch();
  auto* v = new QVBoxLayout(this);
  v->addLayout(bar);
  v->addWidget(goodsqeyGrid, 1);
  ui::ConnectGuarded(qryBtn, &QPushButton::clicked, this, [this] { goodsqryBtnClick(); });
  ui::ConnectGuarded(goodsqeyGrid, &QAbstractItemView::doubleClicked, this,
                     [this] { goodsqeyGridDblClick(); });
  ui::ConnectGuarded(editGoodsAct, &QAction::triggered, this, [this] { goodsqeyGridDblClick(); });
  ui::ConnectGuarded(goodsqeyGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    goodsqrypopMenuPopup();
    goodsqrypopMenu->popup(goodsqeyGrid->viewport()->mapToGlobal(p));
  });
  // Called once here so the edit action starts with the state of the model before any search.
  goodsqrypopMenuPopup();
}

bool TGoodsQueryPage::eventFilter(QObject* watched, QEvent* event) {
  // Return and keypad Enter run the search under the guard and are consumed, so the line edit does
  // not handle them. Every other event goes on to the base filter.
  if (watched == queryEdit && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      ui::Guarded([&] { goodsqryBtnClick(); });
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TGoodsQueryPage::pageActivated() {
  // The cost column is hidden again on each activation, so a change of rights takes effect the
  // next time the page shows.
  goodsqeyGrid->setColumnHidden(static_cast<int>(GoodsQueryCol::Costprice), !dm_.state().IsFullAdmin);
  queryEdit->setFocus();
}

void TGoodsQueryPage::goodsqryBtnClick() {
  // Each search replaces the source with the current text and fuzzy flag. After the refresh the
  // edit action is updated, and the first row is selected when there are any results.
  goodsQuery->setSource(GoodsQuerySource(dm_.conn(), queryEdit->text(), mohuChk->isChecked()));
  goodsQuery->refresh();
  goodsqrypopMenuPopup();
  if (goodsQuery->rowCount() > 0) goodsqeyGrid->selectRowAt(0);
}

void TGoodsQueryPage::goodsqrypopMenuPopup() { editGoodsAct->setEnabled(goodsQuery->rowCount() > 0); }

void TGoodsQueryPage::goodsqeyGridDblClick() {
  // Returns when the user is not a full admin, when there are no results, or when no row is
  // current, so the editor only opens on a real row.
  if (!dm_.state().IsFullAdmin || goodsQuery->rowCount() == 0) return;
  const int row = goodsqeyGrid->currentRow();
  if (row < 0) return;
  const int64_t id = goodsQuery->fieldValue(row, "goods_id").toLongLong();
  TgoodsEditForm d(
      dm_.conn(), id, true, dm_.clock().nowLocal().date(), [this] { RefreshGoodsViews(dm_, main_); },
      main_.dialogParent());
  main_.runModal(d);
}

QWidget* CreateGoodsQueryPage(PageContext& ctx, QWidget* parent) {
  return new TGoodsQueryPage(ctx.dm, ctx.main, parent);
}

}  // namespace shop::bo
