// The till's side of the push actions: the card box and the sale as a
// pushed message may change them.
#include <QLineEdit>

#include "cashier/till/main_form.h"
#include "cashier/till/member_panel.h"
#include "cashier/till/payment_panel.h"
#include "cashier/till/sale_panel.h"
#include "cashier/till/till_input.h"
#include "cashier/till/till_parts.h"

namespace shop::till {

// The checks run from most to least blocking: a missing card box, or a hidden or disabled form or
// box, gives Closed before the text is read. Any text in the box then gives InUse, even on a sale
// that already has a member.
TillPushTarget::CardBox TmainForm::pushedCardBox() const {
  const auto* box = findChild<QLineEdit*>(QStringLiteral("cardNoEdit"));
  if (!box || !isVisible() || !isEnabled() || !box->isEnabled()) return CardBox::Closed;
  if (!box->text().isEmpty()) return CardBox::InUse;
  if (sale_.ismember) return CardBox::MemberOnSale;
  return CardBox::Free;
}

void TmainForm::showPushedCard(const QString& cardId) { parts_->memberPanel->showPushedCard(cardId); }

void TmainForm::startPushedGoods() {
  // This is the same preparation the code box makes before a scan: entry stage 1, no change shown,
  // and the pay boxes synced into the sale.
  shell_.EntryStage = 1;
  parts_->paymentPanel->clearChange();
  parts_->paymentPanel->syncPayBoxes(sale_);
}

std::optional<ScanOutcome> TmainForm::addPushedGoods(int64_t goodsId, int64_t quantity) {
  return engine_->AddAppGoods(sale_, goodsId, quantity, TillParts::now());
}

void TmainForm::showPushedGoods(const std::string& quantityText) {
  // Passing false keeps the current focus instead of clearing and focusing the code box.
  parts_->salePanel->ShowSale(quantityText, false);
  parts_->input->After(TillEvent::GoodsPushed);
}

}  // namespace shop::till
