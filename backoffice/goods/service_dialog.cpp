/*
 * Builds and drives the 服务项目 dialog. The constructor lays out the boxes, hooks leave-checks onto
 * the code and name boxes, and ends with FormShow, which fills the class box and, when editing,
 * loads the stored service. rowId_ and IsExistingItem carry the state between steps.
 * barcodeinputEditExit changes them when the typed code belongs to another service. cxButton1Click
 * sends rowId_ with the boxes' text to SaveService, then either stays on the row (editing) or
 * resets for the next entry. Save exceptions are logged and shown, not passed on.
 */
#include "backoffice/goods/service_dialog.h"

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

TSvrEditForm::TSvrEditForm(db::Connection& conn, const SvrEditInput& in, const QDate& today,
                           std::function<void()> saved, QWidget* parent)
    : QDialog(parent), conn_(conn), in_(in), today_(today), onSaved_(std::move(saved)) {
  setObjectName("TSvrEditForm");
  setWindowTitle(QStringLiteral("服务项目"));
  auto line = [this](const char* name, int maxLength = 0) { return MakeLineBox(this, name, maxLength); };
  barcodeinputEdit = line("barcodeinputEdit", 30);
  classCbx = new ClassComboBox(conn_, 1, this);
  classCbx->setEditable(true);
  classCbx->lineEdit()->setMaxLength(30);
  rateEdit = MakeRateBox(this);
  nameEdit = line("nameEdit", 50);
  priceEdit = MakeMoneyBox(this, "priceEdit");
  price2Edit = MakeMoneyBox(this, "price2Edit");
  ticheng_ = MakeCommissionBoxes(this, QStringLiteral("固定提成"));
  remarkEdit = line("remarkEdit");
  ifdisCbx = new QCheckBox(QStringLiteral("不允许打折"), this);
  ifdisCbx->setObjectName("ifdisCbx");
  cxButton1 = new QPushButton(QStringLiteral("保存"), this);
  cxButton1->setObjectName("cxButton1");
  cxButton1->setAutoDefault(false);
  classCbx->copyRateTo(rateEdit);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("编码:"), barcodeinputEdit);
  form->addRow(QStringLiteral("类别:"), classCbx);
  form->addRow(QStringLiteral("积分比例:"), rateEdit);
  form->addRow(QStringLiteral("名称:"), nameEdit);
  form->addRow(QStringLiteral("价格:"), priceEdit);
  form->addRow(QStringLiteral("会员价:"), price2Edit);
  AddCommissionRows(form, ticheng_, remarkEdit, ifdisCbx);
  auto* v = new QVBoxLayout(this);
  v->addLayout(form);
  v->addWidget(cxButton1, 0, Qt::AlignRight);
  setMinimumWidth(420);
  // Enter steps through these boxes in this order; the discount box and the save button are not in
  // the list.
  EnterMovesOn(this, {barcodeinputEdit, classCbx, rateEdit, nameEdit, priceEdit, price2Edit,
                      ticheng_.tichengcbx, ticheng_.tichengEdt, remarkEdit});

  // Leaving the code box runs the duplicate check, but never blocks the leave:
  // barcodeinputEditExit shows its own messages and clears the box itself.
  ui::CheckWhenLeft(barcodeinputEdit, [this]() -> std::optional<ui::LeaveFailure> {
    barcodeinputEditExit();
    return std::nullopt;
  });
  ui::CheckWhenLeft(nameEdit, [this]() -> std::optional<ui::LeaveFailure> {
    // The name check applies only to a new entry with an enabled name box whose text
    // IsReservedName accepts; a loaded item or a locked box always passes.
    if (!nameEdit->isEnabled() || IsExistingItem || !IsReservedName(nameEdit->text())) return std::nullopt;
    // A row whose id IsBuiltInId accepts may keep the reserved name; any other row gets the
    // warning and the leave fails.
    if (rowId_ != 0 && IsBuiltInId(rowId_)) return std::nullopt;
    return ui::LeaveFailure{QStringLiteral("系统自带服务已占用,不能新增!"), ui::BoxKind::Warning, true};
  });
  ui::ConnectGuarded(cxButton1, &QPushButton::clicked, this, [this] { cxButton1Click(); });
  // FormShow runs last so that every box it fills already exists.
  FormShow();
}

// withCode false leaves the typed code in place, as barcodeinputEditExit needs when it takes over
// the service found by that code; rowId_ and IsExistingItem are left to the caller.
void TSvrEditForm::load(const GoodsRecord& g, bool withCode) {
  if (withCode) barcodeinputEdit->setText(g.barcode);
  classCbx->setEditText(g.className);
  rateEdit->setText(QString::fromStdString(NumberText(g.addupRate)));
  nameEdit->setText(g.name);
  priceEdit->setText(MoneyQ(g.price));
  price2Edit->setText(MoneyQ(g.price2));
  remarkEdit->setText(g.remark);
  ifdisCbx->setChecked(g.ifdis);
  ShowCommission(ticheng_, g.ticheng);
}

void TSvrEditForm::FormShow() {
  classCbx->refill();
  classCbx->setEditText(in_.classPreset);
  classCbx->preset(in_.classPreset, rateEdit);
  // Only an edit with a nonzero id loads a row; if FindGoods finds nothing, rowId_ stays 0 and the
  // save inserts.
  if (in_.editing && in_.goods_id != 0) {
    if (const std::optional<GoodsRecord> g = FindGoods(conn_, in_.goods_id)) {
      rowId_ = g->goodsId;
      IsExistingItem = true;
      load(*g, true);
      classCbx->setFocus();
    }
  }
  // Checked after any load, so a loaded service whose name IsReservedName accepts gets its name
  // and code locked; the name leave-check then passes because the box is disabled.
  if (IsReservedName(nameEdit->text())) {
    nameEdit->setEnabled(false);
    barcodeinputEdit->setEnabled(false);
  }
}

void TSvrEditForm::barcodeinputEditExit() {
  // An empty or locked code box is not checked.
  if (barcodeinputEdit->text().isEmpty() || !barcodeinputEdit->isEnabled()) return;
  const ServiceCodeCheck check = CheckServiceCode(conn_, barcodeinputEdit->text(), rowId_);
  switch (check.kind) {
    case ServiceCodeCheck::Kind::Free:
      // The code of the row being edited is its own; a new code enters a new service.
      if (!in_.editing) {
        IsExistingItem = false;
        rowId_ = 0;
      }
      return;
    case ServiceCodeCheck::Kind::Reserved:
      ui::ShowWarningBox(QStringLiteral("系统自带服务已占用,不能新增!"));
      // The code is dropped and focus returned, so another code must be typed.
      barcodeinputEdit->clear();
      barcodeinputEdit->setFocus();
      return;
    case ServiceCodeCheck::Kind::Goods:
      ui::ShowInfoBox(QStringLiteral("此编号与商品编号重复。"));
      barcodeinputEdit->clear();
      barcodeinputEdit->setFocus();
      return;
    case ServiceCodeCheck::Kind::ExistingService:
      // Only this case falls through to the question below, which reads check.row.
      break;
  }
  if (ui::AskYesNo(QStringLiteral("此编号已存在，消费项目已经录入，是否重新录入？"))) {
    // The save then updates this row instead of entering its code twice.
    load(*check.row, false);
    rowId_ = check.row->goodsId;
    IsExistingItem = true;
  } else {
    // Declining clears code, name, price and remark but keeps class, rate, member price and
    // commission; an edit keeps its own rowId_.
    for (QLineEdit* e : {barcodeinputEdit, nameEdit, static_cast<QLineEdit*>(priceEdit), remarkEdit})
      e->clear();
    barcodeinputEdit->setFocus();
    IsExistingItem = false;
    if (!in_.editing) rowId_ = 0;
  }
}

void TSvrEditForm::cxButton1Click() {
  // A blank or all-space code stops the save before anything is written; other checks come back
  // from SaveService as a refusal.
  if (barcodeinputEdit->text().trimmed().isEmpty()) {
    barcodeinputEdit->setFocus();
    return;
  }
  // Prices and the rate go as the boxes' raw text.
  ServiceEdit e;
  e.goodsId = rowId_;
  e.barcode = barcodeinputEdit->text();
  e.className = classCbx->currentText();
  e.rateText = rateEdit->text();
  e.name = nameEdit->text();
  e.priceText = priceEdit->text();
  e.price2Text = price2Edit->text();
  e.remark = remarkEdit->text();
  e.commission = ReadCommission(ticheng_);
  e.ifdis = ifdisCbx->isChecked();
  SaveResult r;
  // On an exception the boxes and rowId_ stay as they were, so the same save can be tried again.
  try {
    r = SaveService(conn_, e, today_);
  } catch (const std::exception& ex) {
    qCWarning(lcBackoffice) << "service save failed:" << ex.what();
    ui::ShowInfoBox(QString::fromStdString(db::SaveErrorMessage(ex, "保存时出错")));
    return;
  }
  if (!r.ok) {
    // The refusal carries the field it concerns along with its message.
    ShowRefusal(this, r.message, r.field, true);
    return;
  }
  ui::ShowInfoBox(r.message);
  // onSaved_ runs after every successful save, in both modes, before the boxes are reset.
  if (onSaved_) onSaved_();
  if (in_.editing) {
    // The dialog stays on its row; a second save changes it again.
    rowId_ = r.id;
    return;
  }
  // A new entry returns to insert mode and clears code, name and both prices; class, rate,
  // commission, remark and the discount box carry over to the next service.
  rowId_ = 0;
  IsExistingItem = false;
  for (QLineEdit* b :
       {barcodeinputEdit, nameEdit, static_cast<QLineEdit*>(priceEdit), static_cast<QLineEdit*>(price2Edit)})
    b->clear();
  barcodeinputEdit->setFocus();
}

}  // namespace shop::bo
