/*
 * Runs the member recharge dialog. lookUp fills the info line, totals and history grid from the
 * card matching the box text, and enables the recharge group; clearCard empties all of these again
 * when no card matches. card_ and lookedUpText_ together record which box text the shown card came
 * from. Leaving the box, pressing Enter and pressing the recharge button each compare the two
 * before querying again. A recharge parses the amount, books it, posts a notice when online with a
 * shop, and then re-reads the card by its rowid so the balance and history follow the booking.
 */
#include "backoffice/members/recharge_dialog.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "backoffice/members/recharge_columns.h"
#include "backoffice/shared/page_widgets.h"
#include "backoffice/shared/tdm.h"
#include "common/services/members/members.h"
#include "common/ui/busy_save.h"
#include "common/ui/datagrid.h"
#include "common/ui/guard.h"
#include "common/ui/leavecheck.h"
#include "common/ui/prompter.h"

namespace shop::bo {

// dm_ is held by reference, so the TDM must outlive the dialog. The recharge group starts disabled
// and only lookUp enables it.
TrechargeForm::TrechargeForm(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
  setObjectName("TrechargeForm");
  setWindowTitle(QStringLiteral("会员充值"));
  resize(560, 480);
  cardidEdit = new QLineEdit(this);
  cardidEdit->setObjectName("cardidEdit");
  cardidEdit->setMaxLength(20);
  infoLbl = new QLabel(this);
  infoLbl->setObjectName("infoLbl");
  infoLbl->setStyleSheet(QStringLiteral("color: #165ca8;"));

  rechargeGroup = new QGroupBox(QStringLiteral("充值操作"), this);
  rechargeGroup->setObjectName("rechargeGroup");
  chongzhiEdit = new QLineEdit(rechargeGroup);
  chongzhiEdit->setObjectName("chongzhiEdit");
  chongzhiEdit->setMaxLength(16);
  // The validator accepts only digits and dots while typing, but text such as "1.2.3" still gets
  // through. It is ParseRechargeAmount at booking time that turns unreadable amounts away.
  chongzhiEdit->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), this));
  remarkEdit = new QLineEdit(rechargeGroup);
  remarkEdit->setObjectName("remarkEdit");
  remarkEdit->setMaxLength(100);
  rechargeBtn = MakeButton("rechargeBtn", QStringLiteral("充值"), rechargeGroup);
  // With auto-default off, Enter in a line edit does not click this button; eventFilter handles
  // Enter instead.
  rechargeBtn->setAutoDefault(false);
  auto* g = new QFormLayout(rechargeGroup);
  g->addRow(QStringLiteral("本次充值："), chongzhiEdit);
  g->addRow(QStringLiteral("备注："), remarkEdit);
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addStretch();
  buttonRow->addWidget(rechargeBtn);
  g->addRow(QString(), buttonRow);
  rechargeGroup->setEnabled(false);

  history_ = new ui::PageModel<RechargeHisCol>(RechargeHisColumns(), this);
  // The history model runs its queries through the TDM's connection source.
  history_->setConnectionSource(dm_.connectionSource());
  rechargeGrid = MakeGrid("rechargeGrid", history_, this);
  ui::ShowColumns(*rechargeGrid, RechargeHisColumns());
  rechargeGrid->setFooterVisible(false);
  rechargeGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  okBtn = MakeButton("okBtn", QStringLiteral("确定"), this);
  okBtn->setAutoDefault(false);

  auto* top = new QFormLayout;
  top->addRow(QStringLiteral("会员卡号："), cardidEdit);
  top->addRow(QString(), infoLbl);
  auto* v = new QVBoxLayout(this);
  v->addLayout(top);
  v->addWidget(rechargeGroup);
  v->addWidget(new QLabel(QStringLiteral("充值记录："), this));
  v->addWidget(rechargeGrid, 1);
  v->addWidget(okBtn, 0, Qt::AlignRight);

  // Enter in these three boxes is caught by eventFilter, which moves focus from card to amount to
  // remark to the recharge button.
  for (QWidget* w : {static_cast<QWidget*>(cardidEdit), static_cast<QWidget*>(chongzhiEdit),
                     static_cast<QWidget*>(remarkEdit)})
    w->installEventFilter(this);
  // Leaving the card box looks it up, unless it still shows the card found.
  ui::LeaveCheck* leave = ui::CheckWhenLeft(cardidEdit, [this]() -> std::optional<ui::LeaveFailure> {
    // When the same card is still shown for the same text, no query runs and focus leaves freely.
    if (card_ && cardidEdit->text() == lookedUpText_) return std::nullopt;
    // The lookup runs silently here; on a miss, the not-found text travels in the LeaveFailure
    // below instead.
    if (lookUp(false)) {
      chongzhiEdit->setFocus();
      return std::nullopt;
    }
    return ui::LeaveFailure{kCardNotFound, ui::BoxKind::Info, false, false};
  });
  // okBtn is exempted from the leave check, so pressing 确定 with an unmatched number in the box is
  // not held up by it.
  leave->exempt(okBtn);
  ui::ConnectGuarded(rechargeBtn, &QPushButton::clicked, this, [this] { rechargeBtnClick(); });
  connect(okBtn, &QPushButton::clicked, this, &QDialog::accept);
  cardidEdit->setFocus();
}

// Only stores the text and the preferred rowid; no lookup runs until qrymember, Enter, leaving the
// box or a recharge. The rowid is passed to FindRechargeCard on every later lookup until a
// recharge replaces it.
void TrechargeForm::setCardText(const QString& text, std::optional<int64_t> rowid) {
  cardidEdit->setText(text);
  preferredRowid_ = rowid;
}

// Enter or Return in a watched box is consumed (true is returned) after moving focus; every other
// event goes to QDialog. In the card box, focus moves on only when the card is found; otherwise
// the not-found box shows and focus stays.
bool TrechargeForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      ui::Guarded([&] {
        if (watched == cardidEdit) {
          if (lookUp(true)) chongzhiEdit->setFocus();
        } else if (watched == chongzhiEdit) {
          remarkEdit->setFocus();
        } else if (watched == remarkEdit) {
          rechargeBtn->setFocus();
        }
      });
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Puts the dialog back in its no-card state: totals at zero, history empty, group disabled.
// preferredRowid_ is kept for the next lookup.
void TrechargeForm::clearCard() {
  card_.reset();
  lookedUpText_.clear();
  history_->clear();
  infoLbl->clear();
  totalrecharge = Money();
  balance = Money();
  rechargeGroup->setEnabled(false);
}

// The public lookup runs inside ui::Guarded, and found stays false when the guarded call does not
// complete.
bool TrechargeForm::qrymember() {
  bool found = false;
  ui::Guarded([&] { found = lookUp(true); });
  return found;
}

// Queries by the box's exact text and preferredRowid_. On success, the text is recorded in
// lookedUpText_ so later checks can tell whether the box has changed since. tellNotFound only
// decides whether a miss shows kCardNotFound.
bool TrechargeForm::lookUp(bool tellNotFound) {
  const QString text = cardidEdit->text();
  const std::optional<RechargeCard> card = FindRechargeCard(dm_.conn(), text, preferredRowid_);
  if (!card) {
    clearCard();
    if (tellNotFound) ShowInfoBox(kCardNotFound);
    return false;
  }
  card_ = card;
  lookedUpText_ = text;
  infoLbl->setText(RechargeInfoLine(*card));
  totalrecharge = card->totalrecharge;
  balance = card->balance;
  rechargeGroup->setEnabled(true);
  // The source is set before refresh, so the reload runs the new card's history query.
  history_->setSource(RechargeHistory(card->card_id));
  history_->refresh();
  return true;
}

void TrechargeForm::rechargeBtnClick() {
  // An empty card box does nothing and shows no message.
  if (cardidEdit->text().isEmpty()) return;
  // The box may show another number than the card found: look that one up first.
  if (!card_ || cardidEdit->text() != lookedUpText_) {
    if (!lookUp(true)) return;
  }
  // An amount that does not parse stops the recharge before anything is booked, and focus goes
  // back to the amount box.
  const std::optional<Money> amount = ParseRechargeAmount(chongzhiEdit->text());
  if (!amount) {
    ShowInfoBox(kBadRechargeAmount);
    chongzhiEdit->setFocus();
    return;
  }
  // The current user is recorded as the handler, and the time comes from dm_'s clock.
  const BackOfficeState& state = dm_.state();
  const RechargeResult r = BookRecharge(dm_.conn(), card_->rowid, *amount, remarkEdit->text(),
                                        state.CurrentUser, dm_.clock().nowLocal(), ui::WindowBusyRetry({}));
  if (!r.ok) {
    ShowErrorBox(r.message);
    return;
  }
  // The notice carries the balance from the booking result, not the one the dialog showed before.
  if (state.onlineWithShop()) {
    RechargeNotice n;
    n.shopId = state.ShopID.toStdString();
    n.shopName = state.ShopName.toStdString();
    n.cardId = r.card.card_id.toStdString();
    n.remark = remarkEdit->text().toStdString();
    n.user = state.CurrentUser.toStdString();
    n.amount = *amount;
    n.balance = r.card.balance;
    PostRechargeNotice(std::move(n));
  }
  // Pinning the lookup to the booked row makes the silent re-read show that same card even when
  // several rows share the number. The re-read then refreshes the info line, totals and history.
  preferredRowid_ = r.card.rowid;
  lookUp(false);
  ShowInfoBox(RechargeDoneText(*amount, r.card.balance));
  // Only the amount is cleared; the remark stays for the next recharge.
  chongzhiEdit->clear();
  okBtn->setFocus();
  // The member table refreshes only when it is open.
  if (dm_.memberTbl.isOpen()) dm_.memberTbl.refresh();
}

}  // namespace shop::bo
