#pragma once
// The settle of a sale at the till: the payment check, the pay mode, the
// scan charge and its late reply, the order saved whole, the steps after the
// save, the till cleared for the next customer; and the resend of unsent
// orders once per start. The recipe is here; the window is reached only
// through SettleHost, so the settle's decisions are tested on a fake host.
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "cashier/sale/sale_line.h"
#include "cashier/settle/order_save.h"
#include "cashier/settle/order_upload.h"
#include "cashier/settle/pay_answers.h"
#include "cashier/settle/scan_pay.h"
#include "cashier/settle/settle_host.h"
#include "cashier/settle/settle_steps.h"
#include "common/core/net/http.h"

class QWidget;

namespace shop::till {

class TDM;
struct ServiceSwitches;
struct ShopSettings;
struct TerminalSettings;

struct SettleFlowOptions {
  // The receipt, picture, print and notice steps. Unset: none run (the
  // program passes TillSettleSteps).
  std::shared_ptr<SettleSteps> steps;
  // The payment-mode dialog and the scan-payment wait (true: paid), which
  // the host shows over the till window when the settle asks. Unset: the
  // real ones.
  std::function<PayModeAnswer(QWidget* parent, const ServiceSwitches&)> payModeDialog;
  std::function<bool(QWidget* parent, PayWaitOptions)> payWait;
  int scanPollIntervalMs = 10000;
  // 0..3 for the backup refresh after a sale (2 refreshes). Unset: random.
  std::function<int()> random;
};

class SettleFlow {
 public:
  // http: the scan charges, their polls and the order uploads.
  SettleFlow(SettleHost& host, TDM& dm, const ShopSettings& settings, const TerminalSettings& terminal,
             Sale& sale, HttpOptions http, SettleFlowOptions options = {});
  ~SettleFlow();
  SettleFlow(const SettleFlow&) = delete;
  SettleFlow& operator=(const SettleFlow&) = delete;

  // The settle sequence ("结算打印"; printing false: "结算不打印", the print
  // left out of this one settle, the terminal's setting never touched). One
  // at a time: a second while the till is busy does nothing.
  void Settle(bool printing);

  // Stops the settle unless the payment is complete (the status line says why).
  bool CheckCashBeforeSettle();
  // Charges a scanned payment code when the other means asks for it; false
  // stops the settle (the reason already shown).
  bool ScanPay();
  bool PayByWeChatScan();
  bool PayByAlipayScan();
  void FailScanPay(const QString& mode);

  // The till was cleared (settled, held, taken back): a charge of the sale
  // that was on it goes with it.
  void SaleCleared() { charge_ = ScanCharge{}; }
  // Once per start: now when online, else when the start-up check answers.
  void ResendOrders();

  // A scan payment of this sale, until it is saved.
  const ScanCharge& charge() const { return charge_; }
  const SettleFlowOptions& options() const { return opts_; }
  OrderUploader& uploader() { return *uploader_; }

 private:
  // The steps of a settle, in their order; false: the settle stops there (the reason shown).
  [[nodiscard]] bool AskPayModeWhenMissing();
  // The sale's points, a return's at what its receipt gave; false when they
  // could not be read (told, the settle stops).
  [[nodiscard]] bool SettlePoints(const QDateTime& now);
  OrderInput SettleOrderInput(const QDateTime& now) const;
  [[nodiscard]] bool SaveSettledOrder(const OrderInput& in, const QDateTime& now, BuiltOrder& order,
                                      SavedOrder& saved);
  void FinishSettle(const BuiltOrder& order, const SavedOrder& saved, bool printing, const QDateTime& now);
  void RunSettleSteps(const SettleContext& ctx);
  bool ChargeScan(const std::string& mode);
  ScanReply SendScanCharge(const ScanRequest& r, std::uint64_t attempt);
  bool ResolvePendingCharge();
  void LateScanReply(std::uint64_t attempt, const std::string& mode, const PostOutcome& out);

  SettleHost& host_;
  TDM& dm_;
  const ShopSettings& settings_;
  const TerminalSettings& terminal_;
  Sale& sale_;
  HttpOptions http_;
  SettleFlowOptions opts_;
  std::unique_ptr<OrderUploader> uploader_;
  ScanCharge charge_;
  std::uint64_t chargeAttempts_ = 0;  // scan requests sent in this run
  // A reply that comes late counts only while the flow is there.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace shop::till
