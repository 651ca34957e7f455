#include "cashier/till/member_panel.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>

#include "cashier/member_card/card_issue_dialog.h"
#include "cashier/member_card/db_member_data.h"
#include "cashier/sale/goods_lookup.h"
#include "cashier/settle/order_save.h"
#include "cashier/shared/net_wait_dialog.h"
#include "cashier/shared/tdm.h"
#include "cashier/till/main_form.h"
#include "cashier/till/payment_panel.h"
#include "cashier/till/sale_panel.h"
#include "cashier/till/till_input.h"
#include "cashier/till/till_parts.h"
#include "common/ui/guard.h"
#include "common/ui/prompter.h"

namespace shop::till {

namespace {

QLabel* Caption(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setObjectName("captionLbl");
  return l;
}

QLineEdit* ReadOnlyBox(const char* name, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setReadOnly(true);
  e->setFocusPolicy(Qt::NoFocus);
  return e;
}

}  // namespace

MemberPanel::MemberPanel(TillParts& parts) : parts_(parts) {}
MemberPanel::~MemberPanel() = default;

QWidget* MemberPanel::build(QWidget* parent, QWidget* listArea) {
  auto* member = new QGroupBox(QStringLiteral("会员信息"), parent);
  leftbuttomPanel = member;
  member->setObjectName("leftbuttomPanel");
  auto* mg = new QGridLayout(member);
  mg->setContentsMargins(10, 14, 10, 10);
  mg->setHorizontalSpacing(6);
  mg->setVerticalSpacing(6);
  cardLbl = new QLabel(QStringLiteral("会员卡:"), member);
  cardLbl->setObjectName("cardLbl");
  cardNoEdit = new QLineEdit(member);
  cardNoEdit->setObjectName("cardNoEdit");
  cardNoEdit->setPlaceholderText(QStringLiteral("卡号/姓名/电话"));
  mnameEdit = ReadOnlyBox("mnameEdit", member);
  cardtypeEdit = ReadOnlyBox("cardtypeEdit", member);
  mtypeEdit = ReadOnlyBox("mtypeEdit", member);
  addupEdit = ReadOnlyBox("addupEdit", member);
  disRateEdit = ReadOnlyBox("disRateEdit", member);
  yuEEdit = ReadOnlyBox("yuEEdit", member);
  mg->addWidget(cardLbl, 0, 0);
  mg->addWidget(cardNoEdit, 0, 1, 1, 3);
  mg->addWidget(Caption(QStringLiteral("姓名:"), member), 1, 0);
  mg->addWidget(mnameEdit, 1, 1);
  mg->addWidget(Caption(QStringLiteral("卡类:"), member), 1, 2);
  mg->addWidget(cardtypeEdit, 1, 3);
  mg->addWidget(Caption(QStringLiteral("等级:"), member), 2, 0);
  mg->addWidget(mtypeEdit, 2, 1);
  mg->addWidget(Caption(QStringLiteral("折扣%:"), member), 2, 2);
  mg->addWidget(disRateEdit, 2, 3);
  mg->addWidget(Caption(QStringLiteral("积分:"), member), 3, 0);
  mg->addWidget(addupEdit, 3, 1);
  mg->addWidget(Caption(QStringLiteral("余额:"), member), 3, 2);
  mg->addWidget(yuEEdit, 3, 3);
  member->setMinimumWidth(220);
  member->setMaximumWidth(340);

  // Shown over the sale list while a card box text matches several members.
  memberGrid = new QTableView(listArea);
  memberGrid->setObjectName("memberGrid");
  memberGrid->verticalHeader()->hide();
  memberGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  memberGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  memberGrid->setGeometry(8, 34, 231, 200);
  memberGrid->hide();
  return member;
}

void MemberPanel::connectParts() {
  members_ = std::make_unique<DbMemberData>(parts_.dm.conn());
  pickModel_ = new QStandardItemModel(0, 2, this);
  pickModel_->setHorizontalHeaderLabels({QStringLiteral("姓名"), QStringLiteral("电话")});
  memberGrid->setModel(pickModel_);
  cardNoEdit->installEventFilter(this);
  memberGrid->installEventFilter(this);
  ui::ConnectGuarded(cardNoEdit, &QLineEdit::textChanged, this, [this] { cardNoEditChange(); });
  ui::ConnectGuarded(memberGrid, &QTableView::doubleClicked, this, [this] { memberGridChoose(); });
}

void MemberPanel::setPointsKeyHint(const QString& key) {
  cardLbl->setToolTip(QStringLiteral("快捷方式 ") + key);
}

void MemberPanel::setEnabled(bool enabled) { leftbuttomPanel->setEnabled(enabled); }

void MemberPanel::focusCard() { cardNoEdit->setFocus(); }

bool MemberPanel::cardBoxEmpty() const { return cardNoEdit->text().trimmed().isEmpty(); }

bool MemberPanel::cardBoxHoldsCard() const {
  const QString text = cardNoEdit->text().trimmed();
  if (text.isEmpty()) return false;
  if (parts_.sale.ismember && text.toStdString() == parts_.sale.card_id) return true;
  return !pushedCard_.isEmpty() && text == pushedCard_;
}

void MemberPanel::showPushedCard(const QString& cardId) {
  clearing_ = true;
  cardNoEdit->setText(cardId);
  clearing_ = false;
  pushedCard_ = cardId.trimmed();
  parts_.input->After(TillEvent::CardPushed);
}

void MemberPanel::holdLookupForScan() {
  if (!pushedCard_.isEmpty() && cardNoEdit->text().trimmed() == pushedCard_) scanHold_ = true;
}

void MemberPanel::runHeldLookup() {
  if (!scanHold_) return;
  scanHold_ = false;
  // The box still holds the pushed number (the scan went elsewhere): its look-up now.
  if (pushedCard_.isEmpty() || cardNoEdit->text().trimmed() != pushedCard_) return;
  cardNoEditExit();
}

bool MemberPanel::isPickGrid(const QObject* target) const { return target == memberGrid; }

InputPlace MemberPanel::placeOf(const QObject* target) const {
  if (target == cardNoEdit) return InputPlace::Card;
  if (target == memberGrid) return InputPlace::MemberGrid;
  return InputPlace::None;
}

QString MemberPanel::pointsText() const { return addupEdit->text(); }

bool MemberPanel::ControlKeyPress(QObject* target, QKeyEvent* e) {
  if (target == memberGrid && e->key() == Qt::Key_Escape) {
    ui::Guarded([this] { leaveMemberGrid(); });
    return true;
  }
  // A card of its own in the box is cleared whole, never edited into
  // another number: the box is empty for the next card (and the member off).
  if (target == cardNoEdit && e->key() == Qt::Key_Backspace && cardBoxHoldsCard()) {
    ui::Guarded([this] { cardNoEdit->clear(); });
    return true;
  }
  const bool enter =
      (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier;
  if (!enter) return false;
  if (target == cardNoEdit) {
    cardNoEditKeyPress();
    return true;
  }
  if (target == memberGrid) {
    memberGridChoose();
    return true;
  }
  return false;
}

void MemberPanel::leaveMemberGrid() {
  hideMemberGrid();
  restoreCardBox();
  parts_.input->After(TillEvent::PickListLeft);
}

void MemberPanel::restoreCardBox() {
  pushedCard_.clear();
  clearing_ = true;
  cardNoEdit->setText(parts_.sale.ismember ? QString::fromStdString(parts_.sale.card_id) : QString());
  clearing_ = false;
}

bool MemberPanel::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::FocusOut &&
      static_cast<QFocusEvent*>(e)->reason() != Qt::ActiveWindowFocusReason && parts_.window.isVisible()) {
    if (o == cardNoEdit && QApplication::focusWidget() != memberGrid && !enterLookup_ &&
        cardNoEdit->text() != enteredText_) {
      ui::Guarded([this] { cardNoEditExit(); });
    } else if (o == memberGrid && memberGrid->isVisible()) {
      // Left without a choice: the text that found several is no card.
      hideMemberGrid();
      restoreCardBox();
    }
  }
  return QObject::eventFilter(o, e);
}

// ---- the card box ----

void MemberPanel::cardNoEditKeyPress() {
  // The look-up runs here, before the focus moves on: a pick list it shows
  // takes the focus, which a move still under way would take from it again.
  enterLookup_ = true;
  ui::Guarded([this] { cardNoEditExit(); });
  enterLookup_ = false;
  // Nothing took the focus (no list, no dialog): on to the code box, without
  // a second look-up of the same text as the box is left.
  if (parts_.window.focusWidget() != cardNoEdit) return;
  enteredText_ = cardNoEdit->text();
  parts_.salePanel->focusCode();
  enteredText_.reset();
}

void MemberPanel::scanCard(const QString& code) {
  cardNoEdit->setFocus();
  cardNoEdit->setText(code);
  cardNoEditKeyPress();
}

void MemberPanel::cardNoEditChange() {
  if (!clearing_ && cardNoEdit->text().trimmed() != pushedCard_) pushedCard_.clear();
  if (clearing_ || !cardNoEdit->text().isEmpty()) return;
  ClearCardEdt();
}

void MemberPanel::cardNoEditExit() {
  if (exitHeld_ || notFoundPending_ || scanHold_ || parts_.shell.CardDialogActive) return;
  const QString text = cardNoEdit->text();
  // A pushed number is looked up once, as if typed.
  pushedCard_.clear();
  // The card on the sale is shown as it was found: nothing to look up again.
  if (parts_.sale.ismember && text.trimmed().toStdString() == parts_.sale.card_id) return;
  const MemberLookup l = LookUpMember(*members_, text.toStdString(), LookupBox::Till);
  switch (l.found) {
    case MemberLookup::Found::Empty:
      parts_.window.setStatus1(QStringLiteral("无会员卡收银"));
      return;
    case MemberLookup::Found::One: {
      const MemberRow& row = l.rows.front();
      if (row.countCard) {
        cardtypeEdit->setText(QStringLiteral("次数卡"));
        openCountCard(row);
        return;
      }
      cardtypeEdit->setText(QStringLiteral("积分卡"));
      CardDialogInput in;
      in.cardText = QString::fromStdString(row.card_id);
      ShowCardDialog(in.cardText, in);
      return;
    }
    case MemberLookup::Found::PickList:
      pickRows_ = l.rows;
      pickModel_->removeRows(0, pickModel_->rowCount());
      for (const MemberRow& m : pickRows_) {
        pickModel_->appendRow({new QStandardItem(QString::fromStdString(m.name)),
                               new QStandardItem(QString::fromStdString(m.tel))});
      }
      memberGrid->show();
      memberGrid->raise();
      memberGrid->setFocus();
      memberGrid->selectRow(0);
      return;
    case MemberLookup::Found::None:
      break;
  }
  // No member has it: a text typed or scanned here is never dropped unsaid.
  // The card box has the focus on an empty sale, so the first goods scanned
  // often lands here: it goes on the sale at once, as if scanned into the
  // code box, before the scanner's next code arrives there.
  if (!LookupGoodsByCode(parts_.engine.data(), l.text).empty()) {
    emptyCardBox();
    parts_.salePanel->scanCode(QString::fromStdString(l.text));
    return;
  }
  // A member is on the sale: the card stays, the box shows it again, and the
  // status line says the text found nobody (it was never dropped unsaid).
  if (parts_.sale.ismember) {
    restoreCardBox();
    parts_.window.setStatus1(kCardNotFound);
    return;
  }
  // What else it may be is asked (the web API behind a wait, the cashier)
  // once the focus has finished moving on, so no window opens in the middle
  // of the move.
  notFoundPending_ = true;
  QTimer::singleShot(0, this, [this, text = l.text] {
    notFoundPending_ = false;
    // Changed meanwhile (typed again, a card put on): that text has its own look-up.
    if (cardNoEdit->text().trimmed().toStdString() != text || parts_.sale.ismember) return;
    ui::Guarded([&] { notAMember(text); });
  });
}

void MemberPanel::emptyCardBox() {
  pushedCard_.clear();
  clearing_ = true;
  cardNoEdit->clear();
  clearing_ = false;
}

void MemberPanel::notAMember(const std::string& text) {
  if (const std::optional<WxCardDetail> wx = askWxCard(text)) {
    if (!AskYesNo(kBindQuestion)) return;
    CardDialogInput in;
    in.BandWxCard = text;
    in.ANickName = wx->nickname;
    in.AHeadUrl = wx->headimgurl;
    ShowCardDialog(QString(), in);
    return;
  }
  parts_.window.setStatus1(kCardNotFound);
  if (!AskYesNo(kNewCardQuestion)) {
    emptyCardBox();
    return;
  }
  std::optional<QString> saved;
  parts_.shell.CardDialogActive = true;
  ui::Guarded(
      [&] { saved = newCardDialog()(&parts_.window, parts_.dm.conn(), QString::fromStdString(text)); });
  parts_.shell.CardDialogActive = false;
  if (!saved) {
    emptyCardBox();
    parts_.salePanel->focusCode();
    return;
  }
  // The new card is shown in the card dialog, to be put on the sale there.
  clearing_ = true;
  cardNoEdit->setText(*saved);
  clearing_ = false;
  ShowCardDialog(*saved);
}

std::optional<WxCardDetail> MemberPanel::askWxCard(const std::string& code) {
  const auto& st = parts_.dm.state();
  const bool online = st.IsOnline;
  const std::string shopId = st.ShopID.toStdString();
  std::function<std::optional<WxCardDetail>(const std::string&)> query = parts_.opts.wxCardQuery;
  if (!query) {
    // Offline, or no shop id: nothing to ask, and no wait.
    if (!online || shopId.empty()) return std::nullopt;
    query = [online, shopId](const std::string& c) { return QueryWxCardDetail(online, shopId, c); };
  }
  // The wait holds the till as a card dialog does: no pushed change meanwhile.
  parts_.shell.CardDialogActive = true;
  const WaitResult<std::optional<WxCardDetail>> r =
      WaitForWork(&parts_.window, WxCardWait(), [query, code] { return query(code); });
  parts_.shell.CardDialogActive = false;
  // No answer in time, or given up: taken as no WeChat card.
  return r.done() ? *r.value : std::nullopt;
}

MemberPanel::NewCardDialog MemberPanel::newCardDialog() const {
  if (parts_.opts.newCardDialog) return parts_.opts.newCardDialog;
  return [](QWidget* parent, db::Connection& conn, const QString& cardNo) {
    return RunMemberAddDialog(parent, conn, cardNo);
  };
}

void MemberPanel::memberGridChoose() {
  const QModelIndex at = memberGrid->currentIndex();
  if (!at.isValid() || at.row() >= static_cast<int>(pickRows_.size())) return;
  const QString card = QString::fromStdString(pickRows_[at.row()].card_id);
  hideMemberGrid();
  clearing_ = true;
  cardNoEdit->setText(card);
  clearing_ = false;
  cardNoEdit->setFocus();
  // As if Enter were pressed in the card box: the look-up runs on a unique number.
  cardNoEditKeyPress();
}

void MemberPanel::hideMemberGrid() {
  if (memberGrid->isHidden()) return;
  memberGrid->hide();
  pickModel_->removeRows(0, pickModel_->rowCount());
  pickRows_.clear();
}

void MemberPanel::ClearCardEdt() {
  const std::string q = TakeMemberOff(parts_.engine, parts_.sale, TillParts::now());
  clearMemberBoxes();
  parts_.salePanel->ShowSale(q, false);
}

// ---- the card on the sale ----

void MemberPanel::clearMemberBoxes() {
  for (QLineEdit* e : {addupEdit, disRateEdit, yuEEdit, mnameEdit, cardtypeEdit, mtypeEdit}) e->clear();
  parts_.paymentPanel->setStoredValue(QString(), false);
}

void MemberPanel::showMemberBoxes() {
  const Sale& sale = parts_.sale;
  if (!sale.ismember) {
    clearMemberBoxes();
    return;
  }
  const std::optional<MemberRow> row = members_->MemberByRowid(sale.memberRowid);
  mnameEdit->setText(row ? QString::fromStdString(row->name) : QString());
  cardtypeEdit->setText(sale.cika ? QStringLiteral("次数卡") : QStringLiteral("积分卡"));
  mtypeEdit->setText(QString::fromStdString(sale.mtype));
  addupEdit->setText(row ? QString::number(row->points(), 'f', 1) : QString());
  disRateEdit->setText(QString::fromStdString(sale.zhekou));
  yuEEdit->setText(QString::fromStdString(sale.kayuE.text2()));
  clearing_ = true;
  cardNoEdit->setText(QString::fromStdString(sale.card_id));
  clearing_ = false;
  parts_.paymentPanel->setStoredValue(QString::fromStdString(sale.pay.stored), sale.kayuE > Money());
}

CardDialogContext MemberPanel::cardContext() {
  const auto& st = parts_.dm.state();
  CardDialogContext c{*members_,
                      parts_.engine,
                      parts_.sale,
                      st.IsOnline,
                      st.ShopID.toStdString(),
                      st.AppPath,
                      parts_.terminal.dayin,
                      parts_.opts.printTextFile,
                      {},
                      {},
                      {},
                      {}};
  db::Connection& conn = parts_.dm.conn();
  // F8 on a refund: the card gets back what its receipts paid, no more.
  c.storedBack = [&conn](const Sale& s) {
    return StoredBackProposal(StoredBackRoomOf(conn, s), s.totals.due);
  };
  c.newCard = [&conn, issue = newCardDialog()](QWidget* parent, const QString& cardNo) {
    return issue(parent, conn, cardNo);
  };
  if (parts_.opts.wxCardQuery) c.wxQuery = parts_.opts.wxCardQuery;
  return c;
}

void MemberPanel::ShowCardDialog(const QString& cardText, const CardDialogInput& wx) {
  CardDialogInput in = wx;
  in.cardText = cardText;
  parts_.shell.CardDialogActive = true;
  parts_.paymentPanel->setStoredValue(QString(), parts_.sale.kayuE > Money());
  parts_.sale.pay.stored.clear();
  CardDialogOutcome out;
  const bool ok = ui::Guarded([&] {
    out = parts_.opts.cardDialog ? parts_.opts.cardDialog(&parts_.window, cardContext(), in)
                                 : RunCardDialog(&parts_.window, cardContext(), in);
  });
  parts_.shell.CardDialogActive = false;
  if (!ok) out = CardDialogOutcome{};
  afterCardDialog(out);
}

void MemberPanel::afterCardDialog(const CardDialogOutcome& out) {
  if (parts_.salePanel->codeText() == QStringLiteral("+")) parts_.salePanel->clearCode();
  if (out.clearBarcodeBox) parts_.salePanel->clearCode();
  if (!out.apply_card) {
    // Closed without applying: the member comes off, and so do its prices.
    clearing_ = true;
    cardNoEdit->clear();
    clearing_ = false;
    ClearCardEdt();
    parts_.input->After(TillEvent::CardNotApplied);
  } else {
    parts_.salePanel->ShowSale(parts_.sale.totals.quantityText);
    showMemberBoxes();
    parts_.input->After(TillEvent::CardApplied);
  }
  // A scan that came while the dialog was up goes on the sale now.
  if (!out.scanned.isEmpty()) {
    parts_.input->ScanAfterWindow(out.scanned);
    return;
  }
  if (out.apply_card && out.paidFromStoredValue) {
    if (!out.status.isEmpty()) parts_.window.setStatus1(out.status);
    if (out.storedCoversDue) parts_.paymentPanel->zeroCashWhenCovered();
    // After the move that opened the dialog (leaving the card box for the code
    // box) has ended, or the focus would land there instead.
    const bool covers = out.storedCoversDue;
    QTimer::singleShot(0, this, [this, covers] { parts_.input->After(TillEvent::StoredValuePaid, covers); });
  }
}

void MemberPanel::openCountCard(const MemberRow& row) {
  if (const auto refusal = CountCardRefusal(row, TillParts::now().date())) {
    ShowWarningBox(*refusal);
    cardNoEdit->clear();
    return;
  }
  const CountFormInput in{row, ViewCountCard(parts_.engine.data(), row)};
  parts_.shell.CardDialogActive = true;
  bool applied = false;
  ui::Guarded([&] {
    applied = parts_.opts.countDialog
                  ? parts_.opts.countDialog(&parts_.window, in, parts_.engine, parts_.sale)
                  : RunCountDialog(&parts_.window, in, parts_.engine, parts_.sale);
  });
  parts_.shell.CardDialogActive = false;
  if (!applied) {
    cardNoEdit->clear();  // takes the member off
    parts_.input->After(TillEvent::CardNotApplied);
    return;
  }
  parts_.salePanel->ShowSale(parts_.sale.totals.quantityText);
  showMemberBoxes();
  // A count card's uses are settled at once.
  parts_.paymentPanel->zeroCashWhenCovered();
  parts_.window.printBtnClick();
}

void MemberPanel::CardDialogKey() {
  // The card box loses the focus to the dialog: no look-up of its own meanwhile.
  exitHeld_ = true;
  ShowCardDialog(cardNoEdit->text().trimmed());
  exitHeld_ = false;
}

bool MemberPanel::ApplyMemberCard(const std::string& cardId) {
  const ApplyResult r = ApplyMemberCardText(*members_, parts_.engine, parts_.sale, cardId, TillParts::now());
  if (!r.applied()) {
    clearing_ = true;
    cardNoEdit->clear();
    clearing_ = false;
    ClearCardEdt();
    return false;
  }
  parts_.salePanel->ShowSale(r.quantityText);
  showMemberBoxes();
  return true;
}

std::optional<QString> MemberPanel::ApplyCountCardAgain(const std::string& cardId, int64_t uses) {
  const ApplyResult r =
      ReapplyCountCard(*members_, parts_.engine, parts_.sale, cardId, uses, TillParts::now());
  if (!r.applied()) return r.refusal;
  parts_.salePanel->ShowSale(r.quantityText);
  showMemberBoxes();
  return std::nullopt;
}

void MemberPanel::showBalance() { yuEEdit->setText(QString::fromStdString(parts_.sale.kayuE.text2())); }

void MemberPanel::saleCleared() {
  pushedCard_.clear();
  scanHold_ = false;
  clearing_ = true;
  cardNoEdit->clear();
  clearing_ = false;
  clearMemberBoxes();
}

}  // namespace shop::till
