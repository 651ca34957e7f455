/*
 * Builds and runs the till's card-issue form: the constructor lays out the boxes and loads the
 * card classes, and choosing a class or scheme refills the boxes below it. Leaving the number box
 * checks the number against the database at once. Save turns the boxes into a bo::NewCard through
 * card() and hands it to bo::IssueCard. Only a successful save records the number in saved_ and
 * closes the dialog, so RunMemberAddDialog reports a new card only when one was written. refusing_
 * is set while a refusal box is up, so the focus that box takes does not start the check again.
 */
#include "cashier/member_card/card_issue_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "cashier/sale/entry_keys.h"
#include "common/core/clock.h"
#include "common/ui/guard.h"
#include "common/ui/member_card_fields.h"
#include "common/ui/moneyedit.h"
#include "common/ui/prompter.h"
#include "common/ui/scanner_run.h"

namespace shop::till {

namespace {

// A maxLength of 0 or less leaves the box at QLineEdit's own default limit.
QLineEdit* Box(QWidget* parent, const char* name, int maxLength = 0) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  if (maxLength > 0) e->setMaxLength(maxLength);
  return e;
}

QComboBox* DayBox(QWidget* parent, const char* name, int last) {
  return bo::MakeDayBox(parent, name, last, true);
}

}  // namespace

TmemberaddForm::TmemberaddForm(db::Connection& conn, const QString& cardNo, QWidget* parent)
    : QDialog(parent), conn_(conn) {
  setObjectName("TmemberaddForm");
  // Its boxes take scanned codes.
  ui::SetTakesCodes(this);
  setWindowTitle(QStringLiteral("会员录入"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
  setModal(true);

  mNoEdit = Box(this, "mNoEdit", 20);
  // The looked-up number comes in already filled, trimmed of spaces.
  mNoEdit->setText(cardNo.trimmed());
  mNameEdit = Box(this, "mNameEdit", 20);
  mTelEdit = Box(this, "mTelEdit", 30);
  lunarChk = new QCheckBox(QStringLiteral("农历"), this);
  lunarChk->setObjectName("lunarChk");
  yueCbx = DayBox(this, "yueCbx", 12);
  riCbx = DayBox(this, "riCbx", 31);
  mAddrEdit = Box(this, "mAddrEdit", 50);
  MmailEdit = Box(this, "MmailEdit", 30);
  mEndtime = new QDateTimeEdit(this);
  mEndtime->setObjectName("mEndtime");
  mEndtime->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  mEndtime->setCalendarPopup(true);
  // The default end date is reckoned from today's local date read through CurrentClock.
  mEndtime->setDateTime(bo::DefaultCardEndDate(CurrentClock().nowLocal().date()));
  mtypeCbx = new QComboBox(this);
  mtypeCbx->setObjectName("mtypeCbx");
  mtypeCbx->addItem(QString());  // no class
  // classes_ keeps the order of the combo's entries after the blank one, so entry i + 1 is
  // classes_[i]; classChosen relies on this.
  classes_ = bo::CardClasses(conn_);
  for (const auto& c : classes_) mtypeCbx->addItem(c.mtype);
  batchCbx = new QComboBox(this);
  batchCbx->setObjectName("batchCbx");
  // No scheme can be picked until a class is chosen.
  batchCbx->setEnabled(false);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);
  Memo1->setTabChangesFocus(true);
  mdiccountEdit = Box(this, "mdiccountEdit", 3);
  // Starts at 100 until a chosen class puts its own rate here.
  mdiccountEdit->setText(QStringLiteral("100"));
  moneyEdt = new ui::MoneyEdit(this);
  moneyEdt->setObjectName("moneyEdt");
  moneyEdt->setMoney(Money());
  mRemarkEdit = Box(this, "mRemarkEdit", 30);
  mStatus = new QCheckBox(QStringLiteral("是"), this);
  mStatus->setObjectName("mStatus");
  mStatus->setChecked(true);
  bsSkinButton12 = new QPushButton(QStringLiteral("录入保存"), this);
  bsSkinButton12->setObjectName("bsSkinButton12");
  // Without auto-default, Enter never presses this button and the dialog has no default button, so
  // only a click or Space saves.
  bsSkinButton12->setAutoDefault(false);

  // Two columns, so the whole form fits a 1366 x 768 screen.
  Memo1->setFixedHeight(96);
  auto* form = new QFormLayout;
  auto* more = new QFormLayout;
  form->addRow(QStringLiteral("卡编号:"), mNoEdit);
  form->addRow(QStringLiteral("姓名:"), mNameEdit);
  form->addRow(QStringLiteral("电话:"), mTelEdit);
  auto* birth = new QHBoxLayout;
  birth->addWidget(lunarChk);
  birth->addWidget(yueCbx);
  birth->addWidget(new QLabel(QStringLiteral("月"), this));
  birth->addWidget(riCbx);
  birth->addWidget(new QLabel(QStringLiteral("日"), this));
  form->addRow(QStringLiteral("生日:"), birth);
  form->addRow(QStringLiteral("地址:"), mAddrEdit);
  form->addRow(QStringLiteral("邮箱:"), MmailEdit);
  form->addRow(QStringLiteral("有效日期:"), mEndtime);
  form->addRow(QStringLiteral("卡类型:"), mtypeCbx);
  more->addRow(QStringLiteral("赠送方案:"), batchCbx);
  more->addRow(QStringLiteral("办卡赠送:"), Memo1);
  more->addRow(QStringLiteral("折扣:"), mdiccountEdit);
  more->addRow(QStringLiteral("金额:"), moneyEdt);
  more->addRow(QStringLiteral("备注:"), mRemarkEdit);
  more->addRow(QStringLiteral("是否有效:"), mStatus);
  auto* outer = new QVBoxLayout(this);
  auto* caption = new QLabel(QStringLiteral("办卡"), this);
  caption->setObjectName("captionLbl");
  caption->setStyleSheet("font-weight: bold;");
  outer->addWidget(caption);
  auto* columns = new QHBoxLayout;
  columns->addLayout(form, 1);
  columns->addSpacing(16);
  columns->addLayout(more, 1);
  outer->addLayout(columns);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(bsSkinButton12);
  outer->addLayout(buttons);

  // Tab order is the order of the boxes; Enter moves on like Tab.
  QWidget* order[] = {mNoEdit,       mNameEdit, mTelEdit,    lunarChk, yueCbx,        riCbx,
                      mAddrEdit,     MmailEdit, mEndtime,    mtypeCbx, batchCbx,      Memo1,
                      mdiccountEdit, moneyEdt,  mRemarkEdit, mStatus,  bsSkinButton12};
  for (size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
  // Every box except the save button gets the filter, so Enter moves on from any of them and
  // cannot save the form.
  for (QWidget* w : order) {
    if (w != bsSkinButton12) w->installEventFilter(this);
  }
  // Key presses in the editable month and day boxes reach their inner line edits, so the filter is
  // installed there too.
  for (QComboBox* c : {yueCbx, riCbx}) c->lineEdit()->installEventFilter(this);

  // activated fires only on the user's choice, not when code changes the index.
  ui::ConnectGuarded(mtypeCbx, &QComboBox::activated, this, [this] { classChosen(); });
  ui::ConnectGuarded(batchCbx, &QComboBox::activated, this, [this] { schemeChosen(); });
  ui::ConnectGuarded(bsSkinButton12, &QPushButton::clicked, this, [this] { SaveClick(); });
  // The number is usually filled in already, so typing starts at the name.
  mNameEdit->setFocus();
}

bool TmemberaddForm::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    // Only a plain Enter is taken; with a modifier the key goes on to the box.
    if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::NoModifier) {
      focusNextChild();
      return true;
    }
  }
  // The number is not checked while a refusal box is up, after the dialog is hidden, or when focus
  // leaves only because another window became active.
  if (o == mNoEdit && e->type() == QEvent::FocusOut && !refusing_ && isVisible() &&
      static_cast<QFocusEvent*>(e)->reason() != Qt::ActiveWindowFocusReason) {
    ui::Guarded([this] { mNoEditExit(); });
  }
  return QDialog::eventFilter(o, e);
}

void TmemberaddForm::mNoEditExit() {
  // An empty number is let through here; the save deals with it.
  if (mNoEdit->text().trimmed().isEmpty()) return;
  if (!bo::CardNumberTaken(conn_, mNoEdit->text())) return;
  // The warning box takes the focus, which would fire this check again without the flag.
  refusing_ = true;
  ui::ShowWarningBox(bo::kCardNumberTaken);
  refusing_ = false;
  mNoEdit->clear();
  mNoEdit->setFocus();
}

void TmemberaddForm::classChosen() {
  // The blank first entry makes the index one too high. For example, the third entry (index 2)
  // selects classes_[1], and the blank entry gives -1.
  const int i = mtypeCbx->currentIndex() - 1;
  batchCbx->clear();
  Memo1->clear();
  // With no class, the scheme box is disabled and the discount is emptied rather than left at the
  // last class's rate.
  if (i < 0 || i >= static_cast<int>(classes_.size())) {
    batchCbx->setEnabled(false);
    mdiccountEdit->clear();
  } else {
    batchCbx->setEnabled(true);
    // A blank first scheme lets the user pick none.
    batchCbx->addItem(QString());  // no scheme
    batchCbx->addItems(bo::ClassSchemes(conn_, classes_[i].type_id));
    mdiccountEdit->setText(classes_[i].mrate);
  }
  mdiccountEdit->setFocus();
}

void TmemberaddForm::schemeChosen() {
  Memo1->clear();
  // Gifts are listed only when both a scheme and a class are chosen; otherwise the memo stays
  // empty.
  if (batchCbx->currentText().isEmpty() || mtypeCbx->currentText().isEmpty()) return;
  Memo1->setPlainText(bo::SchemeGiftLines(conn_, batchCbx->currentText()).join('\n'));
}

bo::NewCard TmemberaddForm::card() const {
  bo::MemberCardFields f{mNameEdit,   mTelEdit, MmailEdit, mAddrEdit, yueCbx,
                         riCbx,       lunarChk, mtypeCbx,  batchCbx,  mdiccountEdit,
                         mRemarkEdit, mStatus,  mNoEdit,   mEndtime,  moneyEdt};
  bo::NewCard c = bo::NewCardFrom(f);
  // tillOrder is set on top of what NewCardFrom reads from the boxes.
  c.tillOrder = true;
  return c;
}

void TmemberaddForm::SaveClick() {
  const bo::IssueResult r = bo::IssueCard(conn_, card());
  using K = bo::IssueResult::Kind;
  switch (r.kind) {
    case K::Saved:
      ui::ShowInfoBox(bo::kCardSaved);
      // The number is recorded only on success, so closing the dialog in any other way leaves
      // saved() empty.
      saved_ = mNoEdit->text().trimmed();
      accept();
      return;
    case K::NoNumber:
      // NoNumber closes nothing and shows no box here.
      return;
    case K::Failed:
      ui::ShowErrorBox(r.message);
      return;
    case K::NumberTaken:
      ui::ShowWarningBox(r.message);
      // A taken number sends the focus back to the number box; every other refusal keeps the
      // dialog open where it is.
      mNoEdit->setFocus();
      return;
    default:
      ui::ShowWarningBox(r.message);
      return;
  }
}

std::optional<QString> RunMemberAddDialog(QWidget* parent, db::Connection& conn, const QString& cardNo) {
  TmemberaddForm form(conn, cardNo, parent);
  CentreOn(&form, parent);
  // The result of exec is not used; saved() alone tells whether a card was written.
  form.exec();
  return form.saved();
}

}  // namespace shop::till
