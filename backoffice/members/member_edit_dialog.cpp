/*
 * Edit dialog for one existing member card. The constructor builds the boxes and the grid, then
 * fill() loads the card, and the values read back right after filling are kept as the opened
 * snapshot. On save, values() collects the boxes again, and SaveMemberEdit receives both the
 * snapshot and the current values for the row. Success keeps the new values in saved_ and accepts
 * the dialog; failure shows the message and leaves the dialog open. Touched flags record which
 * dates and scheme the user really changed.
 */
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

// A text that is not found selects the first item instead of leaving the box with no selection.
void Choose(QComboBox* c, const QString& text) {
  const int i = c->findText(text);
  c->setCurrentIndex(i >= 0 ? i : 0);
}

}  // namespace

QString EditorMoneyText(Money m) {
  // Zero shows as "0", whatever MoneyText would give for it.
  if (m.isZero()) return QStringLiteral("0");
  return QString::fromStdString(MoneyText(m));
}

TmemberEditfrm::TmemberEditfrm(TDM& dm, const MemberEditCard& card, QWidget* parent)
    : QDialog(parent), dm_(dm), rowid_(card.rowid) {
  setObjectName("TmemberEditfrm");
  setWindowTitle(QStringLiteral("会员编辑"));
  cardIDEdit = MakeBox(this, "cardIDEdit");
  // The card number is shown for reference but cannot be edited here.
  cardIDEdit->setEnabled(false);
  fields_ = MakeMemberFields(
      this, {"nameEdit", "telEdit", "mailEdit", "addrEdit", "zhekouEdit", "remarkEdit", "statusCbx"},
      {.typedBirthday = false, .giftsHeight = 64, .discountChars = "[0-9]*"});
  cishuEdit = MakeBox(this, "cishuEdit", 8, "[0-9]*");
  leijiEdit = MakeBox(this, "leijiEdit", 8, "[0-9.]*");
  yiduiEdit = MakeBox(this, "yiduiEdit", 8, "[0-9]*");
  keyongEdit = MakeBox(this, "keyongEdit");
  // The available-points box is filled by updateAvailable. Recharge total and balance are only
  // shown and never read back by values().
  keyongEdit->setReadOnly(true);
  chongzhiEdit = MakeBox(this, "chongzhiEdit");
  chongzhiEdit->setReadOnly(true);
  yuEdit = MakeBox(this, "yuEdit");
  yuEdit->setReadOnly(true);
  startdate = MakeDateBox("startdate", this);
  endDate = MakeDateBox("endDate", this);
  cardtypeCBX = new QCheckBox(QStringLiteral("是"), this);
  cardtypeCBX->setObjectName("cardtypeCBX");
  countLbl = new QLabel(QStringLiteral("剩余次数:"), this);
  countEdit = MakeBox(this, "countEdit", 8, "[0-9]*");
  saveBtn = MakeButton("saveBtn", QStringLiteral("保存"), this);
  cancelBtn = MakeButton("cancelBtn", QStringLiteral("取消"), this);
  // Auto-default is off so that Enter in a box does not press these buttons; the event filter
  // moves the focus instead.
  saveBtn->setAutoDefault(false);
  cancelBtn->setAutoDefault(false);

  FormGrid grid(this);
  grid.add("会员卡号：", cardIDEdit, 0);
  grid.add("姓名：", fields_.name, 1);
  grid.next();
  grid.add("电话：", fields_.tel, 0);
  grid.add("邮箱：", fields_.email, 1);
  grid.next();
  grid.add("地址：", fields_.addr, 0);
  grid.add("生日：", fields_.birthdayRow(), 1);
  grid.next();
  grid.add("卡类型：", fields_.cardClass, 0);
  grid.add("赠送方案：", fields_.scheme, 1);
  grid.next();
  grid.wide("办卡赠送：", fields_.gifts);
  grid.next();
  grid.add("折扣：", fields_.discount, 0);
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
  grid.add("备注：", fields_.remark, 1);
  grid.next();
  grid.add("状态：", fields_.valid, 0);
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

  // fill must run before values(), so that the opened snapshot is the card as loaded. The stored
  // scheme is kept apart because the scheme box may show nothing when the card's scheme is not
  // listed.
  fill(card);
  opened_ = values();
  storedMbatch_ = card.values.mbatch;

  // Tab goes through the boxes as they stand, row by row.
  QWidget* order[] = {fields_.name,     fields_.tel,   fields_.email,     fields_.addr,   fields_.month,
                      fields_.day,      fields_.lunar, fields_.cardClass, fields_.scheme, fields_.gifts,
                      fields_.discount, cishuEdit,     leijiEdit,         yiduiEdit,      keyongEdit,
                      chongzhiEdit,     yuEdit,        startdate,         endDate,        fields_.remark,
                      fields_.valid,    cardtypeCBX,   countEdit,         saveBtn,        cancelBtn};
  // Chains each widget to the next one, so the last pair runs from saveBtn to cancelBtn.
  for (size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
  // Enter in any of these moves the focus on. The read-only boxes and the check boxes are left
  // out.
  for (QWidget* w : std::initializer_list<QWidget*>{fields_.name, fields_.tel, fields_.email, fields_.addr,
                                                    fields_.discount, cishuEdit, leijiEdit, yiduiEdit,
                                                    fields_.remark, countEdit, fields_.month, fields_.day,
                                                    fields_.cardClass, fields_.scheme, startdate, endDate})
    w->installEventFilter(this);

  // Checked when the focus leaves the box. Text that does not parse as a whole number, such as
  // "8.5", gives "填写不正确"; "120" passes parsing but is over 100; "85" passes.
  ui::LeaveCheck* discount = ui::CheckWhenLeft(fields_.discount, [this]() -> std::optional<ui::LeaveFailure> {
    const auto d = ParseWholeNumber(fields_.discount->text().trimmed().toStdString());
    if (!d) return ui::LeaveFailure{QStringLiteral("填写不正确"), ui::BoxKind::Info, false, false};
    if (*d > 100) return ui::LeaveFailure{QStringLiteral("折扣填写不正确"), ui::BoxKind::Info, true, true};
    return std::nullopt;
  });
  discount->exempt(cancelBtn);
  // This check never fails; it only recomputes available points when the exchanged-points box is
  // left. Total points use editingFinished instead.
  ui::CheckWhenLeft(yiduiEdit, [this]() -> std::optional<ui::LeaveFailure> {
    updateAvailable();
    return std::nullopt;
  });
  connect(leijiEdit, &QLineEdit::editingFinished, this, [this] { updateAvailable(); });
  // fill's setDate also emits dateChanged, which is why fill clears these flags after it sets the
  // dates.
  connect(startdate, &QDateEdit::dateChanged, this, [this] { fromTouched_ = true; });
  connect(endDate, &QDateEdit::dateChanged, this, [this] { endTouched_ = true; });
  connect(cardtypeCBX, &QCheckBox::toggled, this, [this](bool on) { showCount(on); });
  ui::ConnectGuarded(fields_.cardClass, &QComboBox::activated, this, [this] { classChosen(); });
  // Picking a scheme counts as touching it, and its gifts are then shown.
  ui::ConnectGuarded(fields_.scheme, &QComboBox::activated, this, [this] {
    schemeTouched_ = true;
    ShowSchemeGifts(dm_.conn(), fields_.classBoxes());
  });
  ui::ConnectGuarded(saveBtn, &QPushButton::clicked, this, [this] { saveBtnClick(); });
  connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  fields_.name->setFocus();
}

void TmemberEditfrm::fill(const MemberEditCard& card) {
  const MemberEditValues& v = card.values;
  cardIDEdit->setText(card.card_id);
  fields_.name->setText(v.name);
  fields_.tel->setText(v.tel);
  fields_.email->setText(v.email);
  fields_.addr->setText(v.addr);
  Choose(fields_.month, v.month);
  Choose(fields_.day, v.day);
  fields_.lunar->setChecked(v.lunar);
  // Classes are read fresh from the database. The first entry is left blank to mean no class, and
  // repeated names are added only once.
  classes_ = CardClasses(dm_.conn());
  fields_.cardClass->addItem(QString());  // no class
  for (const CardClass& c : classes_)
    if (fields_.cardClass->findText(c.mtype) < 0) fields_.cardClass->addItem(c.mtype);
  // The card's own class is added even when the class table lacks it, so the box can still show
  // it.
  if (!v.mtype.isEmpty() && fields_.cardClass->findText(v.mtype) < 0) fields_.cardClass->addItem(v.mtype);
  // An empty or missing class falls back to index 0, the blank entry.
  fields_.cardClass->setCurrentIndex(std::max(0, fields_.cardClass->findText(v.mtype)));
  listSchemes(v.mtype);
  if (!v.mtype.isEmpty()) {
    // When the stored scheme is not listed, the index is -1 and the box stays blank; gifts are
    // shown only when the scheme is found.
    const int i = fields_.scheme->findText(v.mbatch);
    fields_.scheme->setCurrentIndex(i);
    if (i >= 0) ShowSchemeGifts(dm_.conn(), fields_.classBoxes());
  }
  fields_.discount->setText(v.discount);
  cishuEdit->setText(v.buyTimes);
  leijiEdit->setText(v.addup);
  yiduiEdit->setText(v.exchange);
  updateAvailable();
  chongzhiEdit->setText(EditorMoneyText(card.totalrecharge));
  yuEdit->setText(EditorMoneyText(card.balance));
  // A missing date is displayed as today, but fromSet_ or endSet_ stays false, so values() leaves
  // it empty unless the user changes it.
  const QDate today = dm_.clock().nowLocal().date();
  fromSet_ = v.fromdate.has_value();
  endSet_ = v.enddate.has_value();
  startdate->setDate(v.fromdate.value_or(today));
  endDate->setDate(v.enddate.value_or(today));
  // Cleared after setDate, because the dateChanged handlers have just set them.
  fromTouched_ = endTouched_ = false;
  fields_.remark->setText(v.remark);
  fields_.valid->setChecked(v.status);
  cardtypeCBX->setChecked(v.countCard);
  countEdit->setText(v.count);
  showCount(v.countCard);
}

MemberEditValues TmemberEditfrm::values() const {
  MemberEditValues v;
  ReadCardFields(fields_.fields(), v);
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
    // Returning true consumes the Enter press, so the box never sees it.
    focusNextChild();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// Returns a pointer into classes_, or nullptr when no class has that name. The pointer stays valid
// only until classes_ is reloaded.
const CardClass* TmemberEditfrm::classNamed(const QString& mtype) const {
  for (const CardClass& c : classes_)
    if (c.mtype == mtype) return &c;
  return nullptr;
}

void TmemberEditfrm::listSchemes(const QString& mtype) {
  // A class the table no longer has still enables the box, with no scheme in it.
  fields_.scheme->setEnabled(!mtype.isEmpty());
  // An empty class, or one missing from classes_, passes nullptr.
  ListSchemes(dm_.conn(), fields_.classBoxes(), mtype.isEmpty() ? nullptr : classNamed(mtype));
}

void TmemberEditfrm::classChosen() {
  schemeTouched_ = true;
  const QString mtype = fields_.cardClass->currentText();
  listSchemes(mtype);
  // Choosing the blank class clears the schemes but takes no class rate.
  if (mtype.isEmpty()) return;
  TakeClassRate(fields_.classBoxes(), classNamed(mtype));
}

void TmemberEditfrm::showCount(bool on) {
  countLbl->setVisible(on);
  countEdit->setVisible(on);
}

void TmemberEditfrm::updateAvailable() {
  // Computed from the text of the two boxes, so it reflects the typed values rather than the
  // stored ones.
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
  // saved_ holds exactly what was sent to SaveMemberEdit.
  saved_ = now;
  accept();
}

}  // namespace shop::bo
