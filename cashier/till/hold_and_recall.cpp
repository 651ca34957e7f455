// Holding the sale on the till (F11) and taking a held one back (F12).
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

void TmainForm::HoldOrder() {
  if (sale_.lines.empty()) return;
  HeldHeader h;
  // The sale at the unit prices in force, as the hidden total box holds it.
  h.sum = parts_->paymentPanel->totalText();
  h.by = dm_.state().CurrentUser;
  h.ismember = sale_.ismember;
  h.card_id = sale_.ismember ? ToQString(sale_.card_id) : QString();
  // The points box as the cashier sees it, fraction and all.
  h.jifen = sale_.ismember ? parts_->memberPanel->pointsText() : QString();
  h.zhekou = ToQString(sale_.zhekou);
  h.sales_id = shell_.sales_id;
  h.sales_no = SalesCodeOf(dm_.conn(), shell_.sales_id);
  // A count card's uses come back as uses, not as a free line.
  if (sale_.ismember && sale_.cika && sale_.countUse) h.cika = sale_.countUse->uses;
  const HoldResult r = HoldSale(dm_.state().AppPath, h, sale_.lines, ListColumns(parts_->salePanel->list()),
                                CurrentClock().nowLocal());
  if (!r.ok) {
    // The sale stays on the till as it was.
    ui::ShowErrorBox(r.message);
    return;
  }
  ClearSale();
  parts_->paymentPanel->clearChange();
  parts_->salePanel->showOrderNo(r.no);
  status1->clear();
  parts_->salePanel->focusCode();
}

bool TmainForm::qudan(const QString& no) {
  const QString folder = dm_.state().AppPath;
  const QDateTime now = CurrentClock().nowLocal();
  // The held lines must make a sale (read, within the bounds, recounted on a
  // scratch sale) before anything changes: the index entry, or the sale on
  // the till, which would otherwise be held first for nothing.
  const HeldLinesCheck recounts = RecountOnScratchSale(*engine_, now);
  if (!sale_.lines.empty()) {
    if (const QString refused = CheckHeldSale(folder, no, recounts); !refused.isEmpty()) {
      ui::ShowErrorBox(refused);
      return false;
    }
    // The sale on the till would be lost: hold it first, or keep it.
    if (!ui::AskYesNoWithCaption(QStringLiteral("是否进行挂单操作？"), ui::kInfoCaption)) return false;
    HoldOrder();
    if (!sale_.lines.empty()) return false;
  }
  TakeResult taken = TakeHeldSale(folder, no, {}, recounts);
  if (!taken.ok) {
    ui::ShowErrorBox(taken.message);
    return false;
  }
  ClearSale();
  parts_->paymentPanel->clearChange();
  sale_.lines = std::move(taken.lines);
  const HeldHeader& h = taken.header;
  // The salesperson by code, as if it were typed again; one since removed leaves none.
  std::optional<SalesPerson> sp;
  if (!h.sales_no.trimmed().isEmpty()) sp = FindSalesPerson(dm_.conn(), h.sales_no.trimmed().toStdString());
  parts_->salePanel->applySalesPerson(sp);
  parts_->salePanel->ShowSale(engine_->Recount(sale_, now));
  const bool countUse = h.cika > 0 && std::any_of(sale_.lines.begin(), sale_.lines.end(),
                                                  [](const SaleLine& l) { return IsCountCardLine(l); });
  if (h.ismember && !h.card_id.isEmpty()) {
    if (countUse) {
      ApplyCountCardAgain(h.card_id, h.cika);
    } else {
      ApplyCardAgain(h.card_id);
    }
  }
  RemoveHeldLines(folder, no);
  parts_->paymentPanel->setSettleEnabled(true);
  parts_->input->After(TillEvent::Recalled);
  return true;
}

void TmainForm::ApplyCardAgain(const QString& cardId) {
  // The card as it is now: class, rates, special prices and balance may
  // have changed since the sale was held or the receipt was made.
  DbMemberData members(dm_.conn());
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
  (void)parts_->memberPanel->ApplyMemberCard(cardId.toStdString());
}

void TmainForm::ApplyCountCardAgain(const QString& cardId, int64_t uses) {
  const std::optional<QString> refusal = parts_->memberPanel->ApplyCountCardAgain(cardId.toStdString(), uses);
  if (!refusal) return;
  // Without its card the use would settle as a free line: it goes.
  parts_->salePanel->ShowSale(TakeCountCardUseOff(*engine_, sale_, CurrentClock().nowLocal()));
  ui::ShowWarningBox(*refusal + QStringLiteral("，次卡消费已取消"));
}

void TmainForm::refundBtnClick() {
  std::optional<RefundResult> r;
  {
    TillBusy::Scope scope(*busy_);
    r = opts_.refundDialog ? opts_.refundDialog(this, dm_.conn(), sale_)
                           : RunRefundDialog(this, dm_.conn(), sale_);
  }
  if (!r || r->lines.empty()) return;
  const QDateTime now = CurrentClock().nowLocal();
  // The return lines join a copy of the sale: refused by a bound, the sale
  // stays as it was.
  Sale withReturns = sale_;
  for (SaleLine& l : r->lines) withReturns.lines.push_back(std::move(l));
  const std::string quantityText = engine_->Recount(withReturns, now);
  sale_ = std::move(withReturns);
  if (r->sales_id > 0 || !r->sales_no.isEmpty()) {
    SalesPerson p;
    p.sales_id = r->sales_id;
    p.sales_No = r->sales_no.toStdString();
    if (const std::optional<SalesPerson> found = SalesPersonById(dm_.conn(), r->sales_id))
      p.sales_name = found->sales_name;
    parts_->salePanel->applySalesPerson(p);
  }
  parts_->salePanel->ShowSale(quantityText);
  const bool sameCard = sale_.ismember && QString::fromStdString(sale_.card_id) == r->card_id;
  if (!r->card_id.isEmpty() && !sameCard) ApplyCardAgain(r->card_id);
  if (r->kafu > Money() && sale_.ismember)
    parts_->paymentPanel->setStoredValue(QString::fromStdString(sale_.pay.stored), true);
  parts_->paymentPanel->setSettleEnabled(true);
  parts_->input->After(TillEvent::ReturnAdded);
}

void TmainForm::HeldOrdersKey() {
  TillBusy::Scope scope(*busy_);
  TguadanForm form(
      dm_.state().AppPath, [this](const QString& no) { return qudan(no); }, this);
  RunTillDialog(opts_, form);
}

}  // namespace shop::till
