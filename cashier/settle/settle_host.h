#pragma once
// What the settle reaches of the till window: the payment boxes and the
// settle keys, the status line, the cashier's answers and the waits, the
// sale's clearing, the input rule and the busy guard, and the window's own
// part after a sale. The till window implements it as it implements
// TillPushTarget; a test hands in a fake (tests/support/till/
// fake_settle_host.h). The settle never sees the window or a widget.
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "cashier/sale/sale_line.h"
#include "cashier/settle/order_save.h"
#include "cashier/settle/pay_answers.h"
#include "cashier/settle/scan_pay.h"
#include "cashier/settle/settle_steps.h"
#include "common/core/db/busy_retry.h"
#include "common/core/net/http.h"
#include "common/core/text/money.h"

namespace shop::till {

// The payment boxes as the settle reads them.
struct PayBoxes {
  Money due;
  Money other;
  Money stored;
  std::string mode;  // Label14: the other means chosen; empty when none
};

// The payment check the settle key runs on the boxes.
struct PayBoxCheck {
  bool passed = false;         // complete, and the till is at stage 3
  bool storedRefused = false;  // the card may not pay its part; the check has said why
  bool cashEmpty = false;      // nothing was typed into the cash box
};

// The salesperson on the sale.
struct SettleSeller {
  int id = -1;  // -1: none chosen
  QString name;
};

// What the settle tells the input rule.
enum class SettleEvent {
  Refused,  // the settle key found nothing to settle, or not enough paid
  Settled,  // the sale was saved and the till cleared
};

class SettleHost {
 public:
  // ---- the payment boxes and the settle keys ----
  virtual PayBoxes payBoxes() const = 0;
  // The payment check as the settle key runs it: a sale that the other
  // boxes already cover needs no cash typed. Writes the change, sets the
  // stage and moves the focus as the check does.
  virtual PayBoxCheck checkPayment() = 0;
  virtual void setOther(Money amount) = 0;
  virtual void setMode(const std::string& mode) = 0;
  // A standing charge fixes the other-means box and its mode.
  virtual void showCharge(const ScanCharge& charge) = 0;
  // The card's balance on the sale changed under it (the save found
  // another): shown, and the stored-value box back to what it allows.
  virtual void showCardBalance() = 0;
  virtual void focusCash() = 0;
  virtual void setSettleEnabled(bool enabled) = 0;

  // ---- the status line ----
  virtual void setStatus1(const QString& text) = 0;
  virtual QString status1Text() const = 0;

  // ---- the cashier ----
  // The payment-mode dialog over the till.
  virtual PayModeAnswer askPayMode() = 0;
  // An input box for a code a scanner types (the customer's payment code);
  // none when cancelled.
  virtual std::optional<QString> askCode(const QString& caption, const QString& prompt) = 0;
  virtual bool askYesNo(const QString& text) = 0;
  enum class Box { Info, Error };
  virtual void showBox(Box kind, const QString& text) = 0;
  // Runs work off the window's thread while the cashier sees text and the
  // window stays live; none when the wait was given up or ran out. A reply
  // that comes after that goes to late, on the window's thread, while the
  // till is there.
  virtual std::optional<PostOutcome> waitForReply(const QString& text, std::function<PostOutcome()> work,
                                                  std::function<void(PostOutcome)> late) = 0;
  // Waiting for a charge the customer confirms on the phone (the wait
  // window and its polls); true: paid.
  virtual bool waitForCharge(const PayWaitOptions& wait) = 0;

  // ---- the sale ----
  virtual SettleSeller seller() const = 0;
  // The number of the order just saved, under the sale list.
  virtual void showOrderNo(const QString& orderNo) = 0;
  // Empties the till after a sale; the change stays on show.
  virtual void ClearSale() = 0;
  // The input rule moves the focus where it says after the event.
  virtual void inputAfter(SettleEvent event) = 0;

  // ---- the busy guard ----
  // A settle, a scan wait or a modal dialog is under way.
  virtual bool busy() const = 0;
  // Runs change now, or once the till is no longer busy.
  virtual void RunWhenIdle(std::function<void()> change) = 0;
  // Runs settle with the till busy: a second settle and pushed changes wait.
  virtual void whileBusy(const std::function<void()>& settle) = 0;
  // The save's tries on a busy file: the window says so and stays live.
  virtual db::BusyRetry saveRetry() = 0;

  // ---- the window's part after a sale ----
  // What the steps after the save read of the till, around the sale settled.
  virtual SettleContext stepsContext(const Sale& settled, const BuiltOrder& order, const SavedOrder& saved,
                                     bool online, bool print, const QDateTime& now) = 0;
  // The drawer after a printed receipt; false when the till has no receipt
  // printer (the receipt's step has said so).
  virtual bool openDrawerAfterSale(const QString& orderNo) = 0;
  // The sale is saved and the till cleared: the latest backup refreshed
  // when the draw says so, idle memory handed back.
  virtual void saleSettled(bool refreshBackup) = 0;

 protected:
  ~SettleHost() = default;
};

}  // namespace shop::till
