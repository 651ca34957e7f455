/*
 * Runs the till's modal member-card dialog. A card number or a scan is looked up among local
 * members, the match's details and card gifts are shown, and the buttons apply the card to the
 * sale, exchange points or pay from stored value. queryMember drives the lookup: one row shows the
 * member, several fill a pick list, and none tries a WeChat card query (offering a binding) and
 * then offers a new card. An event filter on every child sends keys first through scanKey, which
 * gathers scanner input, and then to the dialog's shortcuts. What happened is collected in
 * outcome_, which RunCardDialog returns after exec.
 */
#include "cashier/member_card/card_dialog.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "cashier/sale/entry_keys.h"
#include "common/core/clock.h"
#include "common/core/logging.h"
#include "common/ui/dialog_keys.h"
#include "common/ui/guard.h"
#include "common/ui/head_picture.h"
#include "common/ui/prompter.h"
#include "common/ui/scanner_run.h"

namespace shop::till {

namespace {

// These status texts are set only when the stored value covers the amount due; the refund text is
// used when the stored amount is negative.
const QString kPaidByCard = QStringLiteral("已通过会员卡储值收款");
const QString kRefundToCard = QStringLiteral("退款已退回会员卡储值");
// The head picture's download gives up after 4 s (both attempts).
constexpr std::chrono::milliseconds kHeadPictureWait{8000};
// One row per caption; showMember writes detail i into the second column of row i.
const char* const kDetailCaptions[] = {"姓名", "电话", "积分",     "余额",   "类型", "折扣",
                                       "地址", "生日", "办卡日期", "卡状态", "备注"};

// Read-only tables with a single whole-row selection and the last column stretched to fill.
QTableWidget* Table(QWidget* parent, const char* name, const QStringList& headers) {
  auto* t = new QTableWidget(0, static_cast<int>(headers.size()), parent);
  t->setObjectName(name);
  t->setHorizontalHeaderLabels(headers);
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  t->setSelectionMode(QAbstractItemView::SingleSelection);
  t->verticalHeader()->hide();
  t->horizontalHeader()->setStretchLastSection(true);
  return t;
}

void SetCell(QTableWidget* t, int row, int col, const QString& text) {
  // item() is null for a cell never set, so one is made and handed to the table.
  auto* item = t->item(row, col);
  if (!item) {
    item = new QTableWidgetItem;
    t->setItem(row, col, item);
  }
  item->setText(text);
}

// Up to 15 significant digits without trailing zeros: 3.0 shows as 3 and 2.5 as 2.5.
QString GiftNumber(double v) { return QString::number(v, 'g', 15); }

}  // namespace

NetWaitOptions WxCardWait() {
  NetWaitOptions w;
  w.text = QStringLiteral("正在查询微信会员卡");
  // The query itself gives up after 10 s; a second attempt may follow a
  // connection that could not be made.
  w.bound = std::chrono::seconds(25);
  return w;
}

TcardinputForm::TcardinputForm(CardDialogContext ctx, const CardDialogInput& in, QWidget* parent)
    : QDialog(parent), ctx_(std::move(ctx)), in_(in) {
  setObjectName("TcardinputForm");
  // Its boxes take scanned codes.
  ui::SetTakesCodes(this);
  setWindowTitle(QStringLiteral("会员卡"));
  setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
  setModal(true);
  // Offline or without a shop id there is nobody to ask: no query, no wait.
  if (!ctx_.wxQuery && ctx_.online && !ctx_.shopId.empty()) {
    // The shop id is copied so the query lambda holds its own value rather than referring to ctx_.
    const std::string shopId = ctx_.shopId;
    ctx_.wxQuery = [shopId](const std::string& code) { return QueryWxCardDetail(true, shopId, code); };
  }
  if (!ctx_.headPicture)
    ctx_.headPicture = [](const std::string& url) { return ui::DownloadHeadPicture(url); };

  cardNoEdit = new QLineEdit(in_.cardText, this);
  cardNoEdit->setObjectName("cardNoEdit");
  ListView = Table(this, "ListView", {QStringLiteral("项目"), QStringLiteral("内容")});
  ListView->setRowCount(static_cast<int>(std::size(kDetailCaptions)));
  for (int i = 0; i < ListView->rowCount(); ++i) {
    SetCell(ListView, i, 0, QString::fromUtf8(kDetailCaptions[i]));
    SetCell(ListView, i, 1, QString());
  }
  listGrid = Table(this, "listGrid", {QStringLiteral("姓名"), QStringLiteral("电话")});
  listGrid->hide();
  sListView1 =
      Table(this, "sListView1",
            {QStringLiteral("条码"), QStringLiteral("品名"), QStringLiteral("总共"), QStringLiteral("已赠")});
  sListView1->setFocusPolicy(Qt::NoFocus);
  Okbtn = new QPushButton(QStringLiteral("确认"), this);
  Okbtn->setObjectName("Okbtn");
  jifenBtn = new QPushButton(QStringLiteral("积分兑换F7"), this);
  jifenBtn->setObjectName("jifenBtn");
  cardcashBtn = new QPushButton(QStringLiteral("卡支付F8"), this);
  cardcashBtn->setObjectName("cardcashBtn");
  sSpeedButton1 = new QPushButton(QStringLiteral("打印F2"), this);
  sSpeedButton1->setObjectName("sSpeedButton1");
  sSpeedButton1->setFocusPolicy(Qt::NoFocus);
  // These buttons stay disabled until a member is shown; without auto-default, Enter in the boxes
  // does not press them.
  for (QPushButton* b : {Okbtn, jifenBtn, cardcashBtn}) {
    b->setEnabled(false);
    b->setAutoDefault(false);
  }

  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("会员卡号:"), this));
  top->addWidget(cardNoEdit);
  auto* gifts = new QGroupBox(QStringLiteral("赠品信息"), this);
  auto* giftsLayout = new QVBoxLayout(gifts);
  giftsLayout->addWidget(sListView1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(sSpeedButton1);
  buttons->addWidget(jifenBtn);
  buttons->addWidget(cardcashBtn);
  buttons->addStretch();
  buttons->addWidget(Okbtn);
  auto* outer = new QVBoxLayout(this);
  outer->addLayout(top);
  outer->addWidget(listGrid);
  outer->addWidget(ListView);
  outer->addWidget(gifts);
  outer->addLayout(buttons);
  resize(460, 560);

  // The dialog sees its keys before any of its controls.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);

  ui::ConnectGuarded(Okbtn, &QPushButton::clicked, this, [this] { OkbtnClick(); });
  ui::ConnectGuarded(jifenBtn, &QPushButton::clicked, this, [this] { jifenBtnClick(); });
  ui::ConnectGuarded(cardcashBtn, &QPushButton::clicked, this, [this] { cardcashBtnClick(); });
  ui::ConnectGuarded(sSpeedButton1, &QPushButton::clicked, this, [this] { PrintMemberInfo(); });
  ui::ConnectGuarded(listGrid, &QTableWidget::cellDoubleClicked, this, [this] { pickListChoose(); });
  cardNoEdit->setFocus();
}

TcardinputForm::~TcardinputForm() = default;

void TcardinputForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (shownOnce_) return;
  shownOnce_ = true;
  // When a card number is passed in, the query runs from the event loop once the dialog is
  // showing, so its waits and boxes open over a visible dialog.
  if (!cardNoEdit->text().trimmed().isEmpty()) {
    QTimer::singleShot(0, this, [this] { ui::Guarded([this] { queryMember(); }); });
  }
}

bool TcardinputForm::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    // Scanner input is taken before anything else, so the Enter that ends a scan is not read as a
    // query or a pick.
    if (scanKey(o, k)) return true;
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    if (o == cardNoEdit && enter) {
      ui::Guarded([this] { queryMember(); });
      return true;
    }
    if (o == listGrid && enter) {
      ui::Guarded([this] { pickListChoose(); });
      return true;
    }
    switch (k->key()) {
      case Qt::Key_Escape:
      case Qt::Key_F2:
      case Qt::Key_F7:
      case Qt::Key_F8:
        // These keys go to keyPressEvent from any control, so no box swallows them.
        keyPressEvent(k);
        return true;
      default:
        break;
    }
  }
  // Focus loss is ignored while a box is asking or when the whole window loses activation, so a
  // message box or a switch of windows does not start a query.
  if (e->type() == QEvent::FocusOut && isVisible() && !asking_ &&
      static_cast<QFocusEvent*>(e)->reason() != Qt::ActiveWindowFocusReason) {
    // Leaving the card box with a changed number queries it, except when focus went to the pick
    // list that the query has just shown.
    if (o == cardNoEdit && cardNoEdit->text().trimmed() != cardNo_ &&
        QApplication::focusWidget() != listGrid) {
      ui::Guarded([this] { queryMember(); });
    } else if (o == listGrid) {
      hidePickList();
    }
  }
  return QDialog::eventFilter(o, e);
}

void TcardinputForm::keyPressEvent(QKeyEvent* e) {
  ui::Guarded([&] {
    switch (e->key()) {
      case Qt::Key_Escape:
        outcome_.clearBarcodeBox = true;
        accept();
        return;
      case Qt::Key_F2:
        PrintMemberInfo();
        return;
      case Qt::Key_F7:
        jifenBtnClick();
        return;
      case Qt::Key_F8:
        cardcashBtnClick();
        return;
      default:
        QDialog::keyPressEvent(e);
    }
  });
}

void TcardinputForm::done(int r) {
  // takeScan reads closed_ to tell whether the dialog really ended.
  closed_ = true;
  QDialog::done(r);
}

bool TcardinputForm::scanKey(QObject* o, QKeyEvent* k) {
  // Only where the key first lands, not again as it goes up to the parents.
  if (o != QApplication::focusWidget()) return false;
  const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
  // Enter ends a scan: the buffered text, or the card box's text when the scan was typed over a
  // shown card.
  if (enter && (!scan_.isEmpty() || (o == cardNoEdit && scanInBox_))) {
    const QString code = o == cardNoEdit && scanInBox_ ? cardNoEdit->text() : scan_;
    scan_.clear();
    scanInBox_ = false;
    ui::Guarded([&] { takeScan(code); });
    return true;
  }
  // Escape and Backspace throw away a half-gathered scan.
  if (k->key() == Qt::Key_Escape || k->key() == Qt::Key_Backspace) {
    scan_.clear();
    scanInBox_ = false;
  }
  // Keys that type no text pass through untouched.
  if (!ui::TypesText(*k)) return false;
  if (o == cardNoEdit) {
    // The card box takes what is typed; over the shown card's number it
    // starts afresh, and its Enter is taken as a scan.
    if (!query_ || cardNoEdit->text().trimmed() != cardNo_) return false;
    cardNoEdit->setText(k->text());
    scanInBox_ = true;
    return true;
  }
  // On other controls typed text is buffered and swallowed, so a scan lands in scan_ whichever
  // control has focus.
  scan_ += k->text();
  return true;
}

void TcardinputForm::takeScan(const QString& code) {
  const std::string text = code.trimmed().toStdString();
  // Another card: it is looked up here in place of the one shown.
  if (!ctx_.members.Members(MemberMatch::Card, text).empty()) {
    hidePickList();
    rerunFor(code.trimmed());
    return;
  }
  // The next goods: the card shown goes onto the sale when it can, and the
  // till enters the code once the dialog has closed.
  outcome_.scanned = code.trimmed();
  // OK applies the shown card first; without a usable member the dialog closes straight away.
  if (Okbtn->isEnabled()) {
    OkbtnClick();
  } else {
    accept();
  }
  // Held open (a WeChat picture that could not be had, told already): the
  // code is not left waiting behind the dialog.
  if (!closed_) outcome_.scanned.clear();
}

// Clears everything shown about the previous member before a new lookup; cardNo_ is left alone.
void TcardinputForm::clearShown() {
  query_ = false;
  view_.reset();
  for (QPushButton* b : {Okbtn, jifenBtn, cardcashBtn}) b->setEnabled(false);
  for (int i = 0; i < ListView->rowCount(); ++i) SetCell(ListView, i, 1, QString());
  sListView1->setRowCount(0);
}

void TcardinputForm::queryMember() {
  const QString text = cardNoEdit->text().trimmed();
  if (text.isEmpty()) return;
  // Stored before the lookup so that a later focus loss with the same text does not query again.
  cardNo_ = text;
  clearShown();
  const MemberLookup l = LookUpMember(ctx_.members, text.toStdString(), LookupBox::Dialog);
  switch (l.found) {
    case MemberLookup::Found::Empty:
      return;
    case MemberLookup::Found::One:
      hidePickList();
      showMember(l.rows.front());
      return;
    case MemberLookup::Found::PickList:
      showPickList(l.rows);
      return;
    case MemberLookup::Found::None:
      break;
  }
  hidePickList();
  // asking_ keeps the focus-loss handler from querying again while the wait and the question boxes
  // hold focus.
  asking_ = true;
  const std::optional<WxCardDetail> wx = askWxCard(text.toStdString());
  if (wx) {
    const bool bind = AskYesNo(kBindQuestion);
    asking_ = false;
    // After either answer the WeChat code is cleared from the box.
    cardNoEdit->clear();
    cardNo_.clear();
    if (bind) {
      // The cashier now types the local card to bind the WeChat card to.
      in_.BandWxCard = text.toStdString();
      in_.ANickName = wx->nickname;
      in_.AHeadUrl = wx->headimgurl;
      cardNoEdit->setFocus();
    }
    return;
  }
  const bool issue = AskYesNo(kNewCardQuestion);
  asking_ = false;
  if (!issue || !ctx_.newCard) return;
  // A newly saved card is looked up at once; if nothing is saved, nothing changes.
  if (const auto saved = ctx_.newCard(this, text)) rerunFor(*saved);
}

std::optional<WxCardDetail> TcardinputForm::askWxCard(const std::string& code) {
  if (!ctx_.wxQuery) return std::nullopt;
  // The work gets copies of the query and of the code rather than the dialog's members. A timeout
  // or a give-up counts as no WeChat card.
  const WaitResult<std::optional<WxCardDetail>> r =
      WaitForWork(this, WxCardWait(), [query = ctx_.wxQuery, code] { return query(code); });
  // No answer in time, or given up: taken as no WeChat card.
  return r.done() ? *r.value : std::nullopt;
}

// Looks text up as if it had been typed into the box.
void TcardinputForm::rerunFor(const QString& text) {
  cardNoEdit->setText(text);
  cardNo_.clear();
  queryMember();
}

void TcardinputForm::showMember(const MemberRow& row) {
  const QDate today = CurrentClock().nowLocal().date();
  view_ = ViewMember(ctx_.members, row, ctx_.engine.settings().discountPolicyOn, today);
  Okbtn->setEnabled(view_->okEnabled);
  // Notices can open boxes that take focus; asking_ stops those focus changes from starting a
  // query.
  asking_ = true;
  for (const QString& n : view_->notices) ui::ShowInfoBox(n);
  asking_ = false;
  for (int i = 0; i < ListView->rowCount() && i < static_cast<int>(view_->details.size()); ++i) {
    SetCell(ListView, i, 1, view_->details[i].value);
  }
  jifenBtn->setEnabled(view_->jifenEnabled);
  cardcashBtn->setEnabled(view_->cardcashEnabled);
  query_ = true;
  // The box shows the row's card id in place of what was typed, and cardNo_ matches it, so leaving
  // the box does not query again.
  cardNo_ = QString::fromStdString(row.card_id);
  cardNoEdit->setText(cardNo_);
  ShowCardGifts();
  if (Okbtn->isEnabled()) Okbtn->setFocus();
}

void TcardinputForm::ShowCardGifts() {
  sListView1->setRowCount(0);
  if (!view_) return;
  for (const CardGiftRow& g : view_->gifts) {
    const int r = sListView1->rowCount();
    sListView1->insertRow(r);
    SetCell(sListView1, r, 0, QString::fromStdString(g.barcode));
    SetCell(sListView1, r, 1, QString::fromStdString(g.name));
    SetCell(sListView1, r, 2, GiftNumber(g.amount));
    SetCell(sListView1, r, 3, g.used ? GiftNumber(*g.used) : QString());
  }
}

void TcardinputForm::showPickList(const std::vector<MemberRow>& rows) {
  // pickRows_ keeps the rows in grid order, so a grid row index picks its member.
  pickRows_ = rows;
  listGrid->setRowCount(0);
  for (const MemberRow& m : rows) {
    const int r = listGrid->rowCount();
    listGrid->insertRow(r);
    SetCell(listGrid, r, 0, QString::fromStdString(m.name));
    SetCell(listGrid, r, 1, QString::fromStdString(m.tel));
  }
  listGrid->show();
  listGrid->selectRow(0);
  listGrid->setFocus();
}

void TcardinputForm::pickListChoose() {
  const int r = listGrid->currentRow();
  // currentRow is -1 when nothing is selected.
  if (r < 0 || r >= static_cast<int>(pickRows_.size())) return;
  const QString card = QString::fromStdString(pickRows_[r].card_id);
  hidePickList();
  rerunFor(card);
}

void TcardinputForm::hidePickList() {
  // When the list is already hidden, its rows were cleared then.
  if (listGrid->isHidden()) return;
  listGrid->hide();
  listGrid->setRowCount(0);
  pickRows_.clear();
}

bool TcardinputForm::ApplyMemberCard() {
  if (!query_ || !view_) return false;
  std::optional<WxBinding> binding;
  // A pending WeChat binding needs the head picture before the card is applied.
  if (!in_.BandWxCard.empty()) {
    NetWaitOptions w;
    w.text = QStringLiteral("正在下载微信头像");
    w.bound = kHeadPictureWait;
    const WaitResult<ui::HeadPicture> got =
        WaitForWork(this, w, [download = ctx_.headPicture, url = in_.AHeadUrl] { return download(url); });
    ui::HeadPicture pic;
    if (got.done()) {
      pic = *got.value;
    } else {
      pic.error = QStringLiteral("微信头像下载失败");
    }
    // Without a usable picture neither the binding nor the card is applied, and the binding stays
    // pending for another try.
    if (!pic.ok()) {
      qCWarning(lcMember) << "head picture not usable, binding stopped:" << pic.error;
      ui::ShowErrorBox(pic.error);
      return false;
    }
    binding = WxBinding{in_.BandWxCard, in_.ANickName, std::nullopt};
    // The picture bytes are stored only when a bitmap came back.
    if (pic.bmp) binding->headPicture = db::Blob(pic.bmp->begin(), pic.bmp->end());
  }
  const ApplyResult r = till::ApplyMemberCard(ctx_.members, ctx_.engine, ctx_.sale, view_->row,
                                              CurrentClock().nowLocal(), binding ? &*binding : nullptr);
  if (r.refusal) {
    ui::ShowWarningBox(*r.refusal);
    return false;
  }
  // Cleared only on success, so a later OK or card payment does not bind again.
  in_.BandWxCard.clear();
  outcome_.apply_card = true;
  return true;
}

void TcardinputForm::OkbtnClick() {
  if (!Okbtn->isEnabled()) return;
  const bool binding = !in_.BandWxCard.empty();
  // The dialog closes on success and on most failures. It stays open only when a binding was
  // pending, a member is shown and CardRefusal finds nothing against the card for today.
  const bool applied = ApplyMemberCard();
  // A head picture that could not be had stops the binding; the dialog stays.
  if (!applied && binding && query_ && view_ && !CardRefusal(view_->row, CurrentClock().nowLocal().date())) {
    return;
  }
  accept();
}

void TcardinputForm::jifenBtnClick() {
  if (!jifenBtn->isEnabled() || !view_) return;
  asking_ = true;
  const auto input = ui::InputText(QStringLiteral("扣减积分    "), QStringLiteral("输入本次兑换积分：     "));
  // ExchangePoints judges the input; the dialog only shows its message.
  const ExchangeOutcome o = ExchangePoints(ctx_.members, view_->row.rowid, input);
  if (o.message) ui::ShowInfoBox(*o.message);
  asking_ = false;
  // A completed exchange reloads the member, so the points and buttons show the new state.
  if (o.kind == ExchangeOutcome::Kind::Done) rerunFor(cardNo_);
}

void TcardinputForm::cardcashBtnClick() {
  if (!cardcashBtn->isEnabled() || !view_) return;
  // A pending binding is applied first; if that fails, the dialog closes without paying.
  if (!in_.BandWxCard.empty() && !ApplyMemberCard()) {
    accept();
    return;
  }
  const StoredValuePay p = PayFromStoredValue(ctx_.members, ctx_.engine, ctx_.sale, view_->row,
                                              CurrentClock().nowLocal(), ctx_.storedBack);
  if (p.apply.refusal) {
    ui::ShowWarningBox(*p.apply.refusal);
    // A refused payment closes the dialog with the card marked as not applied, overriding any
    // earlier apply.
    outcome_.apply_card = false;
    accept();
    return;
  }
  outcome_.apply_card = true;
  outcome_.paidFromStoredValue = true;
  outcome_.storedCoversDue = p.coversDue;
  // status is set only when the stored value covers what is due.
  if (p.coversDue) outcome_.status = p.stored.isNegative() ? kRefundToCard : kPaidByCard;
  accept();
}

void TcardinputForm::PrintMemberInfo() {
  if (!view_) return;
  // A false result means the member information file could not be written.
  if (!till::PrintMemberInfo(ctx_.appPath, view_->details, CurrentClock().nowLocal().date(), ctx_.noPrint,
                             ctx_.print)) {
    ui::ShowErrorBox(QStringLiteral("会员信息文件无法写入"));
  }
}

CardDialogOutcome RunCardDialog(QWidget* parent, CardDialogContext ctx, const CardDialogInput& in) {
  // The dialog lives on the stack; exec blocks until it is done, and then the outcome is read.
  TcardinputForm form(std::move(ctx), in, parent);
  CentreOn(&form, parent);
  form.exec();
  return form.outcome();
}

}  // namespace shop::till
