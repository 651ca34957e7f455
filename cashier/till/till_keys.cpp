/*
 * Three filters are installed on the application, and Qt runs the one installed last first. The
 * scanner-run guard sees each key first, then this object, then the Enter-presses-button filter.
 * This object turns the closing of a modal window over the till into a request to reactivate the
 * till. It passes each key pressed inside the till window through a chain: the key map, the input
 * rule, then each panel's ControlKeyPress. RunKeyAction turns the key map's decision into a call
 * on the window or a panel.
 */
#include "cashier/till/till_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

#include "cashier/till/main_form.h"
#include "cashier/till/member_panel.h"
#include "cashier/till/payment_panel.h"
#include "cashier/till/sale_panel.h"
#include "cashier/till/till_input.h"
#include "cashier/till/till_parts.h"
#include "common/ui/dialog_keys.h"
#include "common/ui/guard.h"
#include "common/ui/prompter.h"
#include "common/ui/scanner_run.h"

namespace shop::till {

namespace {

// A window of the till: a dialog over it, or over another of its dialogs.
bool OverTill(const QWidget* window, const QWidget* till) {
  // Steps from each window to the window of its parent widget, so a dialog opened over another
  // dialog of the till still counts; the walk ends at a top-level widget with no parent.
  for (const QWidget* w = window; w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr) {
    if (w == till) return true;
  }
  return false;
}

}  // namespace

// Both filters are children of this object and are deleted with it; the destructor removes all
// three filters from the application first.
TillKeys::TillKeys(TillParts& parts) : parts_(parts), dialogEnter_(new ui::EnterPressesButton(this)) {
  // Called by the guard with each finished scan; the status line is set at once, and the scan
  // itself waits in ScanAfterWindow.
  auto scanned = [this](const ui::ScannerRunGuard::Scan& s) {
    // A box the scan closed keeps its text in the status line, also once
    // the scan is on the sale; a window still up says the scan is not lost.
    if (s.closedBox && !s.boxText.isEmpty()) {
      parts_.window.setStatus1(s.boxText);
    } else if (QApplication::activeModalWidget()) {
      parts_.window.setStatus1(HeldScanText(s.code));
    }
    // The box text goes along only when a box was closed, so takeHeldScan sets it on the status
    // line again once the scan is entered.
    parts_.input->ScanAfterWindow(s.code, s.closedBox ? s.boxText : QString());
  };
  scanRuns_ = new ui::ScannerRunGuard(std::move(scanned), parts_.opts.keyEchoDelay, {}, this);
  qApp->installEventFilter(dialogEnter_);
  qApp->installEventFilter(this);
  // Last, so that it sees a scan's keys before Enter presses a button.
  qApp->installEventFilter(scanRuns_);
}

TillKeys::~TillKeys() {
  // The application may already be destroyed when this object goes, so the filters are removed
  // only while qApp exists.
  if (qApp) {
    qApp->removeEventFilter(scanRuns_);
    qApp->removeEventFilter(this);
    qApp->removeEventFilter(dialogEnter_);
  }
}

QString HeldScanText(const QString& code) { return QStringLiteral("已扫描%1，关闭窗口后录入").arg(code); }

void TillKeys::windowClosed(QWidget* window) {
  TmainForm& till = parts_.window;
  // Ignores the till hiding itself and any modal window whose chain of parents does not reach the
  // till.
  if (window == &till || !OverTill(window, &till)) return;
  // Once whatever closed it has run: the till asks to be the active window
  // again, so the keys come back to it even where the desktop gave the
  // focus to no window (or left it on the one just gone).
  QPointer<TmainForm> self(&till);
  QTimer::singleShot(0, &till, [self] {
    // Does nothing if the till was closed in the meantime, is hidden or minimized, or if another
    // modal or popup window is still up.
    if (!self || !self->isVisible() || self->isMinimized() || QApplication::activeModalWidget() ||
        QApplication::activePopupWidget())
      return;
    if (!self->isActiveWindow()) self->activateWindow();
  });
}

bool TillKeys::eventFilter(QObject* watched, QEvent* e) {
  // A modal top-level window being hidden counts as closed; returning false lets the hide go on.
  if (e->type() == QEvent::Hide && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow() &&
      static_cast<QWidget*>(watched)->isModal()) {
    windowClosed(static_cast<QWidget*>(watched));
    return false;
  }
  // The window sees every key before its controls.
  if (e->type() == QEvent::KeyPress && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == &parts_.window) {
    auto* key = static_cast<QKeyEvent*>(e);
    // The first step that takes the key stops the chain and swallows the event, so a panel never
    // sees a key the key map or the input rule used.
    if (FormKeyDown(watched, key) || parts_.input->TypedKey(watched, key) ||
        parts_.salePanel->ControlKeyPress(watched, key) ||
        parts_.memberPanel->ControlKeyPress(watched, key) ||
        parts_.paymentPanel->ControlKeyPress(watched, key))
      return true;
  }
  return QObject::eventFilter(watched, e);
}

TillKeyState TillKeys::KeyState(const QObject* target) const {
  TillKeyState s;
  s.stage = parts_.shell.EntryStage;
  s.lineCount = static_cast<int>(parts_.sale.lines.size());
  s.selected = parts_.sale.selected;
  // Anywhere other than a pick grid or the card box, place keeps the default of TillKeyState.
  if (parts_.salePanel->isPickGrid(target) || parts_.memberPanel->isPickGrid(target)) {
    s.place = KeyPlace::PickGrid;
  } else if (parts_.memberPanel->placeOf(target) == InputPlace::Card) {
    s.place = KeyPlace::CardBox;
  }
  s.quantityKey = parts_.terminal.shuliangK;
  s.pointsKey = parts_.terminal.jifenK;
  s.discountKey = parts_.terminal.dazheK;
  return s;
}

bool TillKeys::FormKeyDown(QObject* target, QKeyEvent* e) {
  const TillKeyDecision d = MapTillKey(KeyPressOf(*e), KeyState(target));
  // The key is swallowed according to d.swallow, whether or not an action ran.
  if (d.action != TillKeyAction::None) ui::Guarded([&] { RunKeyAction(d.action); });
  return d.swallow;
}

void TillKeys::RunKeyAction(TillKeyAction a) {
  TmainForm& w = parts_.window;
  SalePanel& sale = *parts_.salePanel;
  const int n = static_cast<int>(parts_.sale.lines.size());
  const int selected = parts_.sale.selected;
  switch (a) {
    case TillKeyAction::None:
      break;
    case TillKeyAction::LockScreen:
      w.LockScreen();
      break;
    case TillKeyAction::SelectPrevious:
      sale.SelectLine(selected < 0 ? n - 1 : selected - 1);
      break;
    case TillKeyAction::SelectNext:
      sale.SelectLine(selected < 0 ? 0 : selected + 1);
      break;
    case TillKeyAction::QuantityDialog:
      sale.OpenQuantityDialog();
      break;
    case TillKeyAction::FocusCash:
      parts_.paymentPanel->focusCash();
      break;
    case TillKeyAction::CardDialog:
      parts_.memberPanel->CardDialogKey();
      break;
    case TillKeyAction::WholeOrderDiscount:
      sale.OpenDiscountDialog(true);
      break;
    case TillKeyAction::LineDiscount:
      sale.OpenDiscountDialog(false);
      break;
    case TillKeyAction::Help:
      w.HelpBtnClick();
      break;
    case TillKeyAction::BirthdayReminder:
      w.BirthdayReminderKey();
      break;
    case TillKeyAction::GoodsQuery:
      w.GoodsQueryKey();
      break;
    case TillKeyAction::DayStatistics:
      w.DayStatistics(kViewPasswordKeyCaption);
      break;
    case TillKeyAction::SalesDialog:
      sale.OpenSalesDialog();
      break;
    case TillKeyAction::HeldOrders:
      w.HeldOrdersKey();
      break;
    case TillKeyAction::HoldOrder:
      // HoldOrder runs only when the cashier answers yes.
      if (ui::AskYesNoWithCaption(QStringLiteral("是否进行挂单操作？"), ui::kInfoCaption)) w.HoldOrder();
      break;
    case TillKeyAction::OpenDrawer:
      w.OpenCashDrawer();
      break;
    case TillKeyAction::Settle:
      w.printBtnClick();
      break;
    case TillKeyAction::DeleteLine:
      sale.DeleteSelectedLine();
      break;
    case TillKeyAction::FocusCard:
      parts_.memberPanel->focusCard();
      break;
  }
}

}  // namespace shop::till
