#include "backoffice/members/member_edit_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "backoffice/members/member_boxes.h"
#include "backoffice/shared/page_widgets.h"
#include "backoffice/shared/tdm.h"
#include "common/core/text/numbers.h"
#include "common/ui/busy_save.h"
#include "common/ui/guard.h"
#include "common/ui/leavecheck.h"
#include "common/ui/member_card_fields.h"
#include "common/ui/prompter.h"

namespace shop::bo {

namespace {

QComboBox* Numbers(QWidget* parent, const char* name, int last) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  for (int i = 1; i <= last; ++i) c->addItem(QString::number(i));
  return c;
}

void Choose(QComboBox* c, const QString& text) {
  const int i = c->findText(text);
  c->setCurrentIndex(i >= 0 ? i : 0);
}

}  // namespace

QString EditorMoneyText(Money m) {
  if (m.isZero()) return QStringLiteral("0");
  return QString::fromStdString(MoneyText(m));
}

TmemberEditfrm::TmemberEditfrm(TDM& dm, const MemberEditCard& card, QWidget* parent)
    : QDialog(parent), dm_(dm), rowid_(card.rowid) {
  setObjectName("TmemberEditfrm");
  setWindowTitle(QStringLiteral("会员编辑"));
  cardIDEdit = MakeBox(this, "cardIDEdit");
  cardIDEdit->setEnabled(false);
  nameEdit = MakeBox(this, "nameEdit", 30);
  telEdit = MakeBox(this, "telEdit", 30);
  mailEdit = MakeBox(this, "mailEdit", 30);
  addrEdit = MakeBox(this, "addrEdit", 50);
  yueCbx = Numbers(this, "yueCbx", 12);
  riCbx = Numbers(this, "riCbx", 31);
  lunarChk = new QCheckBox(QStringLiteral("农历"), this);
  lunarChk->setObjectName("lunarChk");
  mtypeCbx = new QComboBox(this);
  mtypeCbx->setObjectName("mtypeCbx");
  batchCbx = new QComboBox(this);
  batchCbx->setObjectName("batchCbx");
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);
  Memo1->setTabChangesFocus(true);
  Memo1->setMaximumHeight(64);
  zhekouEdit = MakeBox(this, "zhekouEdit", 3, "[0-9]*");
  cishuEdit = MakeBox(this, "cishuEdit", 8, "[0-9]*");
  leijiEdit = MakeBox(this, "leijiEdit", 8, "[0-9.]*");
  yiduiEdit = MakeBox(this, "yiduiEdit", 8, "[0-9]*");
  keyongEdit = MakeBox(this, "keyongEdit");
  keyongEdit->setReadOnly(true);
  chongzhiEdit = MakeBox(this, "chongzhiEdit");
  chongzhiEdit->setReadOnly(true);
  yuEdit = MakeBox(this, "yuEdit");
  yuEdit->setReadOnly(true);
  startdate = MakeDateBox("startdate", this);
  endDate = MakeDateBox("endDate", this);
  remarkEdit = MakeBox(this, "remarkEdit", 100);
  statusCbx = new QCheckBox(QStringLiteral("有效"), this);
  statusCbx->setObjectName("statusCbx");
  cardtypeCBX = new QCheckBox(QStringLiteral("是"), this);
  cardtypeCBX->setObjectName("cardtypeCBX");
  countLbl = new QLabel(QStringLiteral("剩余次数:"), this);
  countEdit = MakeBox(this, "countEdit", 8, "[0-9]*");
  saveBtn = MakeButton("saveBtn", QStringLiteral("保存"), this);
  cancelBtn = MakeButton("cancelBtn", QStringLiteral("取消"), this);
  saveBtn->setAutoDefault(false);
  cancelBtn->setAutoDefault(false);

  FormGrid grid(this);
  grid.add("会员卡号：", cardIDEdit, 0);
  grid.add("姓名：", nameEdit, 1);
  grid.next();
  grid.add("电话：", telEdit, 0);
  grid.add("邮箱：", mailEdit, 1);
  grid.next();
  grid.add("地址：", addrEdit, 0);
  auto* birth = new QHBoxLayout;
  birth->addWidget(yueCbx);
  birth->addWidget(new QLabel(QStringLiteral("月"), this));
  birth->addWidget(riCbx);
  birth->addWidget(new QLabel(QStringLiteral("日"), this));
  birth->addWidget(lunarChk);
  birth->addStretch();
  grid.add("生日：", birth, 1);
  grid.next();
  grid.add("卡类型：", mtypeCbx, 0);
  grid.add("赠送方案：", batchCbx, 1);
  grid.next();
  grid.wide("办卡赠送：", Memo1);
  grid.next();
  grid.add("折扣：", zhekouEdit, 0);
  grid.add("消费次数：", cishuEdit, 1);
  grid.next();
  grid.add("累计积分：", leijiEdit, 0);
  grid.add("已兑积分：", yiduiEdit, 1);
  grid.next();
  grid.add("可用积分：", keyongEdit, 0);
  grid.add("累计充值：", chongzhiEdit, 1);
  grid.next();
  grid.add("卡余额：", yuEdit, 0);
  grid.add("办卡日期：", startdate, 1);
  grid.next();
  grid.add("到期日期：", endDate, 0);
  grid.add("备注：", remarkEdit, 1);
  grid.next();
  grid.add("状态：", statusCbx, 0);
  auto* count = new QHBoxLayout;
  count->addWidget(cardtypeCBX);
  count->addWidget(countLbl);
  count->addWidget(countEdit);
  count->addStretch();
  grid.add("计次卡:", count, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(saveBtn);
  buttons->addWidget(cancelBtn);
  auto* v = new QVBoxLayout(this);
  v->addLayout(grid.layout());
  v->addLayout(buttons);

  fill(card);
  opened_ = values();
  storedMbatch_ = card.values.mbatch;

  for (QWidget* w :
       {static_cast<QWidget*>(nameEdit), static_cast<QWidget*>(telEdit), static_cast<QWidget*>(mailEdit),
        static_cast<QWidget*>(addrEdit), static_cast<QWidget*>(zhekouEdit), static_cast<QWidget*>(cishuEdit),
        static_cast<QWidget*>(leijiEdit), static_cast<QWidget*>(yiduiEdit), static_cast<QWidget*>(remarkEdit),
        static_cast<QWidget*>(countEdit), static_cast<QWidget*>(yueCbx), static_cast<QWidget*>(riCbx),
        static_cast<QWidget*>(mtypeCbx), static_cast<QWidget*>(batchCbx), static_cast<QWidget*>(startdate),
        static_cast<QWidget*>(endDate)})
    w->installEventFilter(this);

  ui::LeaveCheck* discount = ui::CheckWhenLeft(zhekouEdit, [this]() -> std::optional<ui::LeaveFailure> {
    const auto d = ParseWholeNumber(zhekouEdit->text().trimmed().toStdString());
    if (!d) return ui::LeaveFailure{QStringLiteral("填写不正确"), ui::BoxKind::Info, false, false};
    if (*d > 100) return ui::LeaveFailure{QStringLiteral("折扣填写不正确"), ui::BoxKind::Info, true, true};
    return std::nullopt;
  });
  discount->exempt(cancelBtn);
  ui::CheckWhenLeft(yiduiEdit, [this]() -> std::optional<ui::LeaveFailure> {
    updateAvailable();
    return std::nullopt;
  });
  connect(leijiEdit, &QLineEdit::editingFinished, this, [this] { updateAvailable(); });
  connect(startdate, &QDateEdit::dateChanged, this, [this] { fromTouched_ = true; });
  connect(endDate, &QDateEdit::dateChanged, this, [this] { endTouched_ = true; });
  connect(cardtypeCBX, &QCheckBox::toggled, this, [this](bool on) { showCount(on); });
  ui::ConnectGuarded(mtypeCbx, &QComboBox::activated, this, [this] { classChosen(); });
  ui::ConnectGuarded(batchCbx, &QComboBox::activated, this, [this] {
    schemeTouched_ = true;
    schemeChosen();
  });
  ui::ConnectGuarded(saveBtn, &QPushButton::clicked, this, [this] { saveBtnClick(); });
  connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  nameEdit->setFocus();
}

void TmemberEditfrm::fill(const MemberEditCard& card) {
  const MemberEditValues& v = card.values;
  cardIDEdit->setText(card.card_id);
  nameEdit->setText(v.name);
  telEdit->setText(v.tel);
  mailEdit->setText(v.email);
  addrEdit->setText(v.addr);
  Choose(yueCbx, v.month);
  Choose(riCbx, v.day);
  lunarChk->setChecked(v.lunar);
  classes_ = CardClasses(dm_.conn());
  mtypeCbx->addItem(QString());  // no class
  for (const CardClass& c : classes_)
    if (mtypeCbx->findText(c.mtype) < 0) mtypeCbx->addItem(c.mtype);
  if (!v.mtype.isEmpty() && mtypeCbx->findText(v.mtype) < 0) mtypeCbx->addItem(v.mtype);
  mtypeCbx->setCurrentIndex(std::max(0, mtypeCbx->findText(v.mtype)));
  listSchemes(v.mtype);
  if (!v.mtype.isEmpty()) {
    const int i = batchCbx->findText(v.mbatch);
    batchCbx->setCurrentIndex(i);
    if (i >= 0) schemeChosen();
  }
  zhekouEdit->setText(v.discount);
  cishuEdit->setText(v.buyTimes);
  leijiEdit->setText(v.addup);
  yiduiEdit->setText(v.exchange);
  updateAvailable();
  chongzhiEdit->setText(EditorMoneyText(card.totalrecharge));
  yuEdit->setText(EditorMoneyText(card.balance));
  const QDate today = dm_.clock().nowLocal().date();
  fromSet_ = v.fromdate.has_value();
  endSet_ = v.enddate.has_value();
  startdate->setDate(v.fromdate.value_or(today));
  endDate->setDate(v.enddate.value_or(today));
  fromTouched_ = endTouched_ = false;
  remarkEdit->setText(v.remark);
  statusCbx->setChecked(v.status);
  cardtypeCBX->setChecked(v.countCard);
  countEdit->setText(v.count);
  showCount(v.countCard);
}

MemberEditValues TmemberEditfrm::values() const {
  MemberEditValues v;
  ReadCardFields({nameEdit, telEdit, mailEdit, addrEdit, yueCbx, riCbx, lunarChk, mtypeCbx, batchCbx,
                  zhekouEdit, remarkEdit, statusCbx},
                 v);
  v.buyTimes = cishuEdit->text();
  v.addup = leijiEdit->text();
  v.exchange = yiduiEdit->text();
  // A date the card did not have stays empty unless the user picked one.
  if (fromSet_ || fromTouched_) v.fromdate = startdate->date();
  if (endSet_ || endTouched_) v.enddate = endDate->date();
  v.countCard = cardtypeCBX->isChecked();
  v.count = countEdit->text();
  return v;
}

bool TmemberEditfrm::eventFilter(QObject* watched, QEvent* event) {
  if (IsEnterKey(event)) {
    focusNextChild();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TmemberEditfrm::listSchemes(const QString& mtype) {
  batchCbx->clear();
  Memo1->clear();
  if (mtype.isEmpty()) {
    batchCbx->setEnabled(false);
    return;
  }
  batchCbx->setEnabled(true);
  for (const CardClass& c : classes_) {
    if (c.mtype != mtype) continue;
    batchCbx->addItems(ClassSchemes(dm_.conn(), c.type_id));
    break;
  }
  batchCbx->setCurrentIndex(-1);
}

void TmemberEditfrm::classChosen() {
  schemeTouched_ = true;
  const QString mtype = mtypeCbx->currentText();
  listSchemes(mtype);
  if (mtype.isEmpty()) return;
  for (const CardClass& c : classes_) {
    if (c.mtype != mtype) continue;
    zhekouEdit->setText(c.mrate);
    break;
  }
  zhekouEdit->setFocus();
}

void TmemberEditfrm::schemeChosen() {
  Memo1->clear();
  if (batchCbx->currentText().isEmpty()) return;
  Memo1->setPlainText(SchemeGiftLines(dm_.conn(), batchCbx->currentText()).join(u'\n'));
}

void TmemberEditfrm::showCount(bool on) {
  countLbl->setVisible(on);
  countEdit->setVisible(on);
}

void TmemberEditfrm::updateAvailable() {
  keyongEdit->setText(AvailablePointsText(leijiEdit->text(), yiduiEdit->text()));
}

void TmemberEditfrm::saveBtnClick() {
  const MemberEditValues now = values();
  MemberEditValues before = opened_;
  // Once the user picks a class or a scheme, the scheme box counts against
  // what the card had, even when the box showed nothing at first.
  if (schemeTouched_) before.mbatch = storedMbatch_;
  const MemberEditResult r = SaveMemberEdit(dm_.conn(), rowid_, before, now, ui::WindowBusyRetry({}));
  if (!r.ok) {
    // The edits stay in the boxes for another try.
    ShowInfoBox(r.message);
    return;
  }
  saved_ = now;
  accept();
}

}  // namespace shop::bo
