#include "cashier/till/till_input.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "cashier/till/main_form.h"
#include "cashier/till/member_panel.h"
#include "cashier/till/payment_panel.h"
#include "cashier/till/sale_panel.h"
#include "cashier/till/till_parts.h"
#include "common/ui/dialog_keys.h"
#include "common/ui/guard.h"

namespace shop::till {

TillInput::TillInput(TillParts& parts) : parts_(parts) {}
TillInput::~TillInput() = default;

void TillInput::connectParts() {
  // A run of digits belongs to one stay in its box.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (now != runBox_) endRun();
  });
}

InputPlace TillInput::PlaceOf(const QObject* target) const {
  if (!target) return InputPlace::None;
  for (InputPlace p : {parts_.salePanel->placeOf(target), parts_.memberPanel->placeOf(target),
                       parts_.paymentPanel->placeOf(target)}) {
    if (p != InputPlace::None) return p;
  }
  return target == &parts_.window ? InputPlace::None : InputPlace::Elsewhere;
}

TillInputState TillInput::State() const {
  TillInputState s;
  s.lines = static_cast<int>(parts_.sale.lines.size());
  s.member = parts_.sale.ismember;
  QWidget* focus = parts_.window.focusWidget();
  s.focus = focus ? PlaceOf(focus) : InputPlace::None;
  s.codeTyped = !parts_.salePanel->codeText().trimmed().isEmpty();
  s.cardBoxEmpty = parts_.memberPanel->cardBoxEmpty();
  s.cardDialogUp = parts_.shell.CardDialogActive;
  return s;
}

void TillInput::After(TillEvent event, bool storedCoversDue) {
  TillInputState s = State();
  s.storedCoversDue = storedCoversDue;
  focusPlace(FocusAfter(event, s));
}

void TillInput::focusPlace(InputPlace place) {
  switch (place) {
    case InputPlace::Code:
      parts_.salePanel->focusCode();
      return;
    case InputPlace::Card:
      parts_.memberPanel->focusCard();
      return;
    case InputPlace::Cash:
      parts_.paymentPanel->focusCash();
      return;
    case InputPlace::Settle:
      parts_.paymentPanel->focusSettle();
      return;
    default:
      return;
  }
}

bool TillInput::TypedKey(QObject* target, QKeyEvent* e) {
  // Only where the key first lands: one that a control passed on to its
  // parents has been typed (or refused) there already.
  QWidget* focus = QApplication::focusWidget();
  if (focus ? target != focus : target != &parts_.window) return false;
  const InputPlace place = PlaceOf(target);
  if (!ui::TypesText(*e)) {
    endRun();
    return false;
  }
  if (IsMoneyBox(place)) return moneyBoxKey(static_cast<QLineEdit*>(focus), e->text());
  endRun();
  // A box of the window the rule does not know keeps what is typed into it.
  if (place == InputPlace::Elsewhere) {
    const auto* edit = qobject_cast<const QLineEdit*>(target);
    if (edit && !edit->isReadOnly()) return false;
  }
  const TypedKeyState k{place, parts_.memberPanel->cardBoxHoldsCard()};
  if (RouteTypedKey(k) == TypedKeyRoute::Here) return false;
  // A pushed card number waits for its look-up until this scan has ended.
  if (place == InputPlace::Card) parts_.memberPanel->holdLookupForScan();
  parts_.salePanel->takeTypedText(e->text());
  return true;
}

void TillInput::ScanAfterWindow(const QString& code, const QString& status) {
  const QString scan = code.trimmed();
  if (scan.isEmpty()) return;
  QPointer<TillInput> self(this);
  ui::WhenHandlersDone([self, scan, status] {
    if (!self) return;
    self->parts_.window.RunWhenIdle([self, scan, status] {
      if (self) self->takeHeldScan(scan, status);
    });
  });
}

void TillInput::takeHeldScan(const QString& code, const QString& status) {
  QWidget* focus = parts_.window.focusWidget();
  const TypedKeyState k{focus ? PlaceOf(focus) : InputPlace::None, parts_.memberPanel->cardBoxHoldsCard()};
  if (PlaceOfHeldScan(k) == InputPlace::Card) {
    parts_.memberPanel->scanCard(code);
  } else {
    parts_.salePanel->scanCode(code);
  }
  if (!status.isEmpty()) parts_.window.setStatus1(status);
}

bool TillInput::moneyBoxKey(QLineEdit* box, const QString& text) {
  const QChar c = text.at(0);
  if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
    endRun();
    return false;
  }
  if (runBox_ != box) {
    runBox_ = box;
    runHeld_ = box->text();
    run_.clear();
  }
  run_ += c;
  if (!LooksScanned(run_.toStdString())) return false;
  // A scan, not an amount: the box gets back what it held, and the digits so
  // far go to the code box, where the rest of the scan and its Enter follow.
  const QString scanned = run_;
  const QString held = runHeld_;
  endRun();
  box->setText(held);
  parts_.salePanel->takeScanStart(scanned, box, held);
  return true;
}

void TillInput::endRun() {
  runBox_ = nullptr;
  runHeld_.clear();
  run_.clear();
}

}  // namespace shop::till
