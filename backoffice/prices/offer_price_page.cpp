/*
 * Lists special prices per member class and lets the user add or delete them. The model reads a
 * fixed special-price list through the TDM's connection source. pageActivated reloads it and
 * rebuilds the class box, whose names and ids are kept in classes_ so that an index in the box
 * maps to a class id. Add and delete call the price service and then readList, which reloads and
 * reselects.
 */
#include "backoffice/prices/offer_price_page.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "backoffice/prices/price_columns.h"
#include "backoffice/shared/page_host.h"
#include "backoffice/shared/page_widgets.h"
#include "backoffice/shared/tdm.h"
#include "common/core/user_error.h"
#include "common/ui/datagrid.h"
#include "common/ui/guard.h"
#include "common/ui/leavecheck.h"
#include "common/ui/prompter.h"

namespace shop::bo {

TtejiaPage::TtejiaPage(TDM& dm, QWidget* parent) : PageBase(parent), dm_(dm) {
  setObjectName("tejiasheet");
  model_ = new ui::PageModel<TejiaCol>(TejiaColumns(), this);
  model_->setConnectionSource(dm_.connectionSource());
  model_->setSource(SpecialPriceList());
  goodsEdit = new QLineEdit(this);
  goodsEdit->setObjectName("goodsEdit");
  goodsEdit->setMinimumWidth(160);
  classBox = new QComboBox(this);
  classBox->setObjectName("classBox");
  classBox->setMinimumWidth(110);
  tpriceEdit = new QLineEdit(this);
  tpriceEdit->setObjectName("tpriceEdit");
  tpriceEdit->setMaximumWidth(90);
  // Accepts digits with at most one point, such as "12", "12." or ".5", and also the empty text.
  tpriceEdit->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), tpriceEdit));
  addBtn = MakeButton("addBtn", QStringLiteral("新增特价"), this);
  delBtn = MakeButton("delBtn", QStringLiteral("删除选中"), this);
  tejiaGrid = MakeGrid("tejiaGrid", model_, this);
  tejiaGrid->setFooterVisible(false);
  tejiaGrid->setSelectionColours(ui::DataGrid::skyBlue(), Qt::black);
  ui::ShowColumns(*tejiaGrid, TejiaColumns());

  auto* bar = new QHBoxLayout;
  bar->addWidget(new QLabel(QStringLiteral("商品名称/条码："), this));
  bar->addWidget(goodsEdit);
  bar->addWidget(new QLabel(QStringLiteral("会员类别："), this));
  bar->addWidget(classBox);
  bar->addWidget(new QLabel(QStringLiteral("特价："), this));
  bar->addWidget(tpriceEdit);
  bar->addWidget(addBtn);
  bar->addWidget(delBtn);
  bar->addStretch();
  auto* v = new QVBoxLayout(this);
  v->addLayout(bar);
  v->addWidget(tejiaGrid, 1);

  // Leaving the box only tells at once that nothing was found; "新增特价"
  // looks the goods up again.
  ui::CheckWhenLeft(goodsEdit, [this]() -> std::optional<ui::LeaveFailure> {
    // Empty text passes so a blank box can be left; otherwise the goods are looked up by the typed
    // text.
    if (goodsEdit->text().trimmed().isEmpty() || FindSpecialPriceGoods(dm_.conn(), goodsEdit->text()))
      return std::nullopt;
    return ui::LeaveFailure{QStringLiteral("未找到此商品!"), ui::BoxKind::Warning, true, true};
  });
  ui::ConnectGuarded(addBtn, &QPushButton::clicked, this, [this] { addBtnClick(); });
  ui::ConnectGuarded(delBtn, &QPushButton::clicked, this, [this] { delBtnClick(); });
}

void TtejiaPage::pageActivated() {
  ui::Guarded([&] {
    readList();
    const QString shown = classBox->currentText();
    classes_ = SpecialPriceClasses(dm_.conn());
    classBox->clear();
    for (const auto& [name, id] : classes_) classBox->addItem(name);
    // Restores the class shown before the refill; if that name no longer exists, findText gives -1
    // and the box shows no class.
    classBox->setCurrentIndex(classBox->findText(shown));
  });
}

void TtejiaPage::readList() {
  model_->refresh();
  if (model_->rowCount() > 0) tejiaGrid->selectRowAt(0);
}

void TtejiaPage::addBtnClick() {
  SpecialPriceInput in;
  in.goodsText = goodsEdit->text();
  const int c = classBox->currentIndex();
  // With no class selected (index -1), classId keeps its default from SpecialPriceInput.
  if (c >= 0 && c < static_cast<int>(classes_.size())) in.classId = classes_[static_cast<size_t>(c)].second;
  in.price = tpriceEdit->text();
  const SaveResult r = AddSpecialPrice(dm_.conn(), in);
  if (!r.ok) {
    ui::ShowWarningBox(r.message);
    return;
  }
  readList();
  // Selects the new row by its tid; if no row matches, the first-row selection made by readList
  // stays.
  for (int row = 0; row < model_->rowCount(); ++row)
    if (model_->fieldValue(row, QStringLiteral("tid")).toLongLong() == r.id) tejiaGrid->selectRowAt(row);
}

void TtejiaPage::delBtnClick() {
  const int row = tejiaGrid->currentRow();
  if (row < 0 || row >= model_->rowCount()) return;
  if (!ui::AskYesNo(QStringLiteral("确定要删除该条特价吗?"))) return;
  // The list is reread whether or not the delete succeeded, so the grid shows the rows as they now
  // are.
  if (!DeleteSpecialPrice(dm_.conn(), model_->fieldValue(row, QStringLiteral("tid")).toLongLong()))
    ui::ShowWarningBox(QString::fromUtf8(kRowGoneText));
  readList();
}

QWidget* CreateTejiaPage(PageContext& ctx, QWidget* parent) { return new TtejiaPage(ctx.dm, parent); }

}  // namespace shop::bo
