#include "cashier/till/hold_and_recall.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <algorithm>

#include "cashier/held/held_orders.h"
#include "cashier/held/held_orders_dialog.h"
#include "cashier/member_card/db_member_data.h"
#include "cashier/member_card/member_card.h"
#include "cashier/sale/sales_person.h"
#include "cashier/settle/order_save.h"
#include "cashier/shared/tdm.h"
#include "cashier/till/main_form.h"
#include "cashier/till/member_panel.h"
#include "cashier/till/modal_windows.h"
#include "cashier/till/payment_panel.h"
#include "cashier/till/sale_panel.h"
#include "cashier/till/till_busy.h"
#include "cashier/till/till_input.h"
#include "cashier/till/till_parts.h"
#include "common/core/clock.h"
#include "common/core/db/connection.h"
#include "common/core/text/qt_text.h"
#include "common/ui/prompter.h"

namespace shop::till {
namespace {

std::vector<QString> ListColumns(const QTableWidget* list) {
  std::vector<QString> columns;
  for (int i = 0; i < list->columnCount(); ++i) {
    const QTableWidgetItem* h = list->horizontalHeaderItem(i);
    columns.push_back(h ? h->text() : QString());
  }
  return columns;
}

QString SalesCodeOf(db::Connection& conn, int64_t salesId) {
  if (salesId <= 0) return {};
  const std::optional<SalesPerson> p = SalesPersonById(conn, salesId);
  return p ? ToQString(p->sales_No) : QString();
}

}  // namespace

void SalePanel::applySalesPerson(const std::optional<SalesPerson>& p) {
  setSalesPerson(p);
  salesEdit->setText(p ? ToQString(p->sales_No) : QString());
}

void TillRecall::HoldOrder() {
  if (parts_.sale.lines.empty()) return;
  HeldHeader h;
  // The sale at the unit prices in force, as the hidden total box holds it.
  h.sum = parts_.paymentPanel->totalText();
  h.by = parts_.dm.state().CurrentUser;
  h.ismember = parts_.sale.ismember;
  h.card_id = parts_.sale.ismember ? ToQString(parts_.sale.card_id) : QString();
  // The points box as the cashier sees it, fraction and all.
  h.jifen = parts_.sale.ismember ? parts_.memberPanel->pointsText() : QString();
  h.zhekou = ToQString(parts_.sale.zhekou);
  h.sales_id = parts_.shell.sales_id;
  h.sales_no = SalesCodeOf(parts_.dm.conn(), parts_.shell.sales_id);
  // A count card's uses come back as uses, not as a free line.
  if (parts_.sale.ismember && parts_.sale.cika && parts_.sale.countUse) h.cika = parts_.sale.countUse->uses;
  const HoldResult r = HoldSale(parts_.dm.state().AppPath, h, parts_.sale.lines,
                                ListColumns(parts_.salePanel->list()), CurrentClock().nowLocal());
  if (!r.ok) {
    // The sale stays on the till as it was.
    ui::ShowErrorBox(r.message);
    return;
  }
  parts_.window.ClearSale();
  parts_.paymentPanel->clearChange();
  parts_.salePanel->showOrderNo(r.no);
  parts_.window.setStatus1(QString());
  parts_.salePanel->focusCode();
}

bool TillRecall::qudan(const QString& no) {
  const QString folder = parts_.dm.state().AppPath;
  const QDateTime now = CurrentClock().nowLocal();
  // The held lines must make a sale (read, within the bounds, recounted on a
  // scratch sale) before anything changes: the index entry, or the sale on
  // the till, which would otherwise be held first for nothing.
  const HeldLinesCheck recounts = RecountOnScratchSale(parts_.engine, now);
  if (!parts_.sale.lines.empty()) {
    if (const QString refused = CheckHeldSale(folder, no, recounts); !refused.isEmpty()) {
      ui::ShowErrorBox(refused);
      return false;
    }
    // The sale on the till would be lost: hold it first, or keep it.
    if (!ui::AskYesNoWithCaption(QStringLiteral("是否进行挂单操作？"), ui::kInfoCaption)) return false;
    HoldOrder();
    if (!parts_.sale.lines.empty()) return false;
  }
  TakeResult taken = TakeHeldSale(folder, no, {}, recounts);
  if (!taken.ok) {
    ui::ShowErrorBox(taken.message);
    return false;
  }
  parts_.window.ClearSale();
  parts_.paymentPanel->clearChange();
  parts_.sale.lines = std::move(taken.lines);
  const HeldHeader& h = taken.header;
  // The salesperson by code, as if it were typed again; one since removed leaves none.
  std::optional<SalesPerson> sp;
  if (!h.sales_no.trimmed().isEmpty())
    sp = FindSalesPerson(parts_.dm.conn(), h.sales_no.trimmed().toStdString());
  parts_.salePanel->applySalesPerson(sp);
  parts_.salePanel->ShowSale(parts_.engine.Recount(parts_.sale, now));
  const bool countUse = h.cika > 0 && std::any_of(parts_.sale.lines.begin(), parts_.sale.lines.end(),
                                                  [](const SaleLine& l) { return IsCountCardLine(l); });
  if (h.ismember && !h.card_id.isEmpty()) {
    if (countUse) {
      ApplyCountCardAgain(h.card_id, h.cika);
    } else {
      ApplyCardAgain(h.card_id);
    }
  }
  RemoveHeldLines(folder, no);
  parts_.paymentPanel->setSettleEnabled(true);
  parts_.input->After(TillEvent::Recalled);
  return true;
}

void TillRecall::ApplyCardAgain(const QString& cardId) {
  // The card as it is now: class, rates, special prices and balance may
  // have changed since the sale was held or the receipt was made.
  DbMemberData members(parts_.dm.conn());
  const std::vector<MemberRow> rows = members.Members(MemberMatch::Card, cardId.toStdString());
  std::optional<QString> refusal;
  if (rows.empty())
    refusal = QString::fromUtf8(kMemberNotFound);
  else
    refusal = CardRefusal(rows.front(), CurrentClock().nowLocal().date());
  if (refusal) {
    ui::ShowWarningBox(*refusal + QStringLiteral("，本单按非会员处理"));
    return;
  }
  // Checked just above; a refusal found only now leaves a non-member sale, as
  // the cleared card box shows.
  (void)parts_.memberPanel->ApplyMemberCard(cardId.toStdString());
}

void TillRecall::ApplyCountCardAgain(const QString& cardId, int64_t uses) {
  const std::optional<QString> refusal = parts_.memberPanel->ApplyCountCardAgain(cardId.toStdString(), uses);
  if (!refusal) return;
  // Without its card the use would settle as a free line: it goes.
  parts_.salePanel->ShowSale(TakeCountCardUseOff(parts_.engine, parts_.sale, CurrentClock().nowLocal()));
  ui::ShowWarningBox(*refusal + QStringLiteral("，次卡消费已取消"));
}

void TillRecall::refundBtnClick() {
  std::optional<RefundResult> r;
  {
    TillBusy::Scope scope(busy_);
    r = parts_.opts.refundDialog ? parts_.opts.refundDialog(&parts_.window, parts_.dm.conn(), parts_.sale)
                                 : RunRefundDialog(&parts_.window, parts_.dm.conn(), parts_.sale);
  }
  if (!r || r->lines.empty()) return;
  const QDateTime now = CurrentClock().nowLocal();
  // The return lines join a copy of the sale: refused by a bound, the sale
  // stays as it was.
  Sale withReturns = parts_.sale;
  for (SaleLine& l : r->lines) withReturns.lines.push_back(std::move(l));
  const std::string quantityText = parts_.engine.Recount(withReturns, now);
  parts_.sale = std::move(withReturns);
  if (r->sales_id > 0 || !r->sales_no.isEmpty()) {
    SalesPerson p;
    p.sales_id = r->sales_id;
    p.sales_No = r->sales_no.toStdString();
    if (const std::optional<SalesPerson> found = SalesPersonById(parts_.dm.conn(), r->sales_id))
      p.sales_name = found->sales_name;
    parts_.salePanel->applySalesPerson(p);
  }
  parts_.salePanel->ShowSale(quantityText);
  const bool sameCard = parts_.sale.ismember && QString::fromStdString(parts_.sale.card_id) == r->card_id;
  if (!r->card_id.isEmpty() && !sameCard) ApplyCardAgain(r->card_id);
  if (r->kafu > Money() && parts_.sale.ismember)
    parts_.paymentPanel->setStoredValue(QString::fromStdString(parts_.sale.pay.stored), true);
  parts_.paymentPanel->setSettleEnabled(true);
  parts_.input->After(TillEvent::ReturnAdded);
}

void TillRecall::HeldOrdersKey() {
  TillBusy::Scope scope(busy_);
  TguadanForm form(
      parts_.dm.state().AppPath, [this](const QString& no) { return qudan(no); }, &parts_.window);
  RunTillDialog(parts_.opts, form);
}

}  // namespace shop::till
