// The sale in the till window: the code box, the sale list, the pick grid,
// the key map and the dialogs it opens. The engine (cashier/sale) decides;
// this file only moves its answers onto the window.
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <exception>

#include "cashier/dialogs/price_form.h"
#include "cashier/sale/db_pricing_data.h"
#include "cashier/tdm.h"
#include "cashier/till/main_form.h"
#include "cashier/till/pick_form.h"
#include "cashier/till/sale_view.h"
#include "common/clock.h"
#include "common/db/connection.h"
#include "common/text/numbers.h"
#include "common/text/password.h"
#include "common/ui/guard.h"
#include "common/ui/moneyedit.h"
#include "common/ui/prompter.h"

namespace shop::till {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Every engine call in this file takes its time from here.
QDateTime Now() { return CurrentClock().nowLocal(); }

bool IsEnter(const QKeyEvent* e) { return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter; }

// The view password's prompt and the captions of the key and the menu entry.
const QString kViewPasswordPrompt = QStringLiteral("密码：  ");
// Used by the key and the statistics button; the menu entry uses the caption on the next line.
const QString kViewPasswordKeyCaption = QStringLiteral("请输入查看密码   ");
const QString kViewPasswordMenuCaption = QStringLiteral("请输入查看密码  ");

}  // namespace

// focusChanged is an application-wide signal, so it fires for widgets in every window;
// focusChanged below filters to this window.
void TmainForm::connectSale() {
  // Cut in the destructor: the window's own close still moves the focus.
  focusConn_ = ui::ConnectGuarded(qApp, &QApplication::focusChanged, this,
                                  [this](QWidget* old, QWidget* now) { focusChanged(old, now); });
  ui::ConnectGuarded(ListView, &QTableWidget::itemSelectionChanged, this, [this] { listSelectionChanged(); });
  // The selection comes from sale_.selected, which listSelectionChanged keeps in step with the
  // list.
  ui::ConnectGuarded(ListView, &QTableWidget::cellDoubleClicked, this, [this] {
    if (sale_.selected >= 0) OpenQuantityDialog();
  });
  ui::ConnectGuarded(listGrid, &QTableView::doubleClicked, this, [this] { listGridChoose(); });
  // ShowSale fills this box and then writes the label itself from the list total.
  ui::ConnectGuarded(totalMoneyEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
    totalMoneyLbl->setText(QStringLiteral("共:") + dm_.state().CurrencySymbol + text);
  });

  // The customer display follows the amount due, the cash and the change.
  ui::ConnectGuarded(realmoneyEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
    // The customer display is fed only when terminal_.guxian is set.
    if (terminal_.guxian) display_->ShowAmountDue(text);
  });
  ui::ConnectGuarded(receivemoneyEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (terminal_.guxian) display_->ShowReceived(text);
  });
  ui::ConnectGuarded(changeMoneyEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
    // A change below 0 is no change to show.
    if (terminal_.guxian && !text.isEmpty() && ParseMoneyValue(text.toStdString()) >= Money())
      display_->ShowChange(text);
  });

  // Actions are looked up by object name among the window's children.
  auto action = [this](const char* name) { return findChild<QAction*>(QLatin1String(name)); };
  ui::ConnectGuarded(action("N1"), &QAction::triggered, this, [this] { OpenQuantityDialog(); });
  ui::ConnectGuarded(action("N2"), &QAction::triggered, this, [this] { OpenDiscountDialog(false); });
  ui::ConnectGuarded(action("N3"), &QAction::triggered, this, [this] { DeleteSelectedLine(); });
  ui::ConnectGuarded(action("F21"), &QAction::triggered, this, [this] { BirthdayReminderKey(); });
  ui::ConnectGuarded(action("F31"), &QAction::triggered, this, [this] { GoodsQueryKey(); });
  ui::ConnectGuarded(action("F41"), &QAction::triggered, this,
                     [this] { DayStatistics(kViewPasswordMenuCaption); });
  ui::ConnectGuarded(queryBtn, &QToolButton::clicked, this, [this] { GoodsQueryKey(); });
  ui::ConnectGuarded(tongjiBtn, &QToolButton::clicked, this,
                     [this] { DayStatistics(kViewPasswordKeyCaption); });
  ui::ConnectGuarded(DiscountBtn, &QPushButton::clicked, this, [this] { OpenDiscountDialog(true); });
  ui::ConnectGuarded(printBtn, &QPushButton::clicked, this, [this] { printBtnClick(); });
}

// ---- keys ----

TillKeyState TmainForm::KeyState(const QObject* target) const {
  TillKeyState s;
  s.stage = shell.EntryStage;
  s.lineCount = static_cast<int>(sale_.lines.size());
  s.selected = sale_.selected;
  // Either pick grid counts as PickGrid, so MapTillKey can give keys a different meaning there.
  s.place = target == listGrid || target == memberGrid ? KeyPlace::PickGrid : KeyPlace::Other;
  s.quantityKey = terminal_.shuliangK;
  s.pointsKey = terminal_.jifenK;
  s.discountKey = terminal_.dazheK;
  return s;
}

bool TmainForm::FormKeyDown(QObject* target, QKeyEvent* e) {
  // MapTillKey decides both the action and whether the key is consumed. The swallow answer is
  // returned whether or not an action ran.
  const TillKeyDecision d = MapTillKey(KeyPressOf(*e), KeyState(target));
  if (d.action != TillKeyAction::None) ui::Guarded([&] { RunKeyAction(d.action); });
  return d.swallow;
}

bool TmainForm::ControlKeyPress(QObject* target, QKeyEvent* e) {
  // Enter handling per widget; returning true stops the key from going further.
  if (target == barcodeinputEdit) {
    if (IsEnter(e)) {
      ui::Guarded([this] { barcodeinputEditKeyPress(); });
      return true;
    }
    // A code never starts with a blank.
    return e->key() == Qt::Key_Space && barcodeinputEdit->text().isEmpty();
  }
  if (target == salesEdit && IsEnter(e)) {
    ui::Guarded([this] { salesEditKeyPress(); });
    return true;
  }
  if (target == listGrid && IsEnter(e)) {
    ui::Guarded([this] { listGridChoose(); });
    return true;
  }
  // Enter on the sale list only moves on to the cash box.
  if (target == ListView && IsEnter(e)) {
    receivemoneyEdit->setFocus();
    return true;
  }
  return false;
}

void TmainForm::RunKeyAction(TillKeyAction a) {
  const int n = static_cast<int>(sale_.lines.size());
  switch (a) {
    case TillKeyAction::None:
      break;
    case TillKeyAction::LockScreen:
      LockScreen();
      break;
    case TillKeyAction::SelectPrevious:
      // With no selection, Previous goes to the last line and Next to the first. With 3 lines:
      // selected -1 gives 2 or 0; selected 0 with Previous gives -1, and selected 2 with Next
      // gives 3, both ignored by SelectLine, so there is no wrap.
      SelectLine(sale_.selected < 0 ? n - 1 : sale_.selected - 1);
      break;
    case TillKeyAction::SelectNext:
      SelectLine(sale_.selected < 0 ? 0 : sale_.selected + 1);
      break;
    case TillKeyAction::QuantityDialog:
      OpenQuantityDialog();
      break;
    case TillKeyAction::FocusCash:
      receivemoneyEdit->setFocus();
      break;
    case TillKeyAction::CardDialog:
      CardDialogKey();
      break;
    case TillKeyAction::WholeOrderDiscount:
      OpenDiscountDialog(true);
      break;
    case TillKeyAction::LineDiscount:
      OpenDiscountDialog(false);
      break;
    case TillKeyAction::Help:
      HelpBtnClick();
      break;
    case TillKeyAction::BirthdayReminder:
      BirthdayReminderKey();
      break;
    case TillKeyAction::GoodsQuery:
      GoodsQueryKey();
      break;
    case TillKeyAction::DayStatistics:
      DayStatistics(kViewPasswordKeyCaption);
      break;
    case TillKeyAction::SalesDialog:
      OpenSalesDialog();
      break;
    case TillKeyAction::HeldOrders:
      HeldOrdersKey();
      break;
    case TillKeyAction::HoldOrder:
      // Holding happens only after a yes to the question.
      if (ui::AskYesNoWithCaption(QStringLiteral("是否进行挂单操作？"), ui::kInfoCaption)) HoldOrder();
      break;
    case TillKeyAction::OpenDrawer:
      OpenCashDrawer();
      break;
    case TillKeyAction::Settle:
      printBtnClick();
      break;
    case TillKeyAction::DeleteLine:
      DeleteSelectedLine();
      break;
    case TillKeyAction::FocusCard:
      cardNoEdit->setFocus();
      break;
  }
}

void TmainForm::focusChanged(QWidget* old, QWidget* now) {
  // Only moves inside the window count: a message box or a dialog over the
  // till does not leave the box it came from.
  if (!now || now->window() != this) return;
  // Leaving the code box with lines on the sale moves entry to stage 2; leaving the pick grid
  // hides it and empties its rows.
  if (old == barcodeinputEdit && now != barcodeinputEdit && !sale_.lines.empty()) shell.EntryStage = 2;
  if (old == listGrid && now != listGrid && listGrid->isVisible()) HidePickGrid();
}

// ---- the code box ----

void TmainForm::barcodeinputEditKeyPress() {
  const QString code = barcodeinputEdit->text().trimmed();
  // Enter on an empty box does nothing on an empty sale. Otherwise it moves to stage 2 and goes to
  // the salesperson box, or to the cash box when only hotkeys are used or that box is disabled.
  if (code.isEmpty()) {
    if (sale_.lines.empty()) return;
    shell.EntryStage = 2;
    if (!terminal_.onlyhotkey && salesEdit->isEnabled()) {
      salesEdit->setFocus();
    } else {
      receivemoneyEdit->setFocus();
    }
    return;
  }
  // A code starts stage 1 again. The stale change is cleared and the typed payments are copied in
  // before the engine recomputes.
  shell.EntryStage = 1;
  changeMoneyEdit->clear();
  syncPayBoxes();
  const ScanOutcome out = engine_->Scan(sale_, code.toStdString(), Now());
  switch (out.code.kind) {
    // Nothing to do: the box is just cleared, with no message.
    case CodeResult::Kind::Nothing:
      barcodeinputEdit->clear();
      return;
    case CodeResult::Kind::NotFound:
      ShowInfoBox(Q(out.code.message));
      barcodeinputEdit->clear();
      return;
    case CodeResult::Kind::Pick:
      // The code stays in the box until a row is chosen.
      showPickGrid(out.code.rows);
      return;
    case CodeResult::Kind::Add:
      finishAdd(out);
      return;
  }
}

void TmainForm::AddGoods(const GoodsRow& goods) {
  syncPayBoxes();
  // Used for a row chosen in the pick grid; it ends the same way as a scanned code.
  finishAdd(engine_->AddGoods(sale_, goods, Now()));
}

void TmainForm::finishAdd(const ScanOutcome& out) {
  // The stock notice is shown before any price is asked for.
  showStockNotice(out.notice);
  // When the engine needs a price, the first row of the outcome is added again with the typed
  // entry. A cancelled dialog clears the box without redrawing the sale.
  if (out.needsPrice) {
    const std::optional<PriceEntry> entry = opts_.priceDialog(this);
    if (!entry) {
      barcodeinputEdit->clear();
      return;
    }
    syncPayBoxes();
    const ScanOutcome priced = engine_->AddGoods(sale_, out.code.rows.front(), Now(), entry);
    ShowSale(priced.quantityText);
    return;
  }
  ShowSale(out.quantityText);
}

void TmainForm::showStockNotice(const StockNotice& notice) {
  // Status text and warning are independent, so both may show for one add.
  if (!notice.status.empty()) status1->setText(Q(notice.status));
  if (!notice.warning.empty()) ShowInfoBox(Q(notice.warning));
}

std::optional<PriceEntry> TmainForm::askPrice() {
  // Made on first use and reused; as a child of the window, Qt deletes it with the window.
  if (!priceForm_) priceForm_ = new TinputPriceForm(this);
  return priceForm_->ask();
}

void TmainForm::syncPayBoxes() {
  // The boxes' raw text is copied as typed; the engine does any parsing.
  sale_.pay.cash = receivemoneyEdit->text().toStdString();
  sale_.pay.other = yinlianEdit->text().toStdString();
  sale_.pay.stored = kafuEdit->text().toStdString();
}

void TmainForm::ShowSale(const std::string& quantityText) {
  // The flag makes listSelectionChanged ignore the selection signals that refilling the list
  // sends, so sale_.selected survives a redraw.
  showingSale_ = true;
  ShowSaleLines(ListView, sale_);
  showingSale_ = false;

  const QString sign = dm_.state().CurrencySymbol;
  // Column captions depend on whether this is a member sale.
  const PriceCaptions captions = PriceCaptionsFor(sale_.ismember, sign);
  ListView->horizontalHeaderItem(kColPrice)->setText(captions.price);
  ListView->horizontalHeaderItem(kColPrice2)->setText(captions.price2);
  ListView->horizontalHeaderItem(kColSubtotal)->setText(captions.amount);

  const SaleTotals& t = sale_.totals;
  goodscountLbl->setText(Q(quantityText));
  totalMoneyEdit->setText(Q(t.unitTotal.text2()));
  totalMoneyLbl->setText(QStringLiteral("共:") + sign + Q(t.listTotal.text2()));
  Label14->clear();
  realmoneyEdit->setText(Q(t.due.text2()));
  // No cash typed yet: no change to show.
  if (t.change) {
    changeMoneyEdit->setText(Q(t.change->text2()));
  } else {
    changeMoneyEdit->clear();
  }
  // The bank-card box is enabled or disabled by the engine's totals; the settle button is enabled
  // only when the sale has lines.
  yinlianEdit->setEnabled(t.bankCardBoxEnabled);
  printBtn->setEnabled(!sale_.lines.empty());
  // Every redraw ends with the code box empty and focused, ready for the next scan.
  barcodeinputEdit->clear();
  barcodeinputEdit->setFocus();
}

// ---- the pick grid ----

void TmainForm::showPickGrid(std::vector<GoodsRow> rows) {
  // The first row is selected so that Enter alone picks it.
  pickModel_->setRows(std::move(rows), dm_.state().CurrencySymbol);
  FitGoodsPickGrid(listGrid);
  listGrid->show();
  listGrid->raise();
  listGrid->setFocus();
  listGrid->selectRow(0);
}

void TmainForm::HidePickGrid() {
  listGrid->hide();
  // Emptying the model drops the rows, so pointers from rowAt are no longer valid.
  pickModel_->setRows({}, dm_.state().CurrencySymbol);
}

void TmainForm::listGridChoose() {
  // rowAt gives null for an invalid current row, for example -1, and then nothing happens.
  const GoodsRow* chosen = pickModel_->rowAt(listGrid->currentIndex().row());
  if (!chosen) return;
  // The id is copied before HidePickGrid, which empties the rows that chosen points into.
  const int64_t id = chosen->goods_id;
  HidePickGrid();
  // Read again: the row may have changed (or been hidden) since the search.
  const std::optional<GoodsRow> goods = engine_->data().GoodsById(id, false);
  if (!goods) {
    barcodeinputEdit->clear();
    barcodeinputEdit->setFocus();
    return;
  }
  AddGoods(*goods);
}

// ---- the sale list ----

void TmainForm::listSelectionChanged() {
  if (showingSale_) return;
  const QModelIndexList rows = ListView->selectionModel()->selectedRows();
  // The first selected row becomes the sale's selection; no selection gives -1.
  sale_.selected = rows.isEmpty() ? -1 : rows.front().row();
}

void TmainForm::SelectLine(int index) {
  // Out-of-range indexes are ignored. The flag keeps listSelectionChanged from running again while
  // the list moves.
  if (index < 0 || index >= static_cast<int>(sale_.lines.size())) return;
  sale_.selected = index;
  showingSale_ = true;
  ListView->selectRow(index);
  ListView->scrollToItem(ListView->item(index, kColBarcode));
  showingSale_ = false;
}

void TmainForm::DeleteSelectedLine() {
  // Needs a valid selection; Delete returns the quantity text for the redraw.
  if (sale_.selected < 0 || sale_.selected >= static_cast<int>(sale_.lines.size())) return;
  syncPayBoxes();
  ShowSale(engine_->Delete(sale_, sale_.selected, Now()));
}

void TmainForm::OpenQuantityDialog() {
  const int index = sale_.selected;
  if (index < 0 || index >= static_cast<int>(sale_.lines.size())) return;
  const std::optional<QuantityCheck> answer =
      opts_.quantityDialog(this, QuantityInputFor(sale_.lines[index]));
  // A cancelled dialog clears the code box and leaves the sale as it was.
  if (!answer) {
    barcodeinputEdit->clear();
    return;
  }
  syncPayBoxes();
  ShowSale(engine_->ChangeQuantity(sale_, index, *answer, Now()));
}

void TmainForm::OpenDiscountDialog(bool wholeOrder) {
  const int index = sale_.selected;
  // A whole-order discount needs no selection, but a line discount needs a valid one.
  if (!wholeOrder && (index < 0 || index >= static_cast<int>(sale_.lines.size()))) return;
  const DiscountOpen open = wholeOrder ? OpenWholeOrderDiscount(sale_, settings_.sale)
                                       : OpenLineDiscount(sale_, index, settings_.sale);
  // The Open* call decides whether a discount is allowed. A refusal with an empty message is
  // silent.
  if (!open.ok) {
    if (!open.message.empty()) ShowInfoBox(Q(open.message));
    barcodeinputEdit->clear();
    return;
  }
  const std::optional<PayCheck> answer = opts_.discountDialog(this, open);
  // The code box is cleared whatever the dialog answers.
  barcodeinputEdit->clear();
  if (!answer || !answer->ok) return;
  syncPayBoxes();
  if (wholeOrder) {
    engine_->ApplyWholeOrderDiscount(sale_, *answer, Now());
    // The whole-order call returns nothing, so the quantity text comes from the totals. The cash
    // box gets focus only while it is empty, because ShowSale has just focused the code box.
    ShowSale(sale_.totals.quantityText);
    if (receivemoneyEdit->text().isEmpty()) receivemoneyEdit->setFocus();
  } else {
    ShowSale(engine_->ApplyLineDiscount(sale_, index, *answer, Now()));
  }
}

// ---- the salesperson ----

void TmainForm::setSalesPerson(const std::optional<SalesPerson>& p) {
  if (p) {
    shell.sales_id = static_cast<int>(p->sales_id);
    shell.sales_name = Q(p->sales_name);
    status3->setText(QStringLiteral("销售:") + shell.sales_name);
    salesLbl->setText(shell.sales_name);
  } else {
    // An id of -1 and an empty name stand for no salesperson.
    shell.sales_id = -1;
    shell.sales_name.clear();
    status3->setText(QStringLiteral("销售:"));
    salesLbl->setText(QStringLiteral("N/A"));
  }
}

void TmainForm::salesEditKeyPress() {
  const QString text = salesEdit->text().trimmed();
  // An empty salesperson box moves straight on to the cash box. An unknown number clears any
  // salesperson already set.
  if (text.isEmpty()) {
    receivemoneyEdit->setFocus();
    return;
  }
  const std::optional<SalesPerson> p = FindSalesPerson(dm_.conn(), text.toStdString());
  if (!p) {
    ShowInfoBox(Q(kNoSuchSalesPerson));
    if (salesEdit->isEnabled()) {
      salesEdit->clear();
      salesEdit->setFocus();
    }
    setSalesPerson(std::nullopt);
    return;
  }
  setSalesPerson(p);
  receivemoneyEdit->setFocus();
}

void TmainForm::OpenSalesDialog() {
  const std::optional<SalesPerson> p = opts_.salesDialog(this, dm_.conn());
  // A cancelled dialog clears both the salesperson and the box.
  setSalesPerson(p);
  salesEdit->setText(p ? Q(p->sales_No) : QString());
  receivemoneyEdit->setFocus();
}

// ---- the view password ----

bool TmainForm::ViewPasswordPassed(const QString& caption) {
  // With the password turned off, no prompt is shown. A cancelled prompt fails silently; only a
  // wrong password shows a message.
  if (!settings_.needpsw) return true;
  const std::optional<QString> typed = ui::InputText(caption, kViewPasswordPrompt, QString(), true);
  if (!typed) return false;
  bool legacy = false;
  // CheckPassword sets legacy when the stored value is in the old form.
  if (!CheckPassword(typed->toStdString(), settings_.viewpsw, &legacy)) {
    ShowInfoBox(QStringLiteral("密码错误！"));
    return false;
  }
  if (legacy) {
    // The old scrambled form becomes a hash, unless the back office has
    // changed the password since the till read it.
    try {
      const std::string hash = HashPassword(typed->toStdString());
      dm_.conn().exec("UPDATE setting SET viewpsw=? WHERE viewpsw=?", hash, settings_.viewpsw);
      settings_.viewpsw = hash;
    } catch (const std::exception&) {
      // The password was right; the rewrite waits for the next time.
    }
  }
  return true;
}

void TmainForm::DayStatistics(const QString& passwordCaption) {
  // The key and the menu both arrive here, each with its own caption.
  if (ViewPasswordPassed(passwordCaption)) OpenDayStatistics();
}

// ---- windows of later parts of the till ----

void TmainForm::CardDialogKey() {}
void TmainForm::BirthdayReminderKey() {}
void TmainForm::GoodsQueryKey() {}
void TmainForm::OpenDayStatistics() {}
void TmainForm::HeldOrdersKey() {}
void TmainForm::HoldOrder() {}
void TmainForm::OpenCashDrawer() {}
void TmainForm::printBtnClick() {}

}  // namespace shop::till
