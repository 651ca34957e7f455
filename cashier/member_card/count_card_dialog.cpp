/*
 * Runs the count-card dialog: the labels show the card from in_.view, and the uses box starts at 1
 * and is fully selected. The uses are checked by CheckUses against in_.card.count whenever the box
 * is left or Enter is pressed. OK hands the uses to ApplyCountCard together with the per-use price
 * and the local time. On success, apply_card_ is set and the dialog accepts. A refusal shows its
 * message and returns the focus to the box. refusing_ stops the box's focus-out check from running
 * again while that message is up.
 */
#include "cashier/member_card/count_card_dialog.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "cashier/sale/entry_keys.h"
#include "common/core/clock.h"
#include "common/core/text/numbers.h"
#include "common/ui/guard.h"
#include "common/ui/prompter.h"

namespace shop::till {

TcountForm::TcountForm(const CountFormInput& in, SaleEngine& engine, Sale& sale, QWidget* parent)
    : QDialog(parent), in_(in), engine_(engine), sale_(sale) {
  setObjectName("TcountForm");
  setWindowTitle(QStringLiteral("次卡消费"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
  setModal(true);
  setFixedSize(390, 221);

  auto label = [this](const char* name, const QString& text) {
    auto* l = new QLabel(text, this);
    l->setObjectName(name);
    return l;
  };
  idLbl = label("idLbl", QString::fromStdString(in_.view.card_id));
  nameLabel = label("nameLabel", QString::fromStdString(in_.view.name));
  countLabel = label("countLabel", QString::number(in_.view.count));
  spentLabel = label("spentLabel", QString::number(in_.view.count_spent));
  for (QLabel* l : {idLbl, nameLabel, countLabel, spentLabel}) l->setStyleSheet("color: blue;");

  timesEdit = new QLineEdit(QStringLiteral("1"), this);
  timesEdit->setObjectName("timesEdit");
  timesEdit->setMaxLength(5);
  RestrictToTypedKeys(timesEdit);
  timesEdit->installEventFilter(this);
  OKbtn = new QPushButton(QStringLiteral("确定"), this);
  OKbtn->setObjectName("OKbtn");
  sBitBtn1 = new QPushButton(QStringLiteral("取消"), this);
  sBitBtn1->setObjectName("sBitBtn1");

  auto* info = new QGroupBox(QStringLiteral("会员信息"), this);
  auto* g = new QGridLayout(info);
  g->addWidget(new QLabel(QStringLiteral("会员卡号:"), info), 0, 0);
  g->addWidget(idLbl, 0, 1);
  g->addWidget(new QLabel(QStringLiteral("会员姓名:"), info), 0, 2);
  g->addWidget(nameLabel, 0, 3);
  g->addWidget(new QLabel(QStringLiteral("剩余次数:"), info), 1, 0);
  g->addWidget(countLabel, 1, 1);
  g->addWidget(new QLabel(QStringLiteral("消费次数:"), info), 1, 2);
  g->addWidget(spentLabel, 1, 3);
  auto* use = new QGroupBox(QStringLiteral("会员消费"), this);
  auto* h = new QHBoxLayout(use);
  h->addWidget(new QLabel(QStringLiteral("本次消费:"), use));
  h->addWidget(timesEdit);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKbtn);
  buttons->addWidget(sBitBtn1);
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(info);
  outer->addWidget(use);
  outer->addLayout(buttons);

  ui::ConnectGuarded(OKbtn, &QPushButton::clicked, this, [this] { OKbtnClick(); });
  ui::ConnectGuarded(sBitBtn1, &QPushButton::clicked, this, [this] { reject(); });
  timesEdit->setFocus();
  timesEdit->selectAll();
}

bool TcountForm::eventFilter(QObject* o, QEvent* e) {
  if (o == timesEdit && e->type() == QEvent::KeyPress) {
    // Keys that ClassifyEntryKey refuses are swallowed; Enter is handled below, and any other key
    // passes on to the box.
    switch (ClassifyEntryKey(static_cast<QKeyEvent*>(e), false)) {
      case EntryKey::Enter:
        // Enter confirms the uses typed, as OK does; a refusal keeps the box.
        ui::Guarded([this] {
          // Enter refuses an empty box out loud, whereas leaving the box or pressing OK passes an
          // empty box silently.
          if (timesEdit->text().trimmed().isEmpty()) {
            refuse(QStringLiteral("输入错误，请返回"));
            return;
          }
          // OK runs only after the check passes, so a refused number never reaches ApplyCountCard.
          if (timesEditExit()) OKbtnClick();
        });
        return true;
      case EntryKey::Refuse:
        return true;
      case EntryKey::Pass:
        break;
    }
  }
  if (o == timesEdit && e->type() == QEvent::FocusOut && !refusing_ && isVisible()) {
    const auto reason = static_cast<QFocusEvent*>(e)->reason();
    // Cancel and the window closing need no valid number.
    if (reason != Qt::ActiveWindowFocusReason && QApplication::focusWidget() != sBitBtn1) {
      ui::Guarded([this] { timesEditExit(); });
    }
  }
  return QDialog::eventFilter(o, e);
}

void TcountForm::refuse(const QString& message) {
  refusing_ = true;
  ui::ShowInfoBox(message);
  refusing_ = false;
  // The refused text is selected, so the next number typed replaces it.
  timesEdit->selectAll();
  timesEdit->setFocus();
}

bool TcountForm::timesEditExit() {
  const QString t = timesEdit->text().trimmed();
  // An empty box counts as valid when it is left; OK does nothing with it.
  if (t.isEmpty()) return true;
  // More uses than the card has left are refused here, not only at OK.
  const std::optional<QString> why = CheckUses(t, in_.card.count);
  if (!why) return true;
  refuse(*why);
  return false;
}

void TcountForm::OKbtnClick() {
  // After a successful apply, a second click or Enter does nothing, so the uses cannot go onto the
  // sale twice.
  if (apply_card_ || timesEdit->text().trimmed().isEmpty()) return;
  const ApplyResult r = ApplyCountCard(engine_, sale_, in_.card, timesEdit->text().trimmed(), in_.view.perUse,
                                       CurrentClock().nowLocal());
  if (r.refusal) {
    refuse(*r.refusal);
    return;
  }
  // The flag is set before accept so that RunCountDialog reads true.
  apply_card_ = true;
  accept();
}

bool RunCountDialog(QWidget* parent, const CountFormInput& in, SaleEngine& engine, Sale& sale) {
  TcountForm form(in, engine, sale, parent);
  CentreOn(&form, parent);
  form.exec();
  return form.apply_card();
}

}  // namespace shop::till
