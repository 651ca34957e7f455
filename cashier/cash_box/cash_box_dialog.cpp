/*
 * Cash box window over the cash-box functions. It shows the day's four figures in a fixed list and
 * keeps them in rows_. rows_ is also used to prefill the two overlay panels and to check a
 * cash-out against the balance. showEvent centres the window on its parent and refreshes. Each
 * panel button toggles its own panel and hides the other. The save handlers validate the typed
 * amount, write it for today, hide the panel and refresh. Enter in either editable box runs the
 * matching save through the event filter.
 */
#include "cashier/cash_box/cash_box_dialog.h"

#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "common/core/clock.h"
#include "common/ui/guard.h"
#include "common/ui/prompter.h"

namespace shop::till {
namespace {

// The money's two-decimal text, as used in the list and in the boxes.
QString Q(const Money& m) { return QString::fromStdString(m.text2()); }

// autoDefault is off, so no button becomes the dialog's default and takes Enter; the event filter
// handles Enter in the boxes instead.
QPushButton* CashButton(const char* name, const QString& text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setAutoDefault(false);
  return b;
}

QLineEdit* CashEdit(const char* name, bool readOnly, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setReadOnly(readOnly);
  return e;
}

// A panel that comes up over the list, at the place the window keeps for both.
QFrame* Panel(const char* name, QWidget* parent) {
  auto* p = new QFrame(parent);
  p->setObjectName(name);
  p->setFrameShape(QFrame::StyledPanel);
  p->setAutoFillBackground(true);
  p->setGeometry(119, 40, 200, 110);
  p->hide();
  return p;
}

}  // namespace

TcashmgrForm::TcashmgrForm(db::Connection& conn, QWidget* parent) : QDialog(parent), conn_(conn) {
  setObjectName("TcashmgrForm");
  setWindowTitle(QStringLiteral("钱箱管理"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
  setModal(true);
  setFixedSize(330, 230);

  // Display only: no selection and no focus, four rows filled by RefreshCashBox.
  ListView = new QTreeWidget(this);
  ListView->setObjectName("ListView");
  ListView->setHeaderHidden(true);
  ListView->setRootIsDecorated(false);
  ListView->setColumnCount(2);
  ListView->setColumnWidth(0, 100);
  ListView->setColumnWidth(1, 100);
  ListView->setSelectionMode(QAbstractItemView::NoSelection);
  ListView->setFocusPolicy(Qt::NoFocus);
  ListView->setGeometry(10, 10, 210, 130);
  // Row order must match the values array in RefreshCashBox, which writes column 1 by index 0 to
  // 3.
  for (const QString& caption : {QStringLiteral("初始金额"), QStringLiteral("现金收入"),
                                 QStringLiteral("结账金额"), QStringLiteral("结余金额")}) {
    auto* row = new QTreeWidgetItem(ListView, {caption, QStringLiteral("0.00")});
    row->setTextAlignment(0, Qt::AlignCenter);
    row->setTextAlignment(1, Qt::AlignCenter);
  }
  sBitBtn1 = CashButton("sBitBtn1", QStringLiteral("设置"), this);
  sBitBtn1->setGeometry(230, 12, 80, 26);
  sBitBtn2 = CashButton("sBitBtn2", QStringLiteral("结账"), this);
  sBitBtn2->setGeometry(230, 72, 80, 26);
  sButton1 = CashButton("sButton1", QStringLiteral("确定"), this);
  sButton1->setGeometry(125, 180, 80, 30);

  Panel1 = Panel("Panel1", this);
  // Read-only; filled from YesterdayBalance and copied into todayEdit by sBitBtn3.
  yesterdayEdit = CashEdit("yesterdayEdit", true, Panel1);
  todayEdit = CashEdit("todayEdit", false, Panel1);
  save2Btn = CashButton("save2Btn", QStringLiteral("保存"), Panel1);
  sBitBtn3 = CashButton("sBitBtn3", QStringLiteral("↓"), Panel1);
  sBitBtn3->setToolTip(QStringLiteral("以昨日结余为今天初始"));
  auto* g1 = new QGridLayout(Panel1);
  g1->addWidget(new QLabel(QStringLiteral("昨日结余："), Panel1), 0, 0);
  g1->addWidget(yesterdayEdit, 0, 1);
  g1->addWidget(sBitBtn3, 0, 2);
  g1->addWidget(new QLabel(QStringLiteral("今天初始："), Panel1), 1, 0);
  g1->addWidget(todayEdit, 1, 1, 1, 2);
  g1->addWidget(save2Btn, 2, 1, 1, 2);

  Panel2 = Panel("Panel2", this);
  oleEdit = CashEdit("oleEdit", true, Panel2);
  newEdit = CashEdit("newEdit", false, Panel2);
  saveBtn = CashButton("saveBtn", QStringLiteral("保存"), Panel2);
  auto* g2 = new QGridLayout(Panel2);
  g2->addWidget(new QLabel(QStringLiteral("已结账："), Panel2), 0, 0);
  g2->addWidget(oleEdit, 0, 1);
  g2->addWidget(new QLabel(QStringLiteral("新增结账："), Panel2), 1, 0);
  g2->addWidget(newEdit, 1, 1);
  g2->addWidget(saveBtn, 2, 1);

  // Lets eventFilter turn Enter in these two boxes into a save.
  todayEdit->installEventFilter(this);
  newEdit->installEventFilter(this);
  ui::ConnectGuarded(sBitBtn1, &QPushButton::clicked, this, [this] { sBitBtn1Click(); });
  ui::ConnectGuarded(sBitBtn2, &QPushButton::clicked, this, [this] { sBitBtn2Click(); });
  ui::ConnectGuarded(sBitBtn3, &QPushButton::clicked, this, [this] { sBitBtn3Click(); });
  ui::ConnectGuarded(save2Btn, &QPushButton::clicked, this, [this] { save2BtnClick(); });
  ui::ConnectGuarded(saveBtn, &QPushButton::clicked, this, [this] { saveBtnClick(); });
  ui::ConnectGuarded(sButton1, &QPushButton::clicked, this, [this] { accept(); });
}

// Read anew on each call, so every read and write uses the day of the click, not the day the
// window opened.
QDate TcashmgrForm::today() const { return CurrentClock().nowLocal().date(); }

void TcashmgrForm::showEvent(QShowEvent* e) {
  if (QWidget* p = parentWidget()) {
    const QRect g = p->frameGeometry();
    // Centres on the parent's frame; without a parent the window keeps its own position.
    move(g.center() - QPoint(width() / 2, height() / 2));
  }
  QDialog::showEvent(e);
  ui::Guarded([this] { RefreshCashBox(); });
}

// Recomputes and stores the day's balance, then fills the list from the returned rows.
void TcashmgrForm::RefreshCashBox() {
  rows_ = till::RefreshCashBox(conn_, today());
  const Money values[] = {rows_.chushi, rows_.income, rows_.jiezhang, rows_.balance()};
  for (int i = 0; i < 4; ++i) ListView->topLevelItem(i)->setText(1, Q(values[i]));
}

void TcashmgrForm::sBitBtn1Click() {
  // A second click on the same button closes the panel.
  if (Panel1->isVisible()) {
    Panel1->hide();
    return;
  }
  Panel2->hide();
  // Yesterday's box is filled only when the day before has a row.
  if (const auto y = YesterdayBalance(conn_, today())) yesterdayEdit->setText(Q(*y));
  // Prefilled from the last refresh, not read again.
  todayEdit->setText(Q(rows_.chushi));
  Panel1->show();
  Panel1->raise();
  todayEdit->setFocus();
  todayEdit->selectAll();
}

void TcashmgrForm::sBitBtn2Click() {
  if (Panel2->isVisible()) {
    Panel2->hide();
    return;
  }
  Panel1->hide();
  // Shows the cash taken so far; the new box starts empty for a fresh amount.
  oleEdit->setText(Q(rows_.jiezhang));
  newEdit->clear();
  Panel2->show();
  Panel2->raise();
  newEdit->setFocus();
}

// Copies the text as shown; it is parsed only when saved.
void TcashmgrForm::sBitBtn3Click() { todayEdit->setText(yesterdayEdit->text()); }

// Invalid text leaves the panel open with focus back in the box. A valid amount replaces today's
// float.
void TcashmgrForm::save2BtnClick() {
  const std::optional<Money> amount = ParseCashAmount(todayEdit->text());
  if (!amount) {
    ui::ShowInfoBox(kCashAmountInvalid);
    todayEdit->setFocus();
    return;
  }
  SetOpeningFloat(conn_, today(), *amount);
  Panel1->hide();
  RefreshCashBox();
}

void TcashmgrForm::saveBtnClick() {
  const std::optional<Money> amount = ParseCashAmount(newEdit->text());
  if (!amount) {
    ui::ShowInfoBox(kCashAmountInvalid);
    newEdit->setFocus();
    return;
  }
  RefreshCashBox();  // the balance as it is now, not as it was shown
  // Asks only when taking more than the balance, e.g. balance 80 and amount 100. Answering no
  // keeps the panel open and saves nothing.
  if (*amount > rows_.balance() && !ui::AskYesNo(kCashTakeAboveBalance)) {
    newEdit->setFocus();
    return;
  }
  // Adds to the cash already taken; the list then shows the new total and balance.
  AddCashTaken(conn_, today(), *amount);
  Panel2->hide();
  RefreshCashBox();
}

void TcashmgrForm::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    // Escape closes without accepting.
    reject();
    return;
  }
  QDialog::keyPressEvent(e);
}

// Enter in todayEdit or newEdit runs its save and returns true, so the key goes no further. Any
// other key or object goes to the base filter.
bool TcashmgrForm::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (o == todayEdit) ui::Guarded([this] { save2BtnClick(); });
      if (o == newEdit) ui::Guarded([this] { saveBtnClick(); });
      return o == todayEdit || o == newEdit;
    }
  }
  return QDialog::eventFilter(o, e);
}

}  // namespace shop::till
