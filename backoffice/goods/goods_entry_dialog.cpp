/*
 * Enters goods into stock. The barcode is looked up when the user leaves its box, and a known
 * goods code can become a restock of that item: the form is filled from the stored row, and its
 * id, cost and stock are kept in state_. cxButton1Click collects the boxes into a StockInInput,
 * adds existingId for a restock, and passes it to SaveStockIn with fullAdmin and today. lookedUp_
 * records which code state_ belongs to, so a save made after the code changed looks the new code
 * up first. After a save the form is partly cleared, the state is reset and onSaved_ runs.
 */
#include "backoffice/goods/goods_entry_dialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/core/db/db_errors.h"
#include "common/core/logging.h"
#include "common/core/text/numbers.h"
#include "common/core/text/qt_text.h"
#include "common/services/stock/stock.h"
#include "common/ui/guard.h"
#include "common/ui/leavecheck.h"
#include "common/ui/moneyedit.h"
#include "common/ui/prompter.h"

namespace shop::bo {

TaddGoodsForm::TaddGoodsForm(db::Connection& conn, const AddGoodsInput& in, const QDate& today,
                             std::function<void()> saved, std::function<void()> addClass, QWidget* parent)
    : QDialog(parent),
      conn_(conn),
      in_(in),
      today_(today),
      onSaved_(std::move(saved)),
      onAddClass_(std::move(addClass)) {
  setObjectName("TaddGoodsForm");
  setWindowTitle(QStringLiteral("商品录入"));
  auto line = [this](const char* name, int maxLength = 0) { return MakeLineBox(this, name, maxLength); };
  auto money = [this](const char* name) { return MakeMoneyBox(this, name); };
  barcodeinputEdit = line("barcodeinputEdit", 30);
  classCbx = new ClassComboBox(conn_, 0, this);
  // The class box is editable so a name not in the list can be typed; that text becomes
  // StockInInput.className.
  classCbx->setEditable(true);
  classCbx->lineEdit()->setMaxLength(30);
  gclassBtn = new QPushButton(QStringLiteral("添加类别"), this);
  gclassBtn->setObjectName("gclassBtn");
  rateEdit = MakeRateBox(this);
  nameEdit = line("nameEdit", 50);
  goodsNoEdit = line("goodsNoEdit", 30);
  sizeEdit = line("sizeEdit", 15);
  costpriceEdit = money("costpriceEdit");
  // The hidden cost box is never made visible; in a restock by a user without full rights it holds
  // the stored cost while the visible cost box stays empty.
  hidecostEdit = money("hidecostEdit");
  hidecostEdit->setVisible(false);
  avgPriceChk = new QCheckBox(QStringLiteral("平均进价"), this);
  avgPriceChk->setObjectName("avgPriceChk");
  // Averaging can be ticked only by a full-rights user.
  avgPriceChk->setEnabled(in_.fullAdmin);
  priceEdit = money("priceEdit");
  price2Edit = money("price2Edit");
  amountEdit = line("amountEdit");
  kucunLbl = new QLabel(this);
  kucunLbl->setObjectName("kucunLbl");
  kucunLbl->setStyleSheet("color: #c0392b;");
  ticheng_ = MakeCommissionBoxes(this, QStringLiteral("固定提成"));
  remarkEdit = line("remarkEdit");
  ifdisCbx = new QCheckBox(QStringLiteral("不允许打折"), this);
  ifdisCbx->setObjectName("ifdisCbx");
  cxButton1 = new QPushButton(QStringLiteral("商品入库"), this);
  cxButton1->setObjectName("cxButton1");
  for (QPushButton* b : {gclassBtn, cxButton1}) b->setAutoDefault(false);
  for (QLineEdit* e : {rateEdit, amountEdit}) AcceptNumberKeysOnly(e);
  classCbx->copyRateTo(rateEdit);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("商品条码:"), barcodeinputEdit);
  auto* cls = new QHBoxLayout;
  cls->addWidget(classCbx, 1);
  cls->addWidget(gclassBtn);
  form->addRow(QStringLiteral("商品类别:"), cls);
  auto* rate = new QHBoxLayout;
  rate->addWidget(rateEdit, 1);
  rate->addWidget(new QLabel(QStringLiteral(":1"), this));
  form->addRow(QStringLiteral("积分比例:"), rate);
  form->addRow(QStringLiteral("商品名称:"), nameEdit);
  form->addRow(QStringLiteral("商品货号:"), goodsNoEdit);
  form->addRow(QStringLiteral("规格："), sizeEdit);
  auto* cost = new QHBoxLayout;
  cost->addWidget(costpriceEdit, 1);
  cost->addWidget(avgPriceChk);
  cost->addWidget(hidecostEdit);
  form->addRow(QStringLiteral("商品进价:"), cost);
  form->addRow(QStringLiteral("零售价:"), priceEdit);
  form->addRow(QStringLiteral("会员价:"), price2Edit);
  auto* qty = new QHBoxLayout;
  qty->addWidget(amountEdit, 1);
  qty->addWidget(kucunLbl);
  form->addRow(QStringLiteral("数量(*):"), qty);
  AddCommissionRows(form, ticheng_, remarkEdit, ifdisCbx);
  auto* v = new QVBoxLayout(this);
  v->addLayout(form);
  v->addWidget(cxButton1, 0, Qt::AlignRight);
  setMinimumWidth(460);

  classCbx->refill();
  // The edit text is cleared after refill, so the box starts blank unless preset fills it from
  // in_.classPreset.
  classCbx->setEditText(QString());
  classCbx->preset(in_.classPreset, rateEdit);

  EnterMovesOn(
      this, {barcodeinputEdit, classCbx, rateEdit, nameEdit, goodsNoEdit, sizeEdit, costpriceEdit, priceEdit,
             price2Edit, amountEdit, ticheng_.tichengcbx, ticheng_.tichengEdt, remarkEdit});
  // Leaving the barcode box always runs the look-up and never holds the focus back.
  ui::CheckWhenLeft(barcodeinputEdit, [this]() -> std::optional<ui::LeaveFailure> {
    barcodeinputEditExit();
    return std::nullopt;
  });
  ui::CheckWhenLeft(amountEdit, [this]() -> std::optional<ui::LeaveFailure> {
    if (!amountEdit->text().trimmed().isEmpty()) return std::nullopt;
    return ui::LeaveFailure{QStringLiteral("未填写入库数量，请返回"), ui::BoxKind::Info};
  })->exempt(gclassBtn);
  ui::ConnectGuarded(cxButton1, &QPushButton::clicked, this, [this] { cxButton1Click(); });
  ui::ConnectGuarded(gclassBtn, &QPushButton::clicked, this, [this] {
    if (onAddClass_) onAddClass_();
  });
}

void TaddGoodsForm::barcodeinputEditExit() {
  const QString code = barcodeinputEdit->text().trimmed();
  // A blank code returns without touching state_ or lookedUp_.
  if (code.isEmpty()) return;
  const StockInLookup found = LookUpStockInCode(conn_, code);
  // lookedUp_ is set for every non-blank code, whatever the look-up found.
  lookedUp_ = code;
  switch (found.kind) {
    case StockInLookup::Kind::New:
      // A new code drops any restock state left from an earlier code, so no existingId is sent for
      // it.
      state_ = RestockState{};
      return;
    case StockInLookup::Kind::Service:
      state_ = RestockState{};
      ui::ShowInfoBox(QStringLiteral("此编号与服务编号重复，请返回修改"));
      barcodeinputEdit->selectAll();
      barcodeinputEdit->setFocus();
      return;
    case StockInLookup::Kind::Goods:
      break;
  }
  const GoodsRecord& g = *found.row;
  // Declining the restock clears only the listed boxes, the stock label, the state and lookedUp_;
  // the class, rate, member price, spec and commission boxes keep their text.
  if (!ui::AskYesNo(QStringLiteral("此编号已存在，可能此商品已经录入，是否进行补货操作？"))) {
    for (QLineEdit* e : {barcodeinputEdit, nameEdit, goodsNoEdit, static_cast<QLineEdit*>(costpriceEdit),
                         static_cast<QLineEdit*>(priceEdit), remarkEdit})
      e->clear();
    kucunLbl->clear();
    state_ = RestockState{};
    lookedUp_.clear();
    barcodeinputEdit->setFocus();
    return;
  }
  nameEdit->setText(g.name);
  goodsNoEdit->setText(g.goodsNo);
  classCbx->setEditText(g.className);
  rateEdit->setText(NumberQ(g.addupRate));
  priceEdit->setText(MoneyQ(g.price));
  price2Edit->setText(MoneyQ(g.price2));
  sizeEdit->setText(g.guige);
  remarkEdit->setText(g.remark);
  ifdisCbx->setChecked(g.ifdis);
  ShowCommission(ticheng_, g.ticheng);
  // A null stored cost counts as 0.
  const double cost = g.costprice.isValid() ? g.costprice.toDouble() : 0.0;
  // A full-rights user sees and can edit the stored cost. Otherwise the cost goes into the hidden
  // box, the visible box is emptied, and averaging is unticked and disabled.
  if (in_.fullAdmin) {
    costpriceEdit->setText(MoneyQ(cost));
    hidecostEdit->clear();
  } else {
    costpriceEdit->clear();
    hidecostEdit->setText(MoneyQ(cost));
    avgPriceChk->setChecked(false);
    avgPriceChk->setEnabled(false);
  }
  state_.IsExistingItem = true;
  state_.ExistingGoodsID = g.goodsId;
  state_.old_price = Money::FromDouble(cost);
  // Negative stock is kept as an old amount of 0, e.g. a stored -3 gives old_amount 0, while the
  // label still shows 库存:-3.
  state_.old_amount = g.amount < 0 ? 0 : g.amount;
  kucunLbl->setText(QStringLiteral("库存:") + NumberQ(g.amount));
  // The quantity is emptied so the restock amount is typed fresh, and the focus moves to the cost
  // box next.
  amountEdit->clear();
  costpriceEdit->selectAll();
  costpriceEdit->setFocus();
}

void TaddGoodsForm::cxButton1Click() {
  if (barcodeinputEdit->text().trimmed().isEmpty()) {
    barcodeinputEdit->setFocus();
    return;
  }
  // A code changed since the look-up is looked up again first.
  if (barcodeinputEdit->text().trimmed() != lookedUp_) {
    barcodeinputEditExit();
    // A restock just loaded waits for its quantity and cost.
    if (barcodeinputEdit->text().trimmed() != lookedUp_ || state_.IsExistingItem) return;
  }
  StockInInput s;
  s.barcode = barcodeinputEdit->text();
  s.className = classCbx->currentText();
  s.rateText = rateEdit->text();
  s.name = nameEdit->text();
  s.goodsNo = goodsNoEdit->text();
  s.guige = sizeEdit->text();
  s.priceText = priceEdit->text();
  s.price2Text = price2Edit->text();
  s.quantityText = amountEdit->text();
  s.remark = remarkEdit->text();
  s.costText = costpriceEdit->text();
  // Averaging is forced off without full rights, even if the box was ticked.
  s.average = avgPriceChk->isChecked() && in_.fullAdmin;
  s.commission = ReadCommission(ticheng_);
  s.ifdis = ifdisCbx->isChecked();
  // existingId is set only for a restock; a new item leaves it unset.
  if (state_.IsExistingItem) s.existingId = state_.ExistingGoodsID;
  StockInResult r;
  try {
    r = SaveStockIn(conn_, s, in_.fullAdmin, today_);
  } catch (const std::exception& ex) {
    qCWarning(lcBackoffice) << "stock-in failed:" << ex.what();
    ui::ShowInfoBox(QString::fromStdString(db::SaveErrorMessage(ex, "入库错误")));
    return;
  }
  if (!r.ok) {
    ShowRefusal(this, r.message, r.field);
    return;
  }
  ++saved_;
  ui::ShowInfoBox(r.message);
  kucunLbl->clear();
  // The class, remark, commission and no-discount boxes are not cleared, so they carry over to the
  // next item.
  for (QLineEdit* e : {barcodeinputEdit, nameEdit, rateEdit, static_cast<QLineEdit*>(costpriceEdit),
                       static_cast<QLineEdit*>(hidecostEdit), static_cast<QLineEdit*>(priceEdit),
                       static_cast<QLineEdit*>(price2Edit), amountEdit, goodsNoEdit, sizeEdit})
    e->clear();
  state_ = RestockState{};
  lookedUp_.clear();
  // A restock by a user without full rights disabled the box; this restores its fullAdmin-only
  // state.
  avgPriceChk->setEnabled(in_.fullAdmin);
  if (onSaved_) onSaved_();
  barcodeinputEdit->setFocus();
}

}  // namespace shop::bo
