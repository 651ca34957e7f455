/*
 * Builds and wires the till's payment panel. build() makes a group box with the totals row and the
 * grid of pay boxes, while buildSettleButtons() makes the settle-button column apart, for the
 * caller to place. connectParts() must run after both builds, because it connects signals of the
 * widgets they create (null until then) and installs this object as event filter on the
 * other-means and stored-value boxes. After a recount, showTotals() writes the sale's totals into
 * the boxes; syncPayBoxes() copies what was typed back into the sale. The panel keeps its amounts
 * in the widgets' texts and reaches the rest of the till through the shared TillParts.
 */
#include "cashier/till/payment_panel.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "cashier/settle/settle_flow.h"
#include "cashier/shared/terminal_settings.h"
#include "cashier/till/fit_label.h"
#include "cashier/till/main_form.h"
#include "cashier/till/sale_panel.h"
#include "cashier/till/till_parts.h"
#include "common/core/text/numbers.h"
#include "common/core/text/qt_text.h"
#include "common/ui/guard.h"
#include "common/ui/moneyedit.h"
#include "platform/customer_display.h"

namespace shop::till {

namespace {

// The hint becomes the tooltip's first line: SetBox keeps only the text up to the first newline
// and appends the amount, so a hint with a newline would lose its later lines.
ui::MoneyEdit* PayBox(const char* name, const QString& hint, QWidget* parent) {
  auto* e = new ui::MoneyEdit(parent);
  e->setObjectName(name);
  e->setToolTip(hint);
  e->setMinimumHeight(34);
  return e;
}

QLabel* PayCaption(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setObjectName("payCaptionLbl");
  return l;
}

// Every sign starts as ￥; setCurrencySymbol replaces only the cash and change signs, so the
// other-means and stored-value signs keep this one.
QLabel* SignLabel(const char* name, QWidget* parent) {
  auto* l = new QLabel(QStringLiteral("￥"), parent);
  l->setObjectName(name);
  return l;
}

}  // namespace

// Only the reference to the shared parts is kept, so they must outlive the panel; every widget
// pointer stays null until the build methods run.
PaymentPanel::PaymentPanel(TillParts& parts) : parts_(parts) {}
PaymentPanel::~PaymentPanel() = default;

// The settle buttons are not made here: printBtn and its neighbours stay null until
// buildSettleButtons, and showTotals and focusSettle use printBtn.
QWidget* PaymentPanel::build(QWidget* parent) {
  auto* pay = new QGroupBox(QStringLiteral("收款"), parent);
  pay->setObjectName("payPanel");
  auto* pl = new QVBoxLayout(pay);
  pl->setContentsMargins(10, 14, 10, 10);
  pl->setSpacing(8);
  pl->addWidget(buildTotals(pay));
  buildPayGrid(pay, pl);
  return pay;
}

QWidget* PaymentPanel::buildTotals(QWidget* parent) {
  auto* totals = new QFrame(parent);
  totals->setObjectName("totalPanel");
  auto* tl = new QHBoxLayout(totals);
  tl->setContentsMargins(12, 6, 12, 6);
  // Any amount up to the money bound reads in full: a long one is drawn smaller.
  totalMoneyLbl = new FitLabel(totals);
  totalMoneyLbl->setObjectName("totalMoneyLbl");
  // Hidden, it holds the unit-price total as text for totalText(); its textChanged handler
  // rewrites the visible label.
  totalMoneyEdit = new QLineEdit(QStringLiteral("0.00"), totals);
  totalMoneyEdit->setObjectName("totalMoneyEdit");
  totalMoneyEdit->hide();
  auto* dueCaption = new QLabel(QStringLiteral("应收:"), totals);
  dueCaption->setObjectName("dueCaptionLbl");
  realmoneyEdit = new QLineEdit(QStringLiteral("0.00"), totals);
  realmoneyEdit->setObjectName("realmoneyEdit");
  // Only showTotals writes this box, and due() parses it, so the amount due always comes from the
  // last recount.
  realmoneyEdit->setReadOnly(true);
  realmoneyEdit->setFocusPolicy(Qt::NoFocus);
  realmoneyEdit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  realmoneyEdit->setMinimumWidth(100);
  realmoneyEdit->setMaximumWidth(190);
  // No amount widens the window: the total keeps the room it has, drawn
  // smaller where a long amount needs it, and the whole text in its tip.
  totalMoneyLbl->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  tl->addWidget(totalMoneyLbl, 1);
  tl->addWidget(dueCaption);
  tl->addWidget(realmoneyEdit);
  return totals;
}

void PaymentPanel::buildPayGrid(QWidget* pay, QVBoxLayout* into) {
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(8);
  receivemoneyEdit = PayBox("receivemoneyEdit", QStringLiteral("现金收款"), pay);
  yinlianEdit = PayBox("yinlianEdit", QStringLiteral("刷卡付款"), pay);
  kafuEdit = PayBox("kafuEdit", QStringLiteral("充值卡付款"), pay);
  changeMoneyEdit = PayBox("changeMoneyEdit", QString(), pay);
  changeMoneyEdit->setReadOnly(true);
  changeMoneyEdit->setFocusPolicy(Qt::NoFocus);
  // Disabled until setStoredValue enables it; clearPayment disables it again at the end of a sale.
  kafuEdit->setEnabled(false);
  cashSignLbl = SignLabel("cashSignLbl", pay);
  yinlianSignLbl = SignLabel("yinlianSignLbl", pay);
  kafuSignLbl = SignLabel("kafuSignLbl", pay);
  changeSignLbl = SignLabel("changeSignLbl", pay);
  // The chosen other means as text: mode() reads it back and showTotals clears it unless a charge
  // stands.
  Label14 = new QLabel(pay);
  Label14->setObjectName("Label14");
  Label14->setMinimumWidth(72);
  DiscountBtn = new QPushButton(QStringLiteral("打折"), pay);
  DiscountBtn->setObjectName("DiscountBtn");
  DiscountBtn->setFocusPolicy(Qt::NoFocus);
  grid->addWidget(PayCaption(QStringLiteral("现金"), pay), 0, 0);
  grid->addWidget(cashSignLbl, 0, 1);
  grid->addWidget(receivemoneyEdit, 0, 2);
  grid->addWidget(PayCaption(QStringLiteral("其他"), pay), 0, 4);
  grid->addWidget(yinlianSignLbl, 0, 5);
  grid->addWidget(yinlianEdit, 0, 6);
  // The chosen other means, 20 pixels right of its box.
  grid->addWidget(Label14, 0, 7);
  grid->addWidget(PayCaption(QStringLiteral("卡付"), pay), 1, 0);
  grid->addWidget(kafuSignLbl, 1, 1);
  grid->addWidget(kafuEdit, 1, 2);
  grid->addWidget(PayCaption(QStringLiteral("找零"), pay), 1, 4);
  grid->addWidget(changeSignLbl, 1, 5);
  grid->addWidget(changeMoneyEdit, 1, 6);
  grid->addWidget(DiscountBtn, 1, 7);
  // Column 3 holds no widget: its minimum width is the gap between the cash/card pair and the
  // other/change pair, and only the two box columns stretch.
  grid->setColumnMinimumWidth(3, 14);
  grid->setColumnMinimumWidth(7, 72);
  grid->setColumnStretch(2, 1);
  grid->setColumnStretch(6, 1);
  into->addLayout(grid);
}

QWidget* PaymentPanel::buildSettleButtons(QWidget* parent) {
  auto* settle = new QWidget(parent);
  auto* sl = new QVBoxLayout(settle);
  sl->setContentsMargins(0, 6, 0, 0);
  sl->setSpacing(6);
  printBtn = new QPushButton(QStringLiteral("结算打印"), settle);
  printBtn->setObjectName("printBtn");
  // Enabled by showTotals once the sale has lines.
  printBtn->setEnabled(false);
  jiesuanBtn = new QPushButton(QStringLiteral("结算不打印"), settle);
  jiesuanBtn->setObjectName("jiesuanBtn");
  printPreBtn = new QPushButton(QStringLiteral("打印上一单"), settle);
  printPreBtn->setObjectName("printPreBtn");
  for (QPushButton* b : {printBtn, jiesuanBtn, printPreBtn}) {
    // Tab focus only: a mouse click does not take the focus from the pay boxes, while focusSettle
    // can still give it by code.
    b->setFocusPolicy(Qt::TabFocus);
    // The payment check hands the focus to the settle button: Enter there settles.
    b->setAutoDefault(true);
    sl->addWidget(b);
  }
  sl->addStretch();
  settle->setFixedWidth(140);
  return settle;
}

void PaymentPanel::connectParts() {
  // setText on the hidden box fires this before showTotals overwrites the label, so the label ends
  // up with the list total.
  ui::ConnectGuarded(totalMoneyEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
    totalMoneyLbl->setText(QStringLiteral("共:") + parts_.currencySymbol() + text);
  });
  // The customer display follows the amount due, the cash and the change.
  ui::ConnectGuarded(realmoneyEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
    // The flag is read at each change, so switching the display on or off takes effect without
    // reconnecting.
    if (parts_.terminal.guxian) parts_.display.ShowAmountDue(text);
  });
  ui::ConnectGuarded(receivemoneyEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (parts_.terminal.guxian) parts_.display.ShowReceived(text);
  });
  ui::ConnectGuarded(changeMoneyEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
    // A change below 0 is no change to show.
    if (parts_.terminal.guxian && !text.isEmpty() && ParseMoneyValue(text.toStdString()) >= Money())
      parts_.display.ShowChange(text);
  });
  ui::ConnectGuarded(DiscountBtn, &QPushButton::clicked, this,
                     [this] { parts_.salePanel->OpenDiscountDialog(true); });
  ui::ConnectGuarded(printBtn, &QPushButton::clicked, this, [this] { parts_.window.printBtnClick(); });
  ui::ConnectGuarded(printPreBtn, &QPushButton::clicked, this, [this] { parts_.window.printPreBtnClick(); });
  ui::ConnectGuarded(jiesuanBtn, &QPushButton::clicked, this, [this] { parts_.window.jiesuanBtnClick(); });
  // A second handler on the same signal: a negative change empties the cash and change boxes, and
  // the empty text it fires again is ignored by both handlers.
  ui::ConnectGuarded(changeMoneyEdit, &QLineEdit::textChanged, this,
                     [this](const QString& text) { changeMoneyEditChange(text); });
  // Only these two boxes are filtered here; Enter in the cash box comes through ControlKeyPress.
  for (QWidget* box : {static_cast<QWidget*>(yinlianEdit), static_cast<QWidget*>(kafuEdit)})
    box->installEventFilter(this);
}

void PaymentPanel::setCurrencySymbol(const QString& sign) {
  cashSignLbl->setText(sign);
  changeSignLbl->setText(sign);
  // The label is reset to a zero total; showTotals later builds it again from
  // parts_.currencySymbol().
  totalMoneyLbl->setText(QStringLiteral("共:") + sign + QStringLiteral("0.00"));
}

void PaymentPanel::setDiscountKeyHint(const QString& key) {
  DiscountBtn->setToolTip(QStringLiteral("快捷方式 ") + key);
}

// Never on an empty sale: entering the box opens the payment-mode dialog.
void PaymentPanel::setOtherMeansEnabled(bool enabled) { yinlianEdit->setEnabled(enabled && due() > Money()); }

InputPlace PaymentPanel::placeOf(const QObject* target) const {
  if (target == receivemoneyEdit) return InputPlace::Cash;
  if (target == yinlianEdit) return InputPlace::OtherMeans;
  if (target == kafuEdit) return InputPlace::Stored;
  if (target == printBtn || target == jiesuanBtn || target == printPreBtn) return InputPlace::Settle;
  return InputPlace::None;
}

// The raw text goes into the sale, so an empty box stays an empty string there.
void PaymentPanel::syncPayBoxes(Sale& sale) const {
  sale.pay.cash = receivemoneyEdit->text().toStdString();
  sale.pay.other = yinlianEdit->text().toStdString();
  sale.pay.stored = kafuEdit->text().toStdString();
}

void PaymentPanel::showTotals(const Sale& sale) {
  const SaleTotals& t = sale.totals;
  // This fires the label handler first; the next line then replaces the label, e.g. a unit total
  // of 95.00 and a list total of 100.00 show 100.00, while totalText() returns "95.00".
  totalMoneyEdit->setText(ToQString(t.unitTotal.text2()));
  totalMoneyLbl->setText(QStringLiteral("共:") + parts_.currencySymbol() + ToQString(t.listTotal.text2()));
  // A recomputation forgets the mode, unless a charge of this sale stands.
  if (!parts_.settle->charge().paid()) Label14->clear();
  realmoneyEdit->setText(ToQString(t.due.text2()));
  // The box is at most 190 wide, so the full amount is also put in the tip.
  realmoneyEdit->setToolTip(realmoneyEdit->text());
  totalMoneyLbl->setToolTip(totalMoneyLbl->text());
  // No cash typed yet: no change to show.
  if (t.change) {
    changeMoneyEdit->setText(ToQString(t.change->text2()));
  } else {
    changeMoneyEdit->clear();
  }
  // This overrides setOtherMeansEnabled's due check until that is called again.
  yinlianEdit->setEnabled(t.bankCardBoxEnabled);
  // Only the print-and-settle button follows the lines; the other two settle buttons keep their
  // state.
  printBtn->setEnabled(!sale.lines.empty());
}

void PaymentPanel::clearChange() { changeMoneyEdit->clear(); }
void PaymentPanel::focusCash() { receivemoneyEdit->setFocus(); }
// With autoDefault set on the button, Enter after the focus lands here clicks it.
void PaymentPanel::focusSettle() { printBtn->setFocus(); }
// The text is set as given, with no BoxText formatting and no tooltip update as SetBox does.
void PaymentPanel::setStoredValue(const QString& text, bool enabled) {
  kafuEdit->setText(text);
  kafuEdit->setEnabled(enabled);
}
// A box showing "0" is not empty; zeroCashWhenCovered writes that 0 so the payment check passes.
bool PaymentPanel::cashEmpty() const { return receivemoneyEdit->text().isEmpty(); }

}  // namespace shop::till
