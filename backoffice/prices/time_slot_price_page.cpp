/*
 * Lists time-slot prices from the price service in a DataGrid, filtered by the search box with an
 * optional fuzzy match, and opens TFrmAddPrice to add or change a slot. A search runs from the
 * button, from Enter in the box and on each page activation. The add button, the context menu and
 * a double click lead to add, change and delete. Each dialog run and each delete is followed by a
 * new query, so the grid is reloaded after every change.
 */
#include "backoffice/prices/time_slot_price_page.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "backoffice/prices/price_columns.h"
#include "backoffice/prices/time_slot_price_dialog.h"
#include "backoffice/shared/page_host.h"
#include "backoffice/shared/page_widgets.h"
#include "backoffice/shared/tdm.h"
#include "common/core/user_error.h"
#include "common/ui/datagrid.h"
#include "common/ui/guard.h"
#include "common/ui/prompter.h"

namespace shop::bo {

TpricePage::TpricePage(TDM& dm, PageHost& main, QWidget* parent) : PageBase(parent), dm_(dm), main_(main) {
  setObjectName("pricesheet");
  model_ = new ui::PageModel<PriceSlotCol>(PriceSlotColumns(), this);
  // The model reads through the TDM's connection source; setSource later only changes what it
  // queries.
  model_->setConnectionSource(dm_.connectionSource());
  priceQryEdit = new QLineEdit(this);
  priceQryEdit->setObjectName("priceQryEdit");
  priceQryEdit->setMinimumWidth(180);
  fuzzyCheck = new QCheckBox(QStringLiteral("模糊查询"), this);
  fuzzyCheck->setObjectName("fuzzyCheck");
  priceQryBtn = MakeButton("priceQryBtn", QStringLiteral("查询"), this);
  addPriceBtn = MakeButton("addPriceBtn", QStringLiteral("新增时段价格"), this);
  priceGrid = MakeGrid("priceGrid", model_, this);
  priceGrid->setFooterVisible(false);
  priceGrid->setSelectionColours(ui::DataGrid::skyBlue(), Qt::black);
  ui::ShowColumns(*priceGrid, PriceSlotColumns());

  menu_ = new QMenu(this);
  menu_->setObjectName("priceMenu");
  QAction* add = menu_->addAction(QStringLiteral("新增价格"));
  add->setObjectName("addPriceItem");
  QAction* edit = menu_->addAction(QStringLiteral("修改价格"));
  edit->setObjectName("editPriceItem");
  QAction* del = menu_->addAction(QStringLiteral("删除价格"));
  del->setObjectName("delPriceItem");
  priceGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(priceGrid, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { menu_->popup(priceGrid->viewport()->mapToGlobal(p)); });

  auto* bar = new QHBoxLayout;
  bar->addWidget(new QLabel(QStringLiteral("商品条形码/货号/名称："), this));
  bar->addWidget(priceQryEdit);
  bar->addWidget(fuzzyCheck);
  bar->addWidget(priceQryBtn);
  bar->addWidget(addPriceBtn);
  bar->addStretch();
  auto* v = new QVBoxLayout(this);
  v->addLayout(bar);
  v->addWidget(priceGrid, 1);

  ui::ConnectGuarded(priceQryBtn, &QPushButton::clicked, this, [this] { priceQryBtnClick(); });
  ui::ConnectGuarded(priceQryEdit, &QLineEdit::returnPressed, this, [this] { priceQryBtnClick(); });
  ui::ConnectGuarded(addPriceBtn, &QPushButton::clicked, this, [this] { addPriceClick(); });
  ui::ConnectGuarded(add, &QAction::triggered, this, [this] { addPriceClick(); });
  ui::ConnectGuarded(edit, &QAction::triggered, this, [this] { editPriceClick(); });
  ui::ConnectGuarded(del, &QAction::triggered, this, [this] { delPriceClick(); });
  ui::ConnectGuarded(priceGrid, &QAbstractItemView::doubleClicked, this, [this] { editPriceClick(); });
}

void TpricePage::pageActivated() {
  // Runs on each activation, so the list is fresh whenever the page comes up.
  ui::Guarded([&] { priceQryBtnClick(); });
  priceQryEdit->setFocus();
}

void TpricePage::priceQryBtnClick() {
  // Each search builds a new source from the current text and fuzzy flag, and refresh then reloads
  // the rows.
  model_->setSource(TimeSlotList(priceQryEdit->text(), fuzzyCheck->isChecked()));
  model_->refresh();
  // The first row is made current so that change and delete have a row without a click; an empty
  // result leaves none.
  if (model_->rowCount() > 0) priceGrid->selectRowAt(0);
}

std::optional<int> TpricePage::currentRow() const {
  const int row = priceGrid->currentRow();
  // -1 (nothing current) or a row beyond a shrunken model gives nullopt, and change and delete
  // then do nothing.
  if (row < 0 || row >= model_->rowCount()) return std::nullopt;
  return row;
}

void TpricePage::openSlot(const AddPriceSlot& slot) {
  // The dialog lives on the stack only for the modal run.
  TFrmAddPrice dialog(dm_, slot, main_.dialogParent());
  main_.runModal(dialog);
  // Runs the query again whether the dialog saved or was cancelled.
  priceQryBtnClick();
}

// A default AddPriceSlot has no PriceID, so the dialog opens as a new slot from 12 to 18.
void TpricePage::addPriceClick() { openSlot(AddPriceSlot{}); }

void TpricePage::editPriceClick() {
  const std::optional<int> row = currentRow();
  if (!row) return;
  AddPriceSlot s;
  // p_id and goods_id are read as field text because the dialog keeps ids as strings.
  s.PriceID = model_->fieldText(*row, QStringLiteral("p_id"));
  s.GdsID = model_->fieldText(*row, QStringLiteral("goods_id"));
  s.barcode = model_->raw(*row, PriceSlotCol::Barcode).toString();
  s.name = model_->raw(*row, PriceSlotCol::Name).toString();
  s.price = model_->fieldText(*row, QStringLiteral("price"));
  s.price2 = model_->fieldText(*row, QStringLiteral("price2"));
  // An hour that StoredHour cannot read falls back to the same 12 and 18 that a new slot starts
  // with.
  s.startHour = StoredHour(model_->raw(*row, PriceSlotCol::FromTime).toString()).value_or(12);
  s.endHour = StoredHour(model_->raw(*row, PriceSlotCol::ToTime).toString()).value_or(18);
  openSlot(s);
}

void TpricePage::delPriceClick() {
  const std::optional<int> row = currentRow();
  if (!row) return;
  if (!ui::AskYesNo(QStringLiteral("确定要删除该记录吗?"))) return;
  const bool deleted =
      DeleteTimeSlot(dm_.conn(), model_->fieldValue(*row, QStringLiteral("p_id")).toLongLong());
  priceQryBtnClick();
  // A false result shows kRowGoneText as a warning instead of the success box.
  if (deleted)
    ui::ShowInfoBox(QStringLiteral("删除成功!"));
  else
    ui::ShowWarningBox(QString::fromUtf8(kRowGoneText));
}

QWidget* CreatePricePage(PageContext& ctx, QWidget* parent) {
  // Factory for the page table; it takes the TDM and the host from the context.
  return new TpricePage(ctx.dm, ctx.main, parent);
}

}  // namespace shop::bo
