/*
 * Runs the 卡赠送设置 dialog. The upper grid lists the gift schemes from SchemeList; the lower grid
 * shows the selected scheme's gifts. Both are read through the data module's connection source.
 * Selecting a row or resetting the scheme model refills the gifts. Adding a scheme through
 * TFrmNewBatch, or deleting an unused one, rereads the schemes and keeps the current selection
 * where it still exists.
 */
#include "backoffice/card_classes/gift_settings_dialog.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "backoffice/card_classes/gift_scheme_columns.h"
#include "backoffice/card_classes/new_scheme_dialog.h"
#include "backoffice/shared/page_host.h"
#include "backoffice/shared/page_widgets.h"
#include "backoffice/shared/tdm.h"
#include "common/ui/datagrid.h"
#include "common/ui/guard.h"
#include "common/ui/prompter.h"

namespace shop::bo {

TFrmCardGiftSet::TFrmCardGiftSet(TDM& dm, PageHost& main, QWidget* parent)
    : QDialog(parent), dm_(dm), main_(main) {
  setObjectName("TFrmCardGiftSet");
  setWindowTitle(QStringLiteral("卡赠送设置"));
  schemes_ = new ui::PageModel<SchemeCol>(SchemeColumns(), this);
  schemes_->setConnectionSource(dm_.connectionSource());
  schemes_->setSource(SchemeList());
  gifts_ = new ui::PageModel<SchemeGiftCol>(SchemeGiftColumns(), this);
  gifts_->setConnectionSource(dm_.connectionSource());

  batchGrid = MakeGrid("batchGrid", schemes_, this);
  batchGrid->setFooterVisible(false);
  batchGrid->setSelectionColours(selectedColour(), Qt::black);
  ui::ShowColumns(*batchGrid, SchemeColumns());
  giftGrid = MakeGrid("giftGrid", gifts_, this);
  giftGrid->setFooterVisible(false);
  ui::ShowColumns(*giftGrid, SchemeGiftColumns());

  addBtn = MakeButton("addBtn", QStringLiteral("新增"), this);
  delBtn = MakeButton("delBtn", QStringLiteral("删除"), this);
  for (QPushButton* b : {addBtn, delBtn}) b->setAutoDefault(false);
  auto* bar = new QHBoxLayout;
  bar->addWidget(addBtn);
  bar->addWidget(delBtn);
  bar->addStretch();
  auto* v = new QVBoxLayout(this);
  v->addLayout(bar);
  v->addWidget(batchGrid, 3);
  auto* giftTitle = new QLabel(QStringLiteral("此方案赠送物品/服务"), this);
  giftTitle->setObjectName("giftTitle");
  v->addWidget(giftTitle);
  v->addWidget(giftGrid, 2);
  resize(720, 480);

  ui::ConnectGuarded(addBtn, &QPushButton::clicked, this, [this] { addBtnClick(); });
  ui::ConnectGuarded(delBtn, &QPushButton::clicked, this, [this] { delBtnClick(); });
  // The first read runs before the selection and reset signals are connected, so the gifts it
  // shows come from readSchemes' own call to showGifts.
  ui::Guarded([&] { readSchemes(); });
  connect(batchGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { ui::Guarded([&] { showGifts(); }); });
  connect(schemes_, &QAbstractItemModel::modelReset, this, [this] { ui::Guarded([&] { showGifts(); }); });
}

// A current row outside the model counts as no selection, such as -1 when nothing is selected or a
// row left over after the model shrank.
std::optional<int> TFrmCardGiftSet::selectedRow() const {
  const int row = batchGrid->currentRow();
  if (row < 0 || row >= schemes_->rowCount()) return std::nullopt;
  return row;
}

void TFrmCardGiftSet::readSchemes() {
  const std::optional<int> row = selectedRow();
  // The selected scheme is remembered by id rather than row, because a refresh can reorder or drop
  // rows. If the kept id is no longer present, the first row is selected.
  const int64_t keep = row ? schemes_->fieldValue(*row, QStringLiteral("id")).toLongLong() : 0;
  schemes_->refresh();
  int select = schemes_->rowCount() > 0 ? 0 : -1;
  for (int r = 0; r < schemes_->rowCount(); ++r)
    if (schemes_->fieldValue(r, QStringLiteral("id")).toLongLong() == keep) select = r;
  if (select >= 0) batchGrid->selectRowAt(select);
  // This is called directly because reselecting the same row index emits no currentRowChanged, yet
  // the scheme in that row may now differ.
  showGifts();
}

void TFrmCardGiftSet::showGifts() {
  const std::optional<int> row = selectedRow();
  // With no selection, the gifts are asked for with an empty scheme name.
  gifts_->setSource(SchemeGifts(row ? schemes_->raw(*row, SchemeCol::Name).toString() : QString()));
  gifts_->refresh();
}

void TFrmCardGiftSet::addBtnClick() {
  TFrmNewBatch dialog(dm_, this);
  // The schemes are reread whatever the dialog's result.
  main_.runModal(dialog);
  readSchemes();
}

void TFrmCardGiftSet::delBtnClick() {
  const std::optional<int> row = selectedRow();
  if (!row) return;
  const QString name = schemes_->raw(*row, SchemeCol::Name).toString();
  const int64_t id = schemes_->fieldValue(*row, QStringLiteral("id")).toLongLong();
  // Use is counted by scheme name, but the delete goes by id.
  if (SchemeUseCount(dm_.conn(), name) > 0) {
    ui::ShowWarningBox(QString::fromUtf8(kSchemeInUse));
    return;
  }
  if (!ui::AskYesNo(QStringLiteral("确定删除吗?"))) return;
  const SaveResult r = DeleteScheme(dm_.conn(), id);
  if (!r.ok) ui::ShowWarningBox(r.message);
  // The list is reread even after a failed delete, so it matches the database.
  readSchemes();
}

QDialog* CreateCardGiftSetForm(PageContext& ctx, QWidget* parent) {
  return new TFrmCardGiftSet(ctx.dm, ctx.main, parent);
}

}  // namespace shop::bo
