#pragma once
// A stand-in for the till window under the settle (SettleHost): the payment
// boxes are values, the status line, every box, question and event is
// recorded, the cashier's answers and the waits are scripted, and the busy
// guard is a depth and a queue. A wait runs its work at once (a web call
// goes to the test's fake API) unless the test gives it up; the reply of a
// wait given up is handed in later with deliverLate().
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cashier/receipt/till_receipts.h"
#include "cashier/sale/sale_line.h"
#include "cashier/settle/settle_flow.h"
#include "cashier/settle/settle_host.h"
#include "cashier/shared/shop_settings_loader.h"
#include "cashier/shared/tdm.h"
#include "cashier/shared/terminal_settings.h"
#include "common/core/text/numbers.h"
#include "tests/support/fake_printer.h"

namespace shop::till::test {

class FakeSettleHost : public SettleHost {
 public:
  FakeSettleHost(TDM& dm, const ShopSettings& settings, const TerminalSettings& terminal, Sale& sale)
      : dm_(dm), settings_(settings), terminal_(terminal), sale_(sale) {}
  virtual ~FakeSettleHost() = default;

  // The flow that clears its charge when the sale is cleared.
  SettleFlow* flow = nullptr;

  // ---- the payment boxes ----
  PayBoxes boxes;
  QString cash;  // the cash box as typed; empty: nothing typed
  // What the payment check answers; unset: passes when the sale has lines
  // and cash, other means and stored value cover the due (an empty cash box
  // counts as 0 once the other boxes cover it, as at the till).
  std::function<PayBoxCheck()> check;
  int checks = 0;
  bool settleEnabled = true;
  int cardBalanceShown = 0;
  std::vector<std::string> focus;        // "cash" each time the cash box took it
  std::vector<ScanCharge> chargesShown;  // each showCharge

  PayBoxes payBoxes() const override { return boxes; }
  PayBoxCheck checkPayment() override {
    ++checks;
    if (check) return check();
    PayBoxCheck c;
    if (cash.isEmpty() && !sale_.lines.empty() && boxes.other + boxes.stored >= boxes.due)
      cash = QStringLiteral("0");
    c.cashEmpty = cash.isEmpty();
    const Money paid = ParseMoneyValue(cash.toStdString()) + boxes.other + boxes.stored;
    c.passed = !sale_.lines.empty() && !c.cashEmpty && paid >= boxes.due;
    return c;
  }
  void setOther(Money amount) override { boxes.other = amount; }
  void setMode(const std::string& mode) override { boxes.mode = mode; }
  void showCharge(const ScanCharge& charge) override {
    chargesShown.push_back(charge);
    if (charge.paid()) {
      boxes.mode = charge.mode;
      boxes.other = charge.amount;
    }
  }
  void showCardBalance() override { ++cardBalanceShown; }
  void focusCash() override { focus.push_back("cash"); }
  void setSettleEnabled(bool enabled) override { settleEnabled = enabled; }

  // ---- the status line ----
  QString status;
  void setStatus1(const QString& text) override { status = text; }
  QString status1Text() const override { return status; }

  // ---- the cashier ----
  PayModeAnswer payMode;  // the mode dialog's answer
  int payModeAsked = 0;
  std::deque<std::optional<QString>> codes;  // each code box's answer; none left: cancelled
  std::vector<QString> codePrompts;
  std::deque<bool> yesNo;  // each question's answer; none left: 否
  std::vector<QString> questions;
  struct ShownBox {
    Box kind;
    QString text;
  };
  std::vector<ShownBox> shown;
  enum class WaitEnd { Answered, GivenUp };
  std::deque<WaitEnd> waits;  // each wait's end; none left: answered
  std::vector<QString> waitTexts;
  std::deque<bool> chargeWaits;  // each wait for a confirmed charge; none left: not paid
  std::vector<PayWaitOptions> chargeWaitsAsked;

  PayModeAnswer askPayMode() override {
    ++payModeAsked;
    return payMode;
  }
  std::optional<QString> askCode(const QString& caption, const QString& prompt) override {
    codePrompts.push_back(caption + QStringLiteral("|") + prompt);
    if (codes.empty()) return std::nullopt;
    auto a = codes.front();
    codes.pop_front();
    return a;
  }
  bool askYesNo(const QString& text) override {
    questions.push_back(text);
    if (yesNo.empty()) return false;
    const bool a = yesNo.front();
    yesNo.pop_front();
    return a;
  }
  void showBox(Box kind, const QString& text) override { shown.push_back({kind, text}); }
  std::optional<PostOutcome> waitForReply(const QString& text, std::function<PostOutcome()> work,
                                          std::function<void(PostOutcome)> late) override {
    waitTexts.push_back(text);
    WaitEnd end = WaitEnd::Answered;
    if (!waits.empty()) {
      end = waits.front();
      waits.pop_front();
    }
    if (end == WaitEnd::Answered) return work();
    heldLate_.push_back({std::move(work), std::move(late)});
    return std::nullopt;
  }
  // The work of the oldest wait given up runs now and its reply goes where
  // a late reply goes. False when none is held.
  bool deliverLate() {
    if (heldLate_.empty()) return false;
    Held h = std::move(heldLate_.front());
    heldLate_.pop_front();
    const PostOutcome out = h.work();
    if (h.late) h.late(out);
    return true;
  }
  bool waitForCharge(const PayWaitOptions& wait) override {
    chargeWaitsAsked.push_back(wait);
    if (chargeWaits.empty()) return false;
    const bool paid = chargeWaits.front();
    chargeWaits.pop_front();
    return paid;
  }

  // ---- the sale ----
  SettleSeller sellerOnSale;
  QString orderNo;
  int cleared = 0;
  std::vector<SettleEvent> events;
  SettleSeller seller() const override { return sellerOnSale; }
  void showOrderNo(const QString& no) override { orderNo = no; }
  void ClearSale() override {
    ++cleared;
    till::ClearSale(sale_);
    if (flow) flow->SaleCleared();
    boxes = PayBoxes{};
    cash.clear();
  }
  void inputAfter(SettleEvent event) override { events.push_back(event); }

  // ---- the busy guard ----
  bool busyOutside = false;  // a modal dialog the settle did not open
  bool busy() const override { return busyOutside || depth_ > 0; }
  void RunWhenIdle(std::function<void()> change) override {
    if (busy()) {
      heldChanges_.push_back(std::move(change));
      return;
    }
    change();
  }
  void whileBusy(const std::function<void()>& settle) override {
    ++depth_;
    settle();
    --depth_;
    while (!busy() && !heldChanges_.empty()) {
      auto c = std::move(heldChanges_.front());
      heldChanges_.pop_front();
      c();
    }
  }
  std::size_t heldChanges() const { return heldChanges_.size(); }
  db::BusyRetry saveRetry() override { return {}; }

  // ---- the window's part after a sale ----
  bool hasPrinter = true;
  std::vector<QString> drawerOpened;  // the order numbers the drawer opened for
  std::vector<bool> settledDraws;     // each saleSettled: whether the backup was refreshed
  SettleContext stepsContext(const Sale& settled, const BuiltOrder& order, const SavedOrder& saved,
                             bool online, bool print, const QDateTime& now) override {
    if (!receipts_)
      receipts_ =
          std::make_unique<TillReceipts>(std::make_shared<shop::test::FakePrinter>(), dm_.state().AppPath,
                                         [this](const QString& line) { status = line; });
    return SettleContext{.dm = dm_,
                         .settings = settings_,
                         .terminal = terminal_,
                         .templateText = templateText_,
                         .extraText = extraText_,
                         .receipts = *receipts_,
                         .smsLine = nullptr,
                         .status = [this](const QString& line) { status = line; },
                         .sale = settled,
                         .order = order,
                         .saved = saved,
                         .salesName = sellerOnSale.name,
                         .changeText = QString(),
                         .online = online,
                         .print = print,
                         .now = now};
  }
  bool openDrawerAfterSale(const QString& no) override {
    if (!hasPrinter) return false;
    drawerOpened.push_back(no);
    return true;
  }
  void saleSettled(bool refreshBackup) override { settledDraws.push_back(refreshBackup); }

 private:
  struct Held {
    std::function<PostOutcome()> work;
    std::function<void(PostOutcome)> late;
  };
  TDM& dm_;
  const ShopSettings& settings_;
  const TerminalSettings& terminal_;
  Sale& sale_;
  QString templateText_;
  QString extraText_;
  std::unique_ptr<TillReceipts> receipts_;
  int depth_ = 0;
  std::deque<std::function<void()>> heldChanges_;
  std::deque<Held> heldLate_;
};

}  // namespace shop::till::test
