/*
 * Edits one expense. With no id, the dialog starts a new entry under the current user; with an id,
 * it fills the boxes from the stored expense. 保存 checks the input with CheckExpense, saves through
 * SaveExpense with today's date, and closes.
 */
#include "backoffice/finance/expense_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "backoffice/shared/page_widgets.h"
#include "common/ui/guard.h"
#include "common/ui/moneyedit.h"
#include "common/ui/prompter.h"

namespace shop::bo {

TFrmFinanceEdt::TFrmFinanceEdt(db::Connection& conn, std::optional<int64_t> id, const QString& currentUser,
                               const QDate& today, QWidget* parent)
    : QDialog(parent), conn_(conn), Finance_Id(id), today_(today) {
  setObjectName("TFrmFinanceEdt");
  setWindowTitle(QStringLiteral("记账功能"));
  nameEdt = new QLineEdit(this);
  nameEdt->setObjectName("nameEdt");
  moneyEdt = new ui::MoneyEdit(this);
  moneyEdt->setObjectName("moneyEdt");
  userEdt = new QLineEdit(this);
  userEdt->setObjectName("userEdt");
  // The handler box is shown but disabled; input() still reads it, so its text is saved.
  userEdt->setEnabled(false);
  fromedt = new QComboBox(this);
  fromedt->setObjectName("fromedt");
  fromedt->setEditable(true);
  // The source box is editable, so any typed text is saved as well as the two preset sources.
  fromedt->addItems({QString::fromUtf8(kPayFromTill), QString::fromUtf8(kPayFromOwner)});
  remarkEdt = new QLineEdit(this);
  remarkEdt->setObjectName("remarkEdt");
  financeAddBtn = new QPushButton(QStringLiteral("保存"), this);
  financeAddBtn->setObjectName("financeAddBtn");
  financeAddBtn->setAutoDefault(false);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("用途："), nameEdt);
  form->addRow(QStringLiteral("金额："), moneyEdt);
  form->addRow(QStringLiteral("经手人："), userEdt);
  form->addRow(QStringLiteral("资金来源："), fromedt);
  form->addRow(QStringLiteral("备注："), remarkEdt);
  auto* v = new QVBoxLayout(this);
  v->addLayout(form);
  v->addWidget(financeAddBtn, 0, Qt::AlignRight);

  userEdt->setText(currentUser);
  fromedt->setCurrentIndex(0);
  if (Finance_Id) {
    // If no expense has that id, the boxes keep their new-entry values, yet the save still passes
    // the id.
    if (const std::optional<Expense> e = FindExpense(conn_, *Finance_Id)) {
      nameEdt->setText(e->name);
      moneyEdt->setMoney(e->pay);
      userEdt->setText(e->registerName);
      // setCurrentText on an editable box shows a stored source even when it is not one of the
      // presets.
      fromedt->setCurrentText(e->payfrom);
      remarkEdt->setText(e->remark);
    }
  }
  // Enter moves on to the next box in every box.
  for (QWidget* w : {static_cast<QWidget*>(nameEdt), static_cast<QWidget*>(moneyEdt),
                     static_cast<QWidget*>(fromedt), static_cast<QWidget*>(remarkEdt)})
    w->installEventFilter(this);
  ui::ConnectGuarded(financeAddBtn, &QPushButton::clicked, this, [this] { financeAddBtnClick(); });
}

bool TFrmFinanceEdt::eventFilter(QObject* watched, QEvent* event) {
  // The event reaches QDialog's filter only when EnterMovesOn returns false.
  return EnterMovesOn(this, event) || QDialog::eventFilter(watched, event);
}

ExpenseInput TFrmFinanceEdt::input() const {
  return {nameEdt->text(), moneyEdt->money(), fromedt->currentText(), userEdt->text(), remarkEdt->text()};
}

void TFrmFinanceEdt::financeAddBtnClick() {
  const ExpenseInput in = input();
  // A message from CheckExpense means refusal: it is shown and the dialog stays open.
  if (const std::optional<QString> bad = CheckExpense(in)) {
    ui::ShowWarningBox(*bad);
    return;
  }
  // The result is kept in saved_ before the dialog is accepted.
  saved_ = SaveExpense(conn_, Finance_Id, in, today_);
  ui::ShowInfoBox(QStringLiteral("保存成功!"));
  accept();
}

}  // namespace shop::bo
