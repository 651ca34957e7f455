#include "cashier/till/till_parts.h"

#include <QApplication>

#include "cashier/shared/tdm.h"
#include "cashier/till/main_form.h"
#include "cashier/till/member_panel.h"
#include "cashier/till/payment_panel.h"
#include "cashier/till/sale_panel.h"
#include "cashier/till/till_input.h"
#include "cashier/till/till_keys.h"
#include "common/core/clock.h"
#include "common/ui/guard.h"

namespace shop::till {

TillParts::TillParts(TmainForm& window, TDM& dm, TillWindowOptions& opts, const ShopSettings& settings,
                     const TerminalSettings& terminal, TillShellState& shell, Sale& sale, SaleEngine& engine,
                     platform::CustomerDisplay& display)
    : window(window),
      dm(dm),
      opts(opts),
      settings(settings),
      terminal(terminal),
      shell(shell),
      sale(sale),
      engine(engine),
      display(display),
      salePanel(std::make_unique<SalePanel>(*this)),
      memberPanel(std::make_unique<MemberPanel>(*this)),
      paymentPanel(std::make_unique<PaymentPanel>(*this)),
      input(std::make_unique<TillInput>(*this)),
      keys(std::make_unique<TillKeys>(*this)) {}

TillParts::~TillParts() {
  // The keys first: no key may reach a panel that is gone.
  keys.reset();
  input.reset();
  memberPanel.reset();
  paymentPanel.reset();
  salePanel.reset();
}

void TillParts::connectParts() {
  salePanel->connectParts();
  memberPanel->connectParts();
  paymentPanel->connectParts();
  input->connectParts();
  // Only moves inside the window count: a message box or a dialog over the
  // till does not leave the box it came from.
  ui::ConnectGuarded(qApp, &QApplication::focusChanged, salePanel.get(), [this](QWidget* old, QWidget* now) {
    if (now && now->window() == &window) salePanel->focusMoved(old, now);
  });
}

QString TillParts::currencySymbol() const { return dm.state().CurrencySymbol; }

QDateTime TillParts::now() { return CurrentClock().nowLocal(); }

}  // namespace shop::till
