#include "cashier/till/till_keys.h"

#include <QApplication>
#include <QKeyEvent>

#include "cashier/till/main_form.h"
#include "cashier/till/member_panel.h"
#include "cashier/till/payment_panel.h"
#include "cashier/till/sale_panel.h"
#include "cashier/till/till_input.h"
#include "cashier/till/till_parts.h"
#include "common/ui/dialog_keys.h"
#include "common/ui/guard.h"
#include "common/ui/prompter.h"

namespace shop::till {

TillKeys::TillKeys(TillParts& parts) : parts_(parts), dialogEnter_(new ui::EnterPressesButton(this)) {
  qApp->installEventFilter(dialogEnter_);
  qApp->installEventFilter(this);
}

TillKeys::~TillKeys() {
  if (qApp) {
    qApp->removeEventFilter(this);
    qApp->removeEventFilter(dialogEnter_);
  }
}

bool TillKeys::eventFilter(QObject* watched, QEvent* e) {
  // The window sees every key before its controls.
  if (e->type() == QEvent::KeyPress && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == &parts_.window) {
    auto* key = static_cast<QKeyEvent*>(e);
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
  s.place = parts_.salePanel->isPickGrid(target) || parts_.memberPanel->isPickGrid(target)
                ? KeyPlace::PickGrid
                : KeyPlace::Other;
  s.quantityKey = parts_.terminal.shuliangK;
  s.pointsKey = parts_.terminal.jifenK;
  s.discountKey = parts_.terminal.dazheK;
  return s;
}

bool TillKeys::FormKeyDown(QObject* target, QKeyEvent* e) {
  const TillKeyDecision d = MapTillKey(KeyPressOf(*e), KeyState(target));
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
