/*
 * Loads one goods row by id into an edit form and writes the changes back through SaveGoodsEdit.
 * The constructor builds the widgets, hides the cost row unless fullAdmin, attaches a leave check
 * to the quantity box, wires the buttons, and then calls FormShow to fill the form from FindGoods.
 * okBtnClick collects the boxes into a GoodsEdit, adding the cost text only for fullAdmin. On
 * success it runs onSaved_ and accepts; a thrown error or a refusal keeps the dialog open as
 * typed.
 */
#include "backoffice/goods/goods_edit_dialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/core/db/db_errors.h"
#include "common/core/logging.h"
#include "common/core/text/numbers.h"
#include "common/core/text/qt_text.h"
#include "common/services/goods/goods_catalog.h"
#include "common/ui/guard.h"
#include "common/ui/leavecheck.h"
#include "common/ui/moneyedit.h"
#include "common/ui/prompter.h"

namespace shop::bo {

TgoodsEditForm::TgoodsEditForm(db::Connection& conn, int64_t id, bool fullAdmin, const QDate& today,
                               std::function<void()> saved, QWidget* parent)
    : QDialog(parent),
      conn_(conn),
      goods_id(id),
      fullAdmin_(fullAdmin),
      today_(today),
      onSaved_(std::move(saved)) {
  setObjectName("TgoodsEditForm");
  setWindowTitle(QStringLiteral("商品编辑"));
  auto line = [this](const char* name, int maxLength = 0) { return MakeLineBox(this, name, maxLength); };
  auto money = [this](const char* name) { return MakeMoneyBox(this, name); };
  barcodeinputEdit = line("barcodeinputEdit");
  // The barcode is shown but cannot be edited here; GoodsEdit carries the goods id, not the code.
  barcodeinputEdit->setEnabled(false);
  classCbx = new ClassComboBox(conn_, 0, this);
  rateEdit = MakeRateBox(this);
  nameEdit = line("nameEdit", 50);
  goodsNoEdit = line("goodsNoEdit", 30);
  costpriceEdit = money("costpriceEdit");
  priceEdit = money("priceEdit");
  price2Edit = money("price2Edit");
  amountEdit = line("amountEdit");
  soldEdit = line("soldEdit", 20);
  sizeEdit = line("sizeEdit", 20);
  ticheng_ = MakeCommissionBoxes(this, QStringLiteral("现金提成"));
  remarkEdit = line("remarkEdit");
  ifdisCbx = new QCheckBox(QStringLiteral("特价(不允许打折)"), this);
  ifdisCbx->setObjectName("ifdisCbx");
  okBtn = new QPushButton(QStringLiteral("确定"), this);
  okBtn->setObjectName("okBtn");
  cancelBtn = new QPushButton(QStringLiteral("取消"), this);
  cancelBtn->setObjectName("cancelBtn");
  for (QPushButton* b : {okBtn, cancelBtn}) b->setAutoDefault(false);
  for (QLineEdit* e : {amountEdit, soldEdit}) AcceptNumberKeysOnly(e);
  classCbx->copyRateTo(rateEdit);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("商品编号："), barcodeinputEdit);
  form->addRow(QStringLiteral("商品类别："), classCbx);
  form->addRow(QStringLiteral("积分比例："), rateEdit);
  form->addRow(QStringLiteral("商品名称："), nameEdit);
  form->addRow(QStringLiteral("商品货号："), goodsNoEdit);
  form->addRow(QStringLiteral("商品进价："), costpriceEdit);
  form->addRow(QStringLiteral("零售价(*)："), priceEdit);
  form->addRow(QStringLiteral("会员价："), price2Edit);
  form->addRow(QStringLiteral("数量(*)："), amountEdit);
  form->addRow(QStringLiteral("已卖出："), soldEdit);
  form->addRow(QStringLiteral("规格："), sizeEdit);
  AddCommissionRows(form, ticheng_, remarkEdit, ifdisCbx, QStringLiteral("备注："));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(okBtn);
  buttons->addWidget(cancelBtn);
  auto* v = new QVBoxLayout(this);
  v->addLayout(form);
  v->addLayout(buttons);
  setMinimumWidth(420);
  // Both the box and its form label are hidden. labelForField only finds a label once addRow has
  // run, which is why this step comes after the layout is built.
  costpriceEdit->setVisible(fullAdmin_);
  if (auto* label = form->labelForField(costpriceEdit)) label->setVisible(fullAdmin_);

  // Enter moves on everywhere but in the points-rate box.
  EnterMovesOn(this, {classCbx, nameEdit, goodsNoEdit, costpriceEdit, priceEdit, price2Edit, amountEdit,
                      soldEdit, sizeEdit, ticheng_.tichengcbx, ticheng_.tichengEdt, remarkEdit});
  // Leaving the quantity box while it is empty shows an info box; the check is waived for
  // cancelBtn, so the dialog can still be dismissed with the box empty.
  ui::CheckWhenLeft(amountEdit, [this]() -> std::optional<ui::LeaveFailure> {
    if (!amountEdit->text().trimmed().isEmpty()) return std::nullopt;
    return ui::LeaveFailure{QStringLiteral("未填写入库数量，请返回"), ui::BoxKind::Info};
  })->exempt(cancelBtn);
  ui::ConnectGuarded(okBtn, &QPushButton::clicked, this, [this] { okBtnClick(); });
  connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  // FormShow runs last, once every widget it fills exists.
  FormShow();
}

void TgoodsEditForm::FormShow() {
  classCbx->refill();
  const std::optional<GoodsRecord> g = FindGoods(conn_, goods_id);
  // An id that FindGoods does not find leaves every box empty.
  if (!g) return;
  barcodeinputEdit->setText(g->barcode);
  classCbx->setCurrentIndex(classCbx->findText(g->className));
  // findText returns -1 when the stored class is missing from the refilled list. The stored name
  // is then appended and selected so the saved className matches the row. A row with an empty
  // class stays at -1, and its currentText is empty.
  if (classCbx->currentIndex() < 0 && !g->className.isEmpty()) {
    classCbx->addItem(g->className);
    classCbx->setCurrentIndex(classCbx->count() - 1);
  }
  rateEdit->setText(NumberQ(g->addupRate));
  nameEdit->setText(g->name);
  goodsNoEdit->setText(g->goodsNo);
  // The cost is filled only for fullAdmin and only when the stored value is valid, so a null cost
  // shows as an empty box rather than 0.
  if (fullAdmin_ && g->costprice.isValid()) costpriceEdit->setText(MoneyQ(g->costprice.toDouble()));
  priceEdit->setText(MoneyQ(g->price));
  price2Edit->setText(MoneyQ(g->price2));
  amountEdit->setText(NumberQ(g->amount));
  soldEdit->setText(NumberQ(g->sold));
  sizeEdit->setText(g->guige);
  ShowCommission(ticheng_, g->ticheng);
  remarkEdit->setText(g->remark);
  ifdisCbx->setChecked(g->ifdis);
}

void TgoodsEditForm::okBtnClick() {
  // The same empty-quantity rule as the leave check is enforced again at save time.
  if (amountEdit->text().trimmed().isEmpty()) {
    ShowRefusal(this, QStringLiteral("未填写入库数量，请返回"), QStringLiteral("amountEdit"));
    return;
  }
  GoodsEdit e;
  e.goodsId = goods_id;
  e.className = classCbx->currentText();
  e.rateText = rateEdit->text();
  e.name = nameEdit->text();
  e.goodsNo = goodsNoEdit->text();
  e.priceText = priceEdit->text();
  e.price2Text = price2Edit->text();
  e.amountText = amountEdit->text();
  e.soldText = soldEdit->text();
  e.guige = sizeEdit->text();
  e.remark = remarkEdit->text();
  // Without full rights costText keeps its default, so nothing from the hidden cost box is sent.
  if (fullAdmin_) e.costText = costpriceEdit->text();
  e.commission = ReadCommission(ticheng_);
  e.ifdis = ifdisCbx->isChecked();
  SaveResult r;
  try {
    r = SaveGoodsEdit(conn_, e, today_);
  } catch (const std::exception& ex) {
    qCWarning(lcBackoffice) << "goods edit failed:" << ex.what();
    ui::ShowInfoBox(QString::fromStdString(db::SaveErrorMessage(ex, "编辑商品信息发生错误")));
    return;
  }
  if (!r.ok) {
    // An empty refusal message falls back to the generic edit-error text.
    ShowRefusal(this, r.message.isEmpty() ? QStringLiteral("编辑商品信息发生错误") : r.message, r.field);
    return;
  }
  // onSaved_ runs before accept, while the dialog is still open.
  if (onSaved_) onSaved_();
  accept();
}

}  // namespace shop::bo
